// Figures for a first visit to the page (prints, asserts nothing), each edition in a fresh
// browser context (no cache, no service worker):
//   1. bytes transferred, as counted on the wire between the browser and the site, from the
//      request for the page until its program is kept for offline use (target: under 300 KB);
//   2. the first paint of the heading on Chromium's Fast 3G profile (target: under 1 s), and
//      on it the load to the drawn title screen;
//   3. load to the drawn title screen on this machine, against a bare xterm.js page showing
//      one line (web/bench/bare/) loaded the same way (target: at most 1.3 times). Beside it,
//      the same bare page drawing each edition's title screen in place of its line: what the
//      terminal alone takes to draw that screen.
// Figures 1 and 2 are the best of KORVA_BENCH_RUNS (3); figure 3 the best and the median of
// KORVA_BENCH_LOAD_RUNS (9), the pages taken in turns.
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
const loadRuns = Number(process.env.KORVA_BENCH_LOAD_RUNS ?? 9);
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

// In the page, before its scripts: at each animation frame, whether `drawn` holds; in the first
// frame that it does, the terminal draws what it was given, and the task after that frame, once
// the frame is laid out and painted, notes the time as window.korvaBenchDrawnAt. Taken in the
// page, the figure holds nothing of the harness's own delay in noticing (which waits for the
// page's load event first).
const noteDrawn = (drawn) => `(() => {
    const frame = () => {
        if (${drawn}) {
            setTimeout(() => { window.korvaBenchDrawnAt = performance.now(); }, 0);
        } else {
            requestAnimationFrame(frame);
        }
    };
    requestAnimationFrame(frame);
})();`;

// Milliseconds from the start of navigation to the drawn frame, as noted in the page; on the
// network `conditions` when given.
async function loadToDrawn(browser, url, drawn, conditions) {
    return fresh(browser, async (page) => {
        if (conditions) {
            await page.emulateNetworkConditions(conditions);
        }
        await page.evaluateOnNewDocument(noteDrawn(drawn));
        await page.goto(url);
        const at = await page.waitForFunction(
            () => window.korvaBenchDrawnAt, {polling: 'raf', timeout: 20000});
        return at.jsonValue();
    });
}

// In the page, before its scripts: the bytes the program writes before its first screen is up.
function keepFirstScreen() {
    let page;
    window.korvaFirstScreen = [];
    Object.defineProperty(window, 'korvaPage', {
        configurable: true,
        get: () => page,
        set(value) {
            page = value;
            const write = value.write;
            value.write = (bytes) => {
                if (!value.ready) {
                    window.korvaFirstScreen.push(...bytes);
                }
                write(bytes);
            };
        },
    });
}

async function firstScreen(browser, url) {
    return fresh(browser, async (page) => {
        await page.evaluateOnNewDocument(keepFirstScreen);
        await page.goto(url);
        await page.waitForFunction(() => window.korvaPage?.ready, {timeout: 20000});
        return page.evaluate(() => window.korvaFirstScreen);
    });
}

// The bare page's site: its two files and the terminal's, compressed as the site's are; its
// line replaced by `bytes` when given.
async function bareSite(bytes) {
    const dir = await mkdtemp(path.join(tmpdir(), 'korva-bare-'));
    await copyFile(path.join(here, 'bare', 'index.html'), path.join(dir, 'index.html'));
    let script = await readFile(path.join(here, 'bare', 'bare.js'), 'utf8');
    if (bytes) {
        const line = 'term.write(\'Korva\',';
        if (!script.includes(line)) {
            throw new Error('web/bench/bare/bare.js no longer writes its line as ' + line);
        }
        script = script.replace(line, `term.write(new Uint8Array(${JSON.stringify(bytes)}),`);
    }
    await writeFile(path.join(dir, 'bare.js'), script);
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
const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
async function repeat(measure) {
    const values = [];
    for (let i = 0; i < runs; i += 1) {
        values.push(await measure());
    }
    return best(values);
}

const site = await serveSite();
const proxy = await countingProxy(site.url);
const chromium = await startBrowser();
const bares = {};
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
    for (const [edition, [query]] of Object.entries(editions)) {
        const ms = await repeat(() => loadToDrawn(chromium.browser, site.url + query,
            'window.korvaPage?.ready', PredefinedNetworkConditions['Fast 3G']));
        console.log('  %s edition: load to the drawn title on Fast 3G %d ms', edition.padEnd(6),
            Math.round(ms));
    }
    bares.line = await bareSite();
    for (const [edition, [query]] of Object.entries(editions)) {
        bares[edition] = await bareSite(await firstScreen(chromium.browser, site.url + query));
    }
    // Taken in turns, so that a busy moment of the machine falls on all of them alike.
    const loads = {line: [], plainTitle: [], screenTitle: [], plain: [], screen: []};
    for (let i = 0; i < loadRuns; i += 1) {
        loads.line.push(await loadToDrawn(chromium.browser, bares.line.url, 'window.bareDrawn'));
        for (const [edition, [query]] of Object.entries(editions)) {
            loads[edition + 'Title'].push(
                await loadToDrawn(chromium.browser, bares[edition].url, 'window.bareDrawn'));
            loads[edition].push(
                await loadToDrawn(chromium.browser, site.url + query, 'window.korvaPage?.ready'));
        }
    }
    const line = {best: best(loads.line), median: median(loads.line)};
    const against = (values) => `best ${Math.round(best(values))} ms, median ${
        Math.round(median(values))} ms: ${(best(values) / line.best).toFixed(2)} (best) and ${
        (median(values) / line.median).toFixed(2)} (median) times the bare page`;
    console.log(
        'Load to the drawn screen (best and median of %d, a fresh browser context each):',
        loadRuns);
    console.log(
        '  a bare xterm.js page, load to its one line drawn: best %d ms, median %d ms',
        Math.round(line.best), Math.round(line.median));
    for (const edition of Object.keys(editions)) {
        console.log(
            '  the bare page drawing the %s edition\'s title screen instead: %s', edition,
            against(loads[edition + 'Title']));
    }
    for (const edition of Object.keys(editions)) {
        console.log(
            '  %s edition: load to the drawn title %s   (target: at most 1.3)', edition.padEnd(6),
            against(loads[edition]));
    }
} finally {
    await chromium.close();
    for (const bare of Object.values(bares)) {
        await bare.close();
    }
    await proxy.close();
    await site.close();
}
