// The built site as files: everything an edition needs is there, under 2 MB per edition, and
// nothing in it reaches outside the site (no server of ours or anyone's does any work).
import assert from 'node:assert/strict';
import {readdir, readFile, stat} from 'node:fs/promises';
import path from 'node:path';
import {test} from 'node:test';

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
