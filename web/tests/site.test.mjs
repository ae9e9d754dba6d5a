// The built site as files: everything an edition needs is there, under 2 MB per edition, and
// nothing in it reaches outside the site (no server of ours or anyone's does any work).
import assert from 'node:assert/strict';
import {mkdir, mkdtemp, readdir, readFile, rm, stat, symlink, writeFile} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {test} from 'node:test';

import {serveSite as serve} from '../serve.mjs';

import {serveSite, siteDir} from './browser.mjs';

const shared = ['index.html', 'korva-page.js', 'korva-page.css', 'xterm.js', 'xterm.css'];
const editions = {
    plain: ['korva.js', 'korva.wasm'],
    screen: ['korvascr.js', 'korvascr.wasm']
};

for (const [edition, own] of Object.entries(editions)) {
    test(`the ${edition} edition's files are under 2 MB`, async () => {
        let total = 0;
        for (const name of [...shared, ...own]) {
            total += (await stat(path.join(siteDir, name))).size;
        }
        console.log(`${edition} edition: ${total} bytes`);
        assert.ok(total < 2_000_000, `${total} bytes`);
    });
}

test('the page loads nothing from outside the site', async () => {
    for (const name of await readdir(siteDir)) {
        if (!/\.(html|css)$/.test(name) && name !== 'korva-page.js') {
            continue;
        }
        const text = await readFile(path.join(siteDir, name), 'utf8');
        assert.doesNotMatch(text, /(src|href)\s*=\s*["']?(https?:)?\/\//i, name);
        assert.doesNotMatch(text, /url\(\s*["']?(https?:)?\/\//i, name);
    }
});

test('the server refuses a malformed address and goes on serving', async () => {
    const site = await serveSite();
    try {
        assert.equal((await fetch(site.url + '%E0')).status, 400);
        assert.equal((await fetch(site.url + '..%2F..%2Fetc%2Fpasswd')).status, 403);
        assert.equal((await fetch(site.url)).status, 200);
    } finally {
        await site.close();
    }
});

test('the server says each file is only of the type it names', async () => {
    const site = await serveSite();
    try {
        for (const [name, type] of [
                 ['', 'text/html; charset=utf-8'],
                 ['korva-page.js', 'text/javascript; charset=utf-8'],
                 ['korva.wasm', 'application/wasm'], ['xterm.css', 'text/css; charset=utf-8']]) {
            const response = await fetch(site.url + name);
            assert.equal(response.status, 200, name);
            assert.equal(response.headers.get('content-type'), type, name);
            assert.equal(response.headers.get('x-content-type-options'), 'nosniff', name);
        }
    } finally {
        await site.close();
    }
});

// A site of the test's own in a folder beside `site-old`, a sibling whose name starts with the
// site's, and links in it that lead out of it.
async function withSmallSite(run) {
    const top = await mkdtemp(path.join(tmpdir(), 'korva-serve-'));
    const dir = path.join(top, 'site');
    try {
        await mkdir(dir);
        await mkdir(path.join(top, 'site-old'));
        await writeFile(path.join(dir, 'index.html'), '<p>page</p>');
        await writeFile(path.join(dir, 'digits.txt'), '0123456789');
        await writeFile(path.join(top, 'site-old', 'secret.txt'), 'secret');
        await writeFile(path.join(top, 'outside.txt'), 'outside');
        await symlink('/etc/passwd', path.join(dir, 'passwd.txt'));
        await symlink('../site-old', path.join(dir, 'old'));
        await symlink('../outside.txt', path.join(dir, 'page.txt'));
        await symlink('../outside.txt', path.join(dir, 'digits.txt.gz'));
        await symlink('digits.txt', path.join(dir, 'same.txt'));
        const site = await serve(dir, 0);
        try {
            await run(site);
        } finally {
            await site.close();
        }
    } finally {
        await rm(top, {recursive: true, force: true});
    }
}

test('the server sends nothing from outside the site, whatever link or path leads there',
     async () => {
         await withSmallSite(async (site) => {
             for (const [name, status] of [
                      ['passwd.txt', 404], ['old/secret.txt', 404], ['page.txt', 404],
                      ['..%2Fsite-old%2Fsecret.txt', 403]]) {
                 const response = await fetch(site.url + name);
                 assert.equal(response.status, status, name);
                 assert.equal(await response.text(), '', name);
             }
             // A link within the site is followed; a compressed form that leads out is not
             // taken, and the plain file is sent instead.
             const same = await fetch(site.url + 'same.txt');
             assert.equal(await same.text(), '0123456789');
             const plain =
                 await fetch(site.url + 'digits.txt', {headers: {'Accept-Encoding': 'gzip'}});
             assert.equal(plain.headers.get('content-encoding'), null);
             assert.equal(await plain.text(), '0123456789');
         });
     });

test('the server answers GET and HEAD only', async () => {
    await withSmallSite(async (site) => {
        for (const method of ['POST', 'PUT', 'DELETE', 'PATCH', 'OPTIONS']) {
            const response = await fetch(site.url, {method});
            assert.equal(response.status, 405, method);
            assert.equal(response.headers.get('allow'), 'GET, HEAD', method);
            assert.equal(await response.text(), '', method);
        }
        const head = await fetch(site.url, {method: 'HEAD'});
        assert.equal(head.status, 200);
        assert.equal(head.headers.get('content-length'), '11');
    });
});

test('the server gives one range of a file, and says when it has none of it', async () => {
    await withSmallSite(async (site) => {
        const cases = [
            // header, status, body, Content-Range
            ['bytes=2-4', 206, '234', 'bytes 2-4/10'],
            ['bytes=7-', 206, '789', 'bytes 7-9/10'],
            ['bytes=-3', 206, '789', 'bytes 7-9/10'],
            ['bytes=-30', 206, '0123456789', 'bytes 0-9/10'],
            ['bytes=8-100', 206, '89', 'bytes 8-9/10'],
            ['bytes=10-', 416, '', 'bytes */10'],
            ['bytes=-0', 416, '', 'bytes */10'],
            // Not read: the whole file.
            ['bytes=4-2', 200, '0123456789', null],
            ['bytes=0-1,5-6', 200, '0123456789', null],
            ['lines=1-2', 200, '0123456789', null],
        ];
        for (const [range, status, body, contentRange] of cases) {
            const response = await fetch(site.url + 'digits.txt', {headers: {Range: range}});
            assert.equal(response.status, status, range);
            assert.equal(response.headers.get('content-range'), contentRange, range);
            assert.equal(await response.text(), body, range);
        }
        const first = await fetch(site.url + 'digits.txt');
        const tag = first.headers.get('etag');
        assert.equal(first.headers.get('accept-ranges'), 'bytes');
        for (const [ifRange, status] of [[tag, 206], ['"another"', 200]]) {
            const response = await fetch(
                site.url + 'digits.txt', {headers: {'Range': 'bytes=0-0', 'If-Range': ifRange}});
            assert.equal(response.status, status, ifRange);
        }
    });
});
