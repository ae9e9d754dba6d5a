// A first visit: the page says what Korva is and how to answer before any script has run, its
// scripts wait for the page rather than holding it back, the program starts whatever order its
// files arrive in, every text file is sent compressed as
// the browser accepts it, and after the first visit the page works with the server gone and
// can be installed as an app.
import assert from 'node:assert/strict';
import {readFile} from 'node:fs/promises';
import {createServer, request} from 'node:http';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';
import {brotliDecompressSync, gunzipSync} from 'node:zlib';

import {browserFor, eachEngine, patience, serveSite, siteDir, waitFor} from './browser.mjs';

eachEngine((shared) => {
    test('before anything loads, the page says what Korva is and how to answer', async (t) => {
        const noScript = await browserFor(shared, 'noScript', t);
        const page = await noScript.browser.newPage();
        page.setDefaultTimeout(patience);
        try {
            // Turned off for the page, where it is not for the whole browser.
            if (noScript.browser === shared.browser) {
                await page.setJavaScriptEnabled(false);
            }
            await page.goto(shared.site.url);
            const shown = await page.evaluate(() => {
                const visible = (element) => element && element.checkVisibility() &&
                    element.getBoundingClientRect().height > 0;
                return {
                    heading: visible(document.querySelector('h1')) &&
                        document.querySelector('h1').textContent,
                    sentences: Array.from(document.querySelectorAll('#intro p'))
                                   .filter(visible)
                                   .map((p) => p.textContent.replace(/\s+/g, ' ')),
                    status: visible(document.getElementById('status')) &&
                        document.getElementById('status').textContent,
                    scripts: Array.from(document.scripts, (s) => s.defer || s.async),
                };
            });
            assert.equal(shown.heading, 'Korva loan calculator');
            assert.deepEqual(shown.sentences, [
                'Korva works out loan payments, amortization schedules and the interest on notes, ' +
                    'on a text screen that runs right here in the page, with nothing sent anywhere.',
                'It asks one question at a time: type the answer and end it with Enter.',
                'Rates are typed as decimal fractions: .065 for 6.5%.'
            ]);
            assert.equal(shown.status, 'Loading…');
            assert.ok(shown.scripts.length > 0 && shown.scripts.every(Boolean), 'a blocking script');
        } finally {
            await page.close();
            await noScript.close();
        }
    });

    // The start script, the program's glue and its module come in whatever order the network
    // gives: the program starts once it has all three and the page, and a file that never
    // comes is told (the program's, with what to do about it offline).
    test('the program starts whichever of its files comes last, and says when one never comes',
         async () => {
             const told = (pattern) => (said) => pattern.test(said);
             const cases = [
                 ['korva-start.js', 'late'],
                 ['korva.js', 'late'],
                 ['korva.wasm', 'late'],
                 ['korva-start.js', 'missing', told(/^Korva could not be loaded\.$/)],
                 ['korva.js', 'missing', told(/^Korva could not be loaded \(.+\)\. Offline, an .*online\.$/)],
                 ['korva.wasm', 'missing', told(/^Korva could not be loaded \(.+\)\. Offline, an .*online\.$/)],
             ];
             for (const [name, how, status] of cases) {
                 const what = `${name} ${how}`;
                 const site = await proxy(shared.site.url, {[name]: how});
                 const page = await shared.browser.newPage();
                 page.setDefaultTimeout(patience);
                 try {
                     await page.goto(site.url);
                     const text = () =>
                         page.evaluate(() => document.getElementById('screen-text').textContent);
                     if (how === 'missing') {
                         const said = () =>
                             page.evaluate(() => document.getElementById('status').textContent);
                         assert.ok(await waitFor(said, status), `${what}: ${await said()}`);
                         continue;
                     }
                     assert.ok(
                         await waitFor(text, (said) => said.includes('Press ENTER to start')),
                         `${what}: no title screen`);
                     await page.keyboard.press('Enter');
                     assert.ok(
                         await waitFor(text, (said) => said.includes('KORVA -- MAIN MENU')),
                         `${what}: no menu`);
                 } finally {
                     await page.close();
                     await site.close();
                 }
             }
         });

    test('after the first visit the page works offline and can be installed', async (t) => {
        // A server of its own: a new address, which the browser has never visited.
        const site = await serveSite();
        let closed = false;
        const page = await shared.browser.newPage();
        page.setDefaultTimeout(patience);
        try {
            await page.goto(site.url);
            await page.waitForFunction(() => window.korvaPage?.ready, {timeout: patience});
            // Both editions' programs, though this visit loaded one.
            const kept = await waitFor(
                () => page.evaluate(async () => Boolean(await caches.match('korva.wasm')) &&
                    Boolean(await caches.match('korvascr.wasm'))),
                Boolean);
            assert.ok(kept, 'the programs were not kept for offline use');
            // What keeps the page from being installed as an app, as the browser sees it.
            if (shared.engine.cannot.devtools) {
                t.diagnostic(
                    `whether it can be installed is left out: ${shared.engine.cannot.devtools}`);
            } else {
                const cdp = await page.createCDPSession();
                const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
                assert.deepEqual(installabilityErrors, []);
            }

            await site.close();
            closed = true;
            // The edition visited, and the other one, which never was. Leaving the first,
            // typed on, asks first, and is let go (WebKit's WebDriver leaves without asking).
            if (!shared.engine.cannot.leaving) {
                page.on('dialog', (dialog) => dialog.accept());
            }
            for (const [address, menu] of [['', 'KORVA -- MAIN MENU'], ['?edition=screen', 'MAIN MENU']]) {
                const what = `offline, ${address || 'the plain edition'}`;
                await page.goto(site.url + address);
                await page.waitForFunction(() => window.korvaPage?.ready, {timeout: patience});
                const text = () => page.evaluate(() => document.getElementById('screen-text').textContent);
                assert.ok(await waitFor(text, (said) => said.includes('Press ENTER to start')),
                          `${what}: no title screen`);
                await page.keyboard.press('Enter');
                assert.ok(await waitFor(text, (said) => said.includes(menu)), `${what}: no menu`);
            }
        } finally {
            await page.close();
            if (!closed) {
                await site.close();
            }
        }
    });

    test('the kept copy answers for a failing server, a redirected answer is not kept, the ' +
         'icon is fetched once', async () => {
        const site = await proxy(shared.site.url);
        const page = await shared.browser.newPage();
        try {
            await page.goto(site.url);
            await page.waitForFunction(() => window.korvaPage?.offline, {timeout: patience});
            assert.ok(await waitFor(
                () => page.evaluate(async () => Boolean(await caches.match('korva-page.js'))),
                Boolean), 'the page was not kept');
            const icons = site.seen.filter((r) => /^korva-icon/.test(r.name) && r.dest === 'image');
            assert.ok(icons.length <= 1, JSON.stringify(icons));

            site.how['korva-page.js'] = 'failing';
            await page.reload();
            await page.waitForFunction(() => window.korvaPage?.ready, {timeout: patience});

            site.how['moved.png'] = 'moved';
            const kept = await page.evaluate(async () => {
                const status = [(await fetch('moved.png')).status, (await fetch('xterm-LICENSE.txt')).status];
                for (let tries = 0; tries < 200 && !await caches.match('xterm-LICENSE.txt'); tries += 1) {
                    await new Promise((resolve) => setTimeout(resolve, 25));
                }
                return {status, moved: Boolean(await caches.match('moved.png')),
                        other: Boolean(await caches.match('xterm-LICENSE.txt'))};
            });
            assert.deepEqual(kept, {status: [200, 200], moved: false, other: true});
        } finally {
            await page.close();
            await site.close();
        }
    });
});

