// Figures for the page in each engine (prints, asserts nothing): page load to the drawn title
// screen, for each edition, in Chromium, Firefox and WebKitGTK, each driven as the browser
// tests drive it (tests/browser.mjs). Two figures for each: in the page, from the start of
// navigation to the moment the program has drawn its title and waits for the first key
// (performance.now() then); and outside it, from the harness's goto to its seeing the page
// ready. KORVA_BENCH_RUNS (3) new pages each, best and worst shown. Target: 1 s.
//
// usage: node web/bench/engines.mjs
import {engineNames, serveSite, startBrowser, WebSession} from '../tests/browser.mjs';

const runs = Number(process.env.KORVA_BENCH_RUNS ?? 3);
const chosen = process.env.KORVA_ENGINES?.split(',').map((name) => name.trim()) ?? engineNames;

// In the page, before its scripts: the time at which korvaPage.ready first turns true.
function noteReady() {
    let page;
    Object.defineProperty(window, 'korvaPage', {
        configurable: true,
        get: () => page,
        set(value) {
            page = value;
            let ready = value.ready;
            Object.defineProperty(value, 'ready', {
                configurable: true,
                enumerable: true,
                get: () => ready,
                set(now) {
                    if (now && !ready) {
                        window.korvaReadyAt = performance.now();
                    }
                    ready = now;
                },
            });
        },
    });
}

const range = (values) => `${Math.round(Math.min(...values))}–${Math.round(Math.max(...values))}`;

const site = await serveSite();
try {
    console.log(
        'page load to the drawn title screen, ms (best–worst of %d; target 1000): ' +
            'in the page from navigation start / from the harness\'s goto',
        runs);
    for (const name of chosen) {
        const engine = await startBrowser(name);
        try {
            for (const edition of ['plain', 'screen']) {
                const inPage = [];
                const outside = [];
                for (let i = 0; i < runs; i += 1) {
                    const web = await WebSession.start(
                        engine.browser, site.url, edition,
                        {prepare: (page) => page.evaluateOnNewDocument(noteReady)});
                    inPage.push(await web.page.evaluate(() => window.korvaReadyAt));
                    outside.push(web.loadMs);
                    await web.close();
                }
                console.log(
                    '  %s %s edition: %s / %s', name.padEnd(8), edition.padEnd(6), range(inPage),
                    range(outside));
            }
        } finally {
            await engine.close();
        }
    }
} finally {
    await site.close();
}
