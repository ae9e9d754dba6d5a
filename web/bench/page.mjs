// Figures for a first visit to the page (prints, asserts nothing), each edition in a fresh
// browser context (no cache, no service worker) and best of KORVA_BENCH_RUNS (3):
//   1. bytes transferred, as counted on the wire between the browser and the site, from the
//      request for the page until its program is kept for offline use (target: under 300 KB);
//   2. the first paint of the heading on Chromium's Fast 3G profile (target: under 1 s);
//   3. load to the drawn title screen on this machine, against a bare xterm.js page showing
//      one line (web/bench/bare/) loaded the same way (target: at most 1.3 times).
//
// usage: node web/bench/page.mjs
import {copyFile, mkdtemp, readFile, rm, writeFile} from 'node:fs/promises';
import {createServer, connect} from 'node:net';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {brotliCompressSync, gzipSync} from 'node:zlib';
import {PredefinedNetworkConditions} from 'puppeteer-core';

import {serveSite, siteDir, startBrowser} from '../tests/browser.mjs';

const runs = Number(process.env.KORVA_BENCH_RUNS ?? 3);
const here = path.dirname(fileURLToPath(import.meta.url));
const editions = {plain: ['', 'korva'], screen: ['?edition=screen', 'korvascr']};

// A loopback proxy in front of `target` that counts the bytes the site sends.
async function countingProxy(target) {
    const {hostname, port} = new URL(target);
    const counter = {received: 0};
    const server = createServer((client) => {
        const upstream = connect(Number(port), hostname);
        upstream.on('data', (part) => {
            counter.received += part.length;
        });
        client.pipe(upstream);
        upstream.pipe(client);
        const end = () => {
            client.destroy();
            upstream.destroy();
        };
        client.on('error', end);
        upstream.on('error', end);
        client.on('close', end);
        upstream.on('close', end);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return {
        url: `http://127.0.0.1:${server.address().port}/`,
        counter,
        close: () => new Promise((resolve) => server.close(resolve)),
    };
}

// One run in a context of its own; `visit(page)` gives the run's figure.
async function fresh(browser, visit) {
    const context = await browser.createBrowserContext();
    try {
        return await visit(await context.newPage());
    } finally {
        await context.close();
    }
}

async function firstVisitBytes(browser, proxy, edition) {
    const [query, program] = editions[edition];
    return fresh(browser, async (page) => {
        proxy.counter.received = 0;
        await page.goto(proxy.url + query);
        await page.waitForFunction(
            async (wasm) => window.korvaPage?.offline && Boolean(await caches.match(wasm)),
            {timeout: 20000, polling: 100}, program + '.wasm');
        return proxy.counter.received;
    });
}

async function firstPaintOnFast3G(browser, url, edition) {
    return fresh(browser, async (page) => {
        await page.emulateNetworkConditions(PredefinedNetworkConditions['Fast 3G']);
        await page.goto(url + editions[edition][0], {waitUntil: 'domcontentloaded'});
        return page.evaluate(() => new Promise((resolve) => {
            new PerformanceObserver((list) => {
                const paint = list.getEntriesByName('first-contentful-paint')[0];
                if (paint) {
                    resolve(paint.startTime);
                }
            }).observe({type: 'paint', buffered: true});
        }));
    });
}

// Milliseconds from the start of navigation to the frame after `drawn` holds in the page.
async function loadToDrawn(browser, url, drawn) {
    return fresh(browser, async (page) => {
        await page.goto(url);
        const at = await page.waitForFunction(
            `(${drawn}) && performance.now()`, {polling: 'raf', timeout: 20000});
        return at.jsonValue();
    });
}

// The bare page's site: its two files and the terminal's, compressed as the site's are.
async function bareSite() {
    const dir = await mkdtemp(path.join(tmpdir(), 'korva-bare-'));
    await copyFile(path.join(here, 'bare', 'index.html'), path.join(dir, 'index.html'));
    await copyFile(path.join(here, 'bare', 'bare.js'), path.join(dir, 'bare.js'));
    for (const name of ['xterm.js', 'xterm.css']) {
        await copyFile(path.join(siteDir, name), path.join(dir, name));
    }
    for (const name of ['index.html', 'bare.js', 'xterm.js', 'xterm.css']) {
        const body = await readFile(path.join(dir, name));
        await writeFile(path.join(dir, name + '.gz'), gzipSync(body, {level: 9}));
        await writeFile(path.join(dir, name + '.br'), brotliCompressSync(body));
    }
    const site = await serveSite(dir);
    return {...site, close: async () => {
        await site.close();
        await rm(dir, {recursive: true, force: true});
    }};
}

const best = (values) => Math.min(...values);
async function repeat(measure) {
    const values = [];
    for (let i = 0; i < runs; i += 1) {
        values.push(await measure());
    }
    return best(values);
}

const site = await serveSite();
const proxy = await countingProxy(site.url);
const bare = await bareSite();
const chromium = await startBrowser();
try {
    console.log('A first visit to the page (best of %d, a fresh browser context each):', runs);
    for (const edition of Object.keys(editions)) {
        const bytes = await repeat(() => firstVisitBytes(chromium.browser, proxy, edition));
        console.log(
            '  %s edition: %s KB transferred until kept offline   (target: under 300 KB)',
            edition.padEnd(6), (bytes / 1000).toFixed(1));
    }
    for (const edition of Object.keys(editions)) {
        const ms = await repeat(() => firstPaintOnFast3G(chromium.browser, site.url, edition));
        console.log(
            '  %s edition: first paint of the heading on Fast 3G %d ms   (target: under 1000)',
            edition.padEnd(6), Math.round(ms));
    }
    // Taken in turns, so that a busy moment of the machine falls on all three alike.
    const loads = {bare: [], plain: [], screen: []};
    for (let i = 0; i < runs; i += 1) {
        loads.bare.push(await loadToDrawn(chromium.browser, bare.url, 'window.bareDrawn'));
        for (const [edition, [query]] of Object.entries(editions)) {
            loads[edition].push(
                await loadToDrawn(chromium.browser, site.url + query, 'window.korvaPage?.ready'));
        }
    }
    const bareMs = best(loads.bare);
    console.log('  a bare xterm.js page, load to its one line drawn: %d ms', Math.round(bareMs));
    for (const edition of Object.keys(editions)) {
        const ms = best(loads[edition]);
        console.log(
            '  %s edition: load to the drawn title %d ms, %s times the bare page   (target: at most 1.3)',
            edition.padEnd(6), Math.round(ms), (ms / bareMs).toFixed(2));
    }
} finally {
    await chromium.close();
    await bare.close();
    await proxy.close();
    await site.close();
}
