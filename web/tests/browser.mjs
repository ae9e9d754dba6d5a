// What the browser tests share: the built site served on loopback (serve.mjs), the page in
// each of three engines, and the page's terminal read back row by row. The engines: Chromium
// and Firefox through puppeteer-core (DevTools protocol and WebDriver BiDi), WebKitGTK through
// its WebDriver (webdriver.mjs, with puppeteer's shape); each found on PATH or named by
// KORVA_CHROMIUM, KORVA_FIREFOX or KORVA_WEBKIT_DRIVER (and KORVA_WEBKIT_BROWSER for the
// MiniBrowser it drives). KORVA_ENGINES (e.g. "chromium,firefox") leaves the others out.
import {accessSync, constants, readdirSync} from 'node:fs';
import {mkdtemp, rm} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, before, describe as suite} from 'node:test';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';

import {serveSite as serve} from '../serve.mjs';

import {patience} from './patience.mjs';
import {isWebKitPage, launchWebKit, unwatchGroup, watchGroup} from './webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repo = path.resolve(here, '../..');
export const siteDir = process.env.KORVA_SITE ?? path.join(repo, 'build-web', 'site');

export const serveSite = (dir = siteDir) => serve(dir, 0);

const executable = (file) => {
    try {
        accessSync(file, constants.X_OK);
        return true;
    } catch {
        return false;
    }
};

// The program named by the variable `variable`, else the first of `names` on PATH.
function findProgram(variable, names) {
    if (process.env[variable]) {
        return process.env[variable];
    }
    for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
        for (const name of names) {
            const candidate = path.join(dir || '.', name);
            if (executable(candidate)) {
                return candidate;
            }
        }
    }
    return null;
}

export const findChromium = () => findProgram('KORVA_CHROMIUM', ['chromium', 'chromium-browser']);

// The MiniBrowser that WebKitGTK's packages install beside the library, under the
// architecture's library folder.
function findMiniBrowser() {
    if (process.env.KORVA_WEBKIT_BROWSER) {
        return process.env.KORVA_WEBKIT_BROWSER;
    }
    for (const lib of ['/usr/lib', '/usr/lib64', '/usr/local/lib']) {
        let dirs;
        try {
            dirs = readdirSync(lib).filter((name) => /-linux-/.test(name));
        } catch {
            continue;
        }
        for (const dir of ['', ...dirs]) {
            for (const api of ['webkitgtk-6.0', 'webkit2gtk-4.1', 'webkit2gtk-4.0']) {
                const candidate = path.join(lib, dir, api, 'MiniBrowser');
                if (executable(candidate)) {
                    return candidate;
                }
            }
        }
    }
    return null;
}

// A browser puppeteer started leads a process group of its own, with all its processes; the
// group is ended with this process however this process ends (see watchGroup), not only when
// puppeteer sees it end.
function watched(browser) {
    const group = browser.process()?.pid;
    if (group) {
        watchGroup(group);
    }
    return group;
}

// Headless chromium with a new empty profile; resolves to { browser, close }.
async function launchChromium() {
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
        ignoreDefaultArgs: ['--headless=new'],
        timeout: patience,
        protocolTimeout: 2 * patience,
    });
    return closing(browser, () => rm(profile, {recursive: true, force: true}));
}

// A started browser, watched so that it ends with the test process, and its close: the
// browser, then its watcher, then what `after` clears away.
function closing(browser, after = async () => {}) {
    const group = watched(browser);
    return {
        browser,
        async close() {
            try {
                await browser.close();
            } finally {
                unwatchGroup(group);
            }
            await after();
        },
    };
}