// A proxy in front of the site at `target`. `how` says what it does with a file by its name:
// holds it back for half a second (`late`), long after the rest of the page has arrived,
// answers 404 (`missing`) or 503 (`failing`) for it, or sends it on to another address by a
// redirect (`moved`: to the icon). `how` may be changed as it runs. `seen` lists each
// request's path and what the browser fetched it for (its Sec-Fetch-Dest).
async function proxy(target, how = {}) {
    const seen = [];
    const server = createServer((incoming, outgoing) => {
        const pass = () => {
            const upstream = request(new URL(incoming.url, target), {
                method: incoming.method,
                headers: {...incoming.headers, host: new URL(target).host},
            }, (answer) => {
                outgoing.writeHead(answer.statusCode, answer.headers);
                answer.pipe(outgoing);
            });
            upstream.on('error', () => outgoing.destroy());
            incoming.pipe(upstream);
        };
        const name = new URL(incoming.url, target).pathname.slice(1);
        seen.push({name, dest: incoming.headers['sec-fetch-dest']});
        const answer = {missing: 404, failing: 503}[how[name]];
        if (answer) {
            outgoing.writeHead(answer, {'Content-Type': 'text/plain'});
            outgoing.end('not here');
        } else if (how[name] === 'moved') {
            outgoing.writeHead(302, {Location: '/korva-icon-192.png'});
            outgoing.end();
        } else if (how[name] === 'late') {
            setTimeout(pass, 500);
        } else {
            pass();
        }
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return {
        url: `http://127.0.0.1:${server.address().port}/`,
        how,
        seen,
        close: () => new Promise((resolve) => {
            server.closeAllConnections();
            server.close(resolve);
        }),
    };
}

// One file fetched raw: its status, headers and bytes as sent.
function fetchRaw(url, acceptEncoding) {
    return new Promise((resolve, reject) => {
        const headers = acceptEncoding === undefined ? {} : {'Accept-Encoding': acceptEncoding};
        request(url, {headers}, (response) => {
            const parts = [];
            response.on('data', (part) => parts.push(part));
            response.on('end', () => resolve({
                                   status: response.statusCode,
                                   headers: response.headers,
                                   body: Buffer.concat(parts)
                               }));
        }).on('error', reject).end();
    });
}

// Asked for by no browser: the answers to the same requests, whichever engine made them.
describe('the site on its own', () => {
    const shared = {};
    before(async () => {
        shared.site = await serveSite();
    });
    after(() => shared.site.close());

    test('the site\'s files are sent in the compressed form the browser accepts', async () => {
        const cases = [
            ['br, gzip, deflate', 'br'],
            ['gzip, deflate, br;q=0', 'gzip'],
            ['gzip;q=0.5, br;q=1.0', 'br'],
            ['identity', undefined],
            [undefined, undefined],
        ];
        const decode = {br: brotliDecompressSync, gzip: gunzipSync};
        for (const name of ['index.html', 'korva-page.js', 'xterm.js', 'korva.wasm', 'korvascr.js']) {
            const raw = await readFile(path.join(siteDir, name));
            for (const [accepted, encoding] of cases) {
                const what = `${name} for ${accepted}`;
                const sent = await fetchRaw(shared.site.url + name, accepted);
                assert.equal(sent.status, 200, what);
                assert.equal(sent.headers['content-encoding'], encoding, what);
                assert.equal(sent.headers.vary, 'Accept-Encoding', what);
                const body = encoding ? decode[encoding](sent.body) : sent.body;
                assert.ok(body.equals(raw), `${what}: not the file's bytes`);
                if (encoding) {
                    assert.ok(sent.body.length < raw.length * 0.6, `${what}: ${sent.body.length} bytes`);
                }
            }
        }
    });
});
