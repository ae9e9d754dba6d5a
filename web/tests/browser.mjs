// What the browser tests share: the built site served on loopback (serve.mjs),
// Debian's chromium (or the one named by KORVA_CHROMIUM, or found on PATH) started headless
// through puppeteer-core, and the page's terminal read back row by row.
import {accessSync, constants} from 'node:fs';
import {mkdtemp, rm} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, before} from 'node:test';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';

import {serveSite as serve} from '../serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repo = path.resolve(here, '../..');
export const siteDir = process.env.KORVA_SITE ?? path.join(repo, 'build-web', 'site');

export const serveSite = (dir = siteDir) => serve(dir, 0);

// The chromium to drive: KORVA_CHROMIUM, else the first chromium or chromium-browser on PATH.
export function findChromium() {
    if (process.env.KORVA_CHROMIUM) {
        return process.env.KORVA_CHROMIUM;
    }
    for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
        for (const name of ['chromium', 'chromium-browser']) {
            const candidate = path.join(dir || '.', name);
            try {
                accessSync(candidate, constants.X_OK);
                return candidate;
            } catch {
                // not here
            }
        }
    }
    return null;
}

// Starts headless chromium with a new empty profile; resolves to { browser, close }.
export async function startBrowser() {
    const executablePath = findChromium();
    if (!executablePath) {
        throw new Error('no chromium found on PATH (or set KORVA_CHROMIUM)');
    }
    const profile = await mkdtemp(path.join(tmpdir(), 'korva-chromium-'));
    const args = [
        '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        `--user-data-dir=${profile}`
    ];
    // Chromium will not start as root with its sandbox; a user's run keeps it.
    if (process.getuid?.() === 0) {
        args.push('--no-sandbox');
    }
    const browser = await puppeteer.launch({
        executablePath,
        args,
        headless: true,
        userDataDir: profile,
        ignoreDefaultArgs: ['--headless=new']
    });
    return {
        browser,
        async close() {
            await browser.close();
            await rm(profile, {recursive: true, force: true});
        },
    };
}

// The page's 25 rows as text, and its cursor.
export async function screen(page) {
    return page.evaluate(() => {
        const buffer = window.korvaPage.term.buffer.active;
        const rows = [];
        for (let row = 0; row < 25; row += 1) {
            rows.push(buffer.getLine(row)?.translateToString(false) ?? '');
        }
        // Each cell's colours as two characters: a hex digit for one of the 16 colours, or "-"
        // for the terminal's own.
        const colours = [];
        for (let row = 0; row < 25; row += 1) {
            const line = buffer.getLine(row);
            let text = '';
            for (let column = 0; column < 80; column += 1) {
                const cell = line?.getCell(column);
                text += !cell || cell.isFgDefault() ? '-' : cell.getFgColor().toString(16);
                text += !cell || cell.isBgDefault() ? '-' : cell.getBgColor().toString(16);
            }
            colours.push(text);
        }
        return {
            rows,
            colours,
            cursor: {row: buffer.cursorY, column: buffer.cursorX}
        };
    });
}

// One edition in a tab: opened, and the keys typed on its terminal one by one, as a person
// types them.
export class WebSession {
    // `prepare(page)`, when given, runs before the page loads.
    static async start(browser, url, edition, {prepare} = {}) {
        const page = await browser.newPage();
        await page.setViewport({width: 1024, height: 768});
        const session = new WebSession(page);
        if (prepare) {
            await prepare(page);
        }
        page.on('pageerror', (error) => session.errors.push(error.message));
        const started = Date.now();
        await page.goto(url + (edition === 'screen' ? '?edition=screen' : ''));
        await page.waitForFunction(() => window.korvaPage?.ready, {timeout: 10000});
        session.loadMs = Date.now() - started;
        return session;
    }

    constructor(page) {
        this.page = page;
        this.errors = [];
    }

    async type(text) {
        for (const ch of text) {
            await this.page.keyboard.type(ch);
        }
    }

    // Enter, or C-c and C-l for Ctrl-C and Ctrl-L (the names tmux gives them).
    async press(key) {
        const control = /^C-([a-z])$/.exec(key);
        if (control) {
            await this.page.keyboard.down('Control');
            await this.page.keyboard.press('Key' + control[1].toUpperCase());
            await this.page.keyboard.up('Control');
        } else {
            await this.page.keyboard.press(key);
        }
    }

    async screen() {
        const shown = await screen(this.page);
        return {
            rows: shown.rows.map((row) => row.trimEnd()),
            colours: shown.colours,
            cursor: shown.cursor
        };
    }

    close() { return this.page.close(); }
}

// Polls `read` until `ready` holds for what it read; the last reading, or null after `bound`.
export async function waitFor(read, ready, bound = 10000) {
    const until = Date.now() + bound;
    for (;;) {
        const value = await read();
        if (ready(value)) {
            return value;
        }
        if (Date.now() > until) {
            return null;
        }
        await new Promise((resolve) => setTimeout(resolve, 25));
    }
}

export const shows = (text) => (shown) => shown.rows.some((row) => row.includes(text));

export function sameScreen(a, b) {
    return a.rows.every((row, i) => row === b.rows[i]) &&
        a.colours.every((row, i) => row === b.colours[i]) && a.cursor.row === b.cursor.row &&
        a.cursor.column === b.cursor.column;
}

export function describe(shown) {
    return shown.rows.map((row, i) => '|' + row + '\n ' + shown.colours[i]).join('\n') +
        `\ncursor (${shown.cursor.row}, ${shown.cursor.column})`;
}

// Types `keys` on both sides: text as it is, "\r" as Enter, "\x03" as Ctrl-C, "\x0c" as
// Ctrl-L.
export async function typeBoth(sides, keys) {
    const named = {'\r': 'Enter', '\x03': 'C-c', '\x0c': 'C-l'};
    for (const part of keys.split(/(\r|\x03|\x0c)/).filter((p) => p !== '')) {
        for (const side of sides) {
            if (named[part]) {
                await side.press(named[part]);
            } else {
                await side.type(part);
            }
        }
    }
}

// A test file's site and browser, started before its tests and closed after them.
export function siteAndBrowser() {
    const shared = {};
    before(async () => {
        shared.site = await serveSite();
        shared.chromium = await startBrowser();
    });
    after(async () => {
        await shared.chromium?.close();
        await shared.site?.close();
    });
    return shared;
}

export const menuPrompt = 'Please Enter Your Selection and then hit <ENTER>';