// Firefox's preferences for what WebDriver BiDi cannot set for one page: a touch screen for
// its only pointer (what `(pointer: coarse)` asks), and JavaScript turned off.
const firefoxPrefs = {
    touch: {'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1},
    noScript: {'javascript.enabled': false},
};

// Headless Firefox over WebDriver BiDi, in a profile puppeteer makes and removes; `as` names
// the preferences of firefoxPrefs it starts with, if any.
async function launchFirefox({as} = {}) {
    const executablePath = findProgram('KORVA_FIREFOX', ['firefox-esr', 'firefox']);
    if (!executablePath) {
        throw new Error('no firefox-esr or firefox found on PATH (or set KORVA_FIREFOX)');
    }
    const browser = await puppeteer.launch({
        browser: 'firefox',
        executablePath,
        headless: true,
        extraPrefsFirefox: as ? firefoxPrefs[as] : {},
        timeout: patience,
        protocolTimeout: 2 * patience,
    });
    return closing(browser);
}

async function launchWebKitGtk() {
    const driver = findProgram('KORVA_WEBKIT_DRIVER', ['WebKitWebDriver']);
    if (!driver) {
        throw new Error('no WebKitWebDriver found on PATH (or set KORVA_WEBKIT_DRIVER)');
    }
    const miniBrowser = findMiniBrowser();
    if (!miniBrowser) {
        throw new Error('no WebKitGTK MiniBrowser found (or set KORVA_WEBKIT_BROWSER)');
    }
    const browser = await launchWebKit({driver, browser: miniBrowser});
    return {browser, close: () => browser.close()};
}

// Each engine: how it starts, what its automation cannot do, with the reason a test gives
// when it leaves that out, and `own`, the browsers a test starts for itself where a page of
// the shared one cannot be made what it needs (for Firefox a touch screen, or no JavaScript:
// launchFirefox's `as`).
export const engines = {
    chromium: {launch: launchChromium, cannot: {}, own: {}},
    firefox: {
        launch: launchFirefox,
        cannot: {
            devtools: 'Firefox is driven over WebDriver BiDi, which has no DevTools protocol',
            accessibilityTree: 'puppeteer reads the whole accessibility tree over the DevTools ' +
                'protocol, which Firefox\'s WebDriver BiDi has not (it finds a node in it by ' +
                'role and name)',
        },
        own: {
            touch: 'WebDriver BiDi cannot make a pointer coarse, so a Firefox of its own has a ' +
                'touch screen for its pointer',
            noScript: 'WebDriver BiDi cannot turn JavaScript off in Firefox, so a Firefox of its ' +
                'own runs without it',
        },
    },
    webkit: {
        launch: launchWebKitGtk,
        cannot: {
            devtools: 'WebKit is driven over WebDriver, which has no DevTools protocol',
            downloads: 'WebKit\'s WebDriver cannot see or direct a download',
            touch: 'WebKit\'s WebDriver cannot give the page a touch screen',
            narrow: 'MiniBrowser\'s window is no narrower than its toolbar, about 450 pixels',
            accessibility: 'WebKit\'s WebDriver reads no accessibility tree',
            accessibilityTree: 'WebKit\'s WebDriver reads no accessibility tree',
            leaving: 'WebKit\'s WebDriver leaves a page without the question its beforeunload ' +
                'handler asks for',
        },
        own: {},
    },
};

export const engineNames = Object.keys(engines);
export const chosen = process.env.KORVA_ENGINES?.split(',').map((name) => name.trim()) ?? engineNames;
for (const name of chosen) {
    if (!engines[name]) {
        throw new Error(`KORVA_ENGINES: no engine "${name}" (there are ${engineNames.join(', ')})`);
    }
}

// Starts the engine `name` (Chromium when not given); resolves to { browser, close }, browser
// having puppeteer's Browser API (for WebKit: newPage, and the Page API webdriver.mjs gives).
export function startBrowser(name = 'chromium', options = {}) {
    return engines[name].launch(options);
}

// The browser for a page that needs `what` (a key of an engine's `own`): the shared one, or
// where that cannot be a browser of the test's own, started afresh (closed by close()) and the
// reason given in the test's output.
export async function browserFor(shared, what, t) {
    const reason = engines[shared.engine.name].own[what];
    if (!reason) {
        return {browser: shared.browser, close: async () => {}};
    }
    t.diagnostic(reason);
    return startBrowser(shared.engine.name, {as: what});
}

// The tests `body(shared)` defines, once for each engine, the engines side by side and each
// engine's tests one after another. Before them the site is served and the engine started:
// shared.site ({ url }), shared.browser, shared.engine ({ name, cannot }); both are closed
// after them. An engine left out by KORVA_ENGINES is skipped, saying so.
export function eachEngine(body) {
    suite('in every engine', {concurrency: true}, () => {
        for (const name of engineNames) {
            const skip = chosen.includes(name) ? false : 'left out by KORVA_ENGINES';
            suite(name, {concurrency: 1, skip}, () => {
                const shared = {engine: {name, cannot: engines[name].cannot}};
                before(async () => {
                    shared.site = await serveSite();
                    shared.started = await startBrowser(name);
                    shared.browser = shared.started.browser;
                });
                after(async () => {
                    await shared.started?.close();
                    await shared.site?.close();
                });
                body(shared);
            });
        }
    });
}

// The policy violations the page reports, kept in the page from before its first script.
function watchPolicy() {
    window.korvaViolations = [];
    window.addEventListener('securitypolicyviolation', (event) => {
        window.korvaViolations.push(
            `${event.effectiveDirective} refused ${event.blockedURI || 'inline'}` +
            (event.sourceFile ? ` (${event.sourceFile}:${event.lineNumber})` : ''));
    }, true);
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
        return {rows, colours, cursor: {row: buffer.cursorY, column: buffer.cursorX}};
    });
}

