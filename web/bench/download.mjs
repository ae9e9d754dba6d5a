// Figures for the page, side by side with the native program in one run (prints, asserts
// nothing):
//   1. the 999,999-row fixed-principal schedule to korva.prn: the native korvascr on a piped
//      script of keys, start to exit, against the page from the same keys (given to the
//      terminal at once, as a paste) to the moment it offers the download (its link clicked),
//      with the time from the file's last part to that offer on its own; the bytes offered are
//      compared with the native file's;
//   2. the browser's floor for that download in the same tab: the same bytes, already in the
//      page, cut into 1 MiB slices (each a copy of its own) and offered as one Blob the same
//      way;
//   3. page load to the drawn title screen, for each edition.
// Medians of KORVA_BENCH_RUNS (5) rounds, the native program and the page taking turns. The
// schedule's rate is bench/run.sh's (KORVA_BENCH_RATE, .1), so that both benches time the same
// report. Targets: the download within 3 times the native time and within 1.5 times the
// browser's floor, the title screen within 1 s. The offers are caught in the page (the link's
// click and the Blob it was made for), so nothing is written to the disk.
//
// usage: node web/bench/download.mjs [NATIVE_KORVASCR]
import {spawn} from 'node:child_process';
import {createHash} from 'node:crypto';
import {mkdtemp, readFile, rm, stat} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import path from 'node:path';

import {repo, serveSite, startBrowser, WebSession} from '../tests/browser.mjs';

const runs = Number(process.env.KORVA_BENCH_RUNS ?? 5);
const rate = process.env.KORVA_BENCH_RATE ?? '.1';
const korvascr = path.resolve(process.argv[2] ?? path.join(repo, 'build', 'screen', 'korvascr'));
// Title, choice 4, name, amount, rate, principal payment, disk file, schedule, the closing
// pause, and leave.
const keys = ['', '4', 'Bench', '999999', rate, '1', 'D', 'Y', '', 'N'];

async function nativeRun() {
    const dir = await mkdtemp(path.join(tmpdir(), 'korva-bench-web-'));
    try {
        const started = performance.now();
        const child = spawn(korvascr, [], {cwd: dir, stdio: ['pipe', 'ignore', 'inherit']});
        child.stdin.end(keys.join('\n') + '\n');
        const status = await new Promise((resolve) => child.on('exit', resolve));
        const ms = performance.now() - started;
        if (status !== 0) {
            throw new Error(`korvascr ended with status ${status}`);
        }
        const bytes = await readFile(path.join(dir, 'korva.prn'));
        return {ms, size: bytes.length, sha: createHash('sha256').update(bytes).digest('hex')};
    } finally {
        await rm(dir, {recursive: true, force: true});
    }
}

// Kept in the page before it loads: each download it offers (the click on a link that says to
// download), with the time of the offer and the Blob the link's address was made for; the link
// is not followed.
function catchOffers() {
    window.korvaOffers = [];
    const blobs = new Map();
    const createObjectURL = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
        const address = createObjectURL(blob);
        blobs.set(address, blob);
        return address;
    };
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function() {
        if (!this.download) {
            return click.call(this);
        }
        const at = performance.now();
        window.korvaOffers.push({at, name: this.download, blob: blobs.get(this.href)});
        window.korvaOffered?.(at);
    };
}

async function pageRun(browser, url) {
    const web = await WebSession.start(browser, url, 'screen', {
        prepare: (page) => page.evaluateOnNewDocument(catchOffers),
    });
    try {
        const run = await web.page.evaluate(async (typed) => {
            const page = window.korvaPage;
            let lastPart = 0;
            let complete = false;
            const {filePart, fileEnd} = page;
            page.filePart = (bytes) => {
                filePart(bytes);
                lastPart = performance.now();
            };
            page.fileEnd = (finished) => {
                complete = finished;
                fileEnd(finished);
            };
            const offered = new Promise((resolve) => {
                window.korvaOffered = resolve;
            });
            const started = performance.now();
            page.term.input(typed);
            const at = await offered;
            return {ms: at - started, afterLastPart: at - lastPart, complete};
        }, keys.join('\r') + '\r');
        const file = await web.page.evaluate(async () => {
            const {blob} = window.korvaOffers[0];
            const digest =
                new Uint8Array(await crypto.subtle.digest('SHA-256', await blob.arrayBuffer()));
            return {
                size: blob.size,
                sha: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('')
            };
        });
        // The browser's floor, in the same tab: the bytes just offered, held in the page, cut
        // into the program's slices and offered as the page offers a file.
        const floor = await web.page.evaluate(async () => {
            const bytes = new Uint8Array(await window.korvaOffers[0].blob.arrayBuffer());
            const offered = new Promise((resolve) => {
                window.korvaOffered = resolve;
            });
            const started = performance.now();
            const slices = [];
            for (let at = 0; at < bytes.length; at += 1 << 20) {
                slices.push(bytes.slice(at, at + (1 << 20)));
            }
            const link = document.createElement('a');
            link.href = URL.createObjectURL(new Blob(slices, {type: 'application/octet-stream'}));
            link.download = 'floor.prn';
            link.click();
            return (await offered) - started;
        });
        return {...run, ...file, floorMs: floor};
    } finally {
        await web.close();
    }
}

// The run of the median time (of an even number, the faster of the middle two).
const median = (results) => [...results].sort((a, b) => a.ms - b.ms)[Math.floor((results.length - 1) / 2)];

const site = await serveSite();
const chromium = await startBrowser();
try {
    const native = [];
    const page = [];
    for (let i = 0; i < runs; i += 1) {
        // Each round in the other order.
        if (i % 2 === 0) {
            native.push(await nativeRun());
            page.push(await pageRun(chromium.browser, site.url));
        } else {
            page.push(await pageRun(chromium.browser, site.url));
            native.push(await nativeRun());
        }
    }
    const n = median(native);
    const p = median(page);
    console.log(
        '999,999-row fixed-principal schedule to korva.prn (rate %s, medians of %d rounds):', rate,
        runs);
    console.log(
        '  native korvascr, piped keys       %s s  (%d bytes)', (n.ms / 1000).toFixed(3), n.size);
    const floorMs = [...page.map((r) => r.floorMs)].sort((a, b) => a - b)[Math.floor((runs - 1) / 2)];
    console.log(
        '  page, keys to the offered download %s s  (%d bytes; %s s of it after the last part)',
        (p.ms / 1000).toFixed(3), p.size, (p.afterLastPart / 1000).toFixed(3));
    console.log(
        '  browser floor, 1 MiB slices offered as one Blob  %s s', (floorMs / 1000).toFixed(3));
    console.log(
        '  ratio page / native               %s   (target: at most 3)', (p.ms / n.ms).toFixed(2));
    console.log(
        '  ratio page / browser floor        %s   (target: at most 1.5)', (p.ms / floorMs).toFixed(2));
    const same = native.every((r) => r.sha === n.sha) &&
        page.every((r) => r.sha === n.sha && r.complete);
    console.log('  same bytes, every run             %s', same ? 'yes' : 'NO');
    for (const edition of ['plain', 'screen']) {
        const loads = [];
        for (let i = 0; i < runs; i += 1) {
            const web = await WebSession.start(chromium.browser, site.url, edition);
            loads.push(web.loadMs);
            await web.close();
        }
        console.log(
            'page load to the drawn title screen, %s edition: %d ms (median of %d; target 1000)',
            edition, [...loads].sort((a, b) => a - b)[Math.floor((runs - 1) / 2)], runs);
    }
} finally {
    await chromium.close();
    await site.close();
}