// One edition in a tab: opened, and the keys typed on its terminal one by one, as a person
// types them. `browser` is any engine's (or a browser context of one). The page's uncaught
// errors are kept in `errors`, and what it reports against its content policy in violations().
export class WebSession {
    // `prepare(page)`, when given, runs before the page loads.
    static async start(browser, url, edition, {prepare} = {}) {
        const page = await browser.newPage();
        page.setDefaultTimeout(patience);
        await page.setViewport({width: 1024, height: 768});
        const session = new WebSession(page);
        await page.evaluateOnNewDocument(watchPolicy);
        if (prepare) {
            await prepare(page);
        }
        page.on('pageerror', (error) => session.errors.push(error.message));
        // WebKit's WebDriver gives no console messages; its page's own report is read alone.
        if (!isWebKitPage(page)) {
            page.on('console', (message) => {
                if (/content[- ]security[- ]policy/i.test(message.text())) {
                    session.policyMessages.push(message.text());
                }
            });
        }
        const started = Date.now();
        await page.goto(url + (edition === 'screen' ? '?edition=screen' : ''));
        await page.waitForFunction(() => window.korvaPage?.ready, {timeout: patience});
        session.loadMs = Date.now() - started;
        return session;
    }

    constructor(page) {
        this.page = page;
        this.errors = [];
        this.policyMessages = [];
    }

    // What the present document reported against the content policy, and the console messages
    // about the policy since the session began.
    async violations() {
        const reported = await this.page.evaluate(() => window.korvaViolations ?? ['no watch']);
        return [...reported, ...this.policyMessages];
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
export async function waitFor(read, ready, bound = patience) {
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

// A test file's site and Chromium alone, started before its tests and closed after them
// (shared.browser, and shared.chromium.browser as well); eachEngine runs tests in every engine.
export function siteAndBrowser() {
    const shared = {engine: {name: 'chromium', cannot: engines.chromium.cannot}};
    before(async () => {
        shared.site = await serveSite();
        shared.chromium = await startBrowser();
        shared.browser = shared.chromium.browser;
    });
    after(async () => {
        await shared.chromium?.close();
        await shared.site?.close();
    });
    return shared;
}

export {patience};

// Control characters and all past ASCII as escapes, so that a CR or a stray byte shows.
const escaped = (text) => JSON.stringify(text).slice(1, -1)
    .replace(/[\u007f-\uffff]/g, (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'));

// Null when two long texts (strings, or buffers taken byte for byte) are the same; else where
// they first part, in words for an assertion's message: the place (its line and column too),
// `context` characters of each around it, escaped, a caret under the first that differs, and
// both lengths. An assertion's own diff of two whole reports can take minutes, and says less.
export function whereTheyPart(actual, expected, context = 60) {
    const text = (value) => Buffer.isBuffer(value) ? value.toString('latin1') : String(value);
    const [a, e] = [text(actual), text(expected)];
    if (a === e) {
        return null;
    }
    let at = 0;
    while (at < a.length && at < e.length && a[at] === e[at]) {
        at += 1;
    }
    const before = a.slice(0, at);
    const line = before.split('\n').length;
    const column = at - (before.lastIndexOf('\n') + 1) + 1;
    const from = Math.max(0, at - context);
    const lead = (from > 0 ? '...' : '') + escaped(a.slice(from, at));
    const window = (t) => at >= t.length ? lead + '<end>' :
        lead + escaped(t.slice(at, at + context)) + (at + context < t.length ? '...' : '');
    return `the texts part at ${at} (line ${line}, column ${column}); actual ${a.length} long, ` +
        `expected ${e.length}\n  actual:   "${window(a)}"\n  expected: "${window(e)}"\n` +
        ' '.repeat(13 + lead.length) + '^';
}

export const menuPrompt = 'Please Enter Your Selection and then hit <ENTER>';
