// WebKitGTK for the browser tests: its WebDriver (WebKitWebDriver) on a private Xvfb display,
// starting MiniBrowser in automation mode, spoken to over the WebDriver HTTP API with node's
// fetch. What the tests need of a browser is given the shape of puppeteer's Browser and Page
// (newPage, defaultBrowserContext's permissions, goto, reload, evaluate, waitForFunction,
// setDefaultTimeout, evaluateOnNewDocument, keyboard, mouse, click, focus, setViewport,
// setJavaScriptEnabled, on('pageerror'), close), so that a test written for puppeteer runs here
// unchanged; what a script returns comes back as JSON carries it.
//
// WebDriver has no way to run a script before a page's own, and reports no errors of the page.
// So each page is opened through a small proxy of its own in front of the site, which adds one
// script tag at the top of every HTML document it passes: that script (served by the proxy)
// keeps the page's uncaught errors and then runs the scripts given to evaluateOnNewDocument,
// and takes its own tag out of the document.
// The page's origin is therefore the proxy's, not the site's.
import {spawn} from 'node:child_process';
import {createServer, request as httpRequest} from 'node:http';

import {patience} from './patience.mjs';

const harnessPath = '/__korva-harness__.js';

// The harness's own part of that script: the page's uncaught errors, kept for the next
// evaluate to take.
function keepErrors() {
    // Its tag leaves the document as it was sent.
    document.currentScript?.remove();
    const errors = [];
    window.__korvaHarness = {errors};
    window.addEventListener('error', (event) => errors.push(event.message));
    window.addEventListener(
        'unhandledrejection',
        (event) => errors.push(String(event.reason?.message ?? event.reason)));
}

// puppeteer's key names, as WebDriver's key values.
const namedKeys = {
    Enter: '\uE007',
    Backspace: '\uE003',
    Tab: '\uE004',
    Escape: '\uE00C',
    Space: ' ',
    Shift: '\uE008',
    Control: '\uE009',
    Alt: '\uE00A',
    Meta: '\uE03D',
    PageUp: '\uE00E',
    PageDown: '\uE00F',
    End: '\uE010',
    Home: '\uE011',
    ArrowLeft: '\uE012',
    ArrowUp: '\uE013',
    ArrowRight: '\uE014',
    ArrowDown: '\uE015',
    Insert: '\uE016',
    Delete: '\uE017',
};
for (let n = 1; n <= 12; n += 1) {
    namedKeys['F' + n] = String.fromCharCode(0xe031 + n - 1);
}

function keyValue(key) {
    if (namedKeys[key]) {
        return namedKeys[key];
    }
    const code = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(key);
    if (code) {
        return code[1] ? code[1].toLowerCase() : code[2];
    }
    if ([...key].length === 1) {
        return key;
    }
    throw new Error(`no WebDriver key for "${key}"`);
}

// A function and its arguments as the source of a call, for a script to run in the page.
const callSource = (fn, args) =>
    typeof fn === 'function' ? `(${fn})(...${JSON.stringify(args)})` : String(fn);

const doubleClickMs = 500;

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

class WebDriverError extends Error {
    constructor(command, value) {
        super(`WebDriver ${command}: ${value.error}${value.message ? ': ' + value.message : ''}`);
        this.code = value.error;
    }
}

// How long a script in the page, and a page's load, may take; a call to the driver that has
// no answer a while after that is given up, so that a stuck browser fails the test.
const scriptTimeout = patience;
const loadTimeout = patience;
const callTimeout = scriptTimeout + 10000;

// The driver's HTTP API at `base`: `call` resolves to the answer's value, or throws the
// driver's error.
function client(base) {
    return async function call(method, route, body) {
        const response = await fetch(base + route, {
            method,
            headers: {'Content-Type': 'application/json'},
            body: body === undefined ? undefined : JSON.stringify(body),
            signal: AbortSignal.timeout(callTimeout),
        });
        const answer = await response.json();
        if (!response.ok || answer.value?.error) {
            throw new WebDriverError(
                `${method} ${route}`, answer.value ?? {error: response.status});
        }
        return answer.value;
    };
}

// Each child started here leads a process group of its own, with all it starts (a driver's
// MiniBrowser and its web processes). The groups still there are ended when this process
// ends, however it ends, so that no X server or browser outlives the tests.
const groups = new Set();
const endGroups = () => {
    for (const pid of groups) {
        try {
            process.kill(-pid, 'SIGKILL');
        } catch {
            // already gone
        }
    }
    for (const group of [...watches.keys()]) {
        unwatchGroup(group);
    }
};

// A process group may also be watched from outside this process: when this process is gone,
// however it ended (killed outright, which no handler here sees), the watch ends the group, at
// most a second later. A group ended here has its watch ended with it (unwatchGroup).
const watches = new Map();
export function watchGroup(group) {
    const watch = spawn(
        'sh',
        ['-c', `while kill -0 ${process.pid} 2>/dev/null; do sleep 1; done; kill -KILL -${group}`],
        {detached: true, stdio: 'ignore'});
    watch.on('error', () => {});
    watch.unref();
    watches.set(group, watch.pid);
}
export function unwatchGroup(group) {
    const watch = watches.get(group);
    watches.delete(group);
    if (watch) {
        try {
            process.kill(-watch, 'SIGKILL');
        } catch {
            // already gone
        }
    }
}
process.on('exit', endGroups);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
    process.once(signal, () => {
        endGroups();
        process.kill(process.pid, signal);
    });
}

// A child process that must keep running: its exit, or its failure to start, rejects `died`.
function child(command, args, options) {
    const running = spawn(command, args, {...options, detached: true});
    if (running.pid) {
        groups.add(running.pid);
        watchGroup(running.pid);
    }
    let output = '';
    running.stderr?.on('data', (data) => {
        output = (output + data).slice(-2000);
    });
    const died = new Promise((_, reject) => {
        running.on(
            'error', (error) => reject(new Error(`${command} could not start: ${error.message}`)));
        running.on(
            'exit',
            (code, signal) => reject(
                new Error(`${command} ended (${signal ?? 'status ' + code}): ${output.trim()}`)));
    });
    died.catch(() => {});
    return {process: running, died};
}

// Rejects when `promise` has not settled within `ms`, or when one of `dying` rejects first.
function bounded(promise, ms, what, dying = []) {
    let timer;
    const late = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms);
    });
    return Promise.race([promise, late, ...dying]).finally(() => clearTimeout(timer));
}

// Starts an X server of its own on a free display; resolves to { display, died, process }.
async function startXvfb(xvfb = 'Xvfb') {
    const {process: server, died} = child(
        xvfb, ['-displayfd', '3', '-nolisten', 'tcp', '-screen', '0', '1280x1024x24'],
        {stdio: ['ignore', 'ignore', 'pipe', 'pipe']});
    const named = new Promise((resolve) => {
        let text = '';
        server.stdio[3].on('data', (data) => {
            text += data;
            if (text.includes('\n')) {
                resolve(text.trim());
            }
        });
    });
    const display = await bounded(named, patience, 'Xvfb', [died]);
    return {display: ':' + display, died, process: server};
}

// Ends a child and what it started, and waits until the child is gone.
async function stop(running) {
    const group = running.pid;
    if (running.exitCode === null && running.signalCode === null) {
        const gone = new Promise((resolve) => running.once('exit', resolve));
        running.kill('SIGTERM');
        await bounded(gone, 5000, 'stopping ' + running.spawnfile)
            .catch(() => running.kill('SIGKILL'));
    }
    if (groups.delete(group)) {
        try {
            process.kill(-group, 'SIGKILL');
        } catch {
            // nothing of it is left
        }
    }
    unwatchGroup(group);
}

// A free port on loopback for the driver to listen on.
async function freePort() {
    const server = createServer();
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const {port} = server.address();
    await new Promise((resolve) => server.close(resolve));
    return port;
}

// The proxy a page is opened through: every request passed on to the site at `origin`, an HTML
// document with the harness's script tag added at the top of its head, and that script served
// from `script()` (null: no tag, for a page without JavaScript). Documents are asked for
// unencoded, to be able to add the tag; everything else passes as the site sends it.
async function startProxy(origin, script) {
    const server = createServer((request, response) => {
        const address = new URL(request.url, origin);
        if (address.pathname === harnessPath) {
            response.writeHead(200, {
                'Content-Type': 'text/javascript; charset=utf-8',
                'Cache-Control': 'no-store',
            });
            response.end(script());
            return;
        }
        const headers = {...request.headers, host: address.host};
        const document = /(\/|\.html)$/.test(address.pathname);
        if (document) {
            delete headers['accept-encoding'];
        }
        const upstream = httpRequest(address, {method: request.method, headers}, (answer) => {
            const html = /^text\/html/.test(answer.headers['content-type'] ?? '') &&
                !answer.headers['content-encoding'];
            if (!html || script() === null) {
                response.writeHead(answer.statusCode, answer.headers);
                answer.pipe(response);
                return;
            }
            const parts = [];
            answer.on('data', (part) => parts.push(part));
            answer.on('end', () => {
                const body = Buffer.from(Buffer.concat(parts).toString('utf8').replace(
                    /<head(\s[^>]*)?>/i,
                    (head) => `${head}<script src="${harnessPath}"></script>`));
                const {'transfer-encoding': _, ...kept} = answer.headers;
                response.writeHead(answer.statusCode, {...kept, 'content-length': body.length});
                response.end(body);
            });
        });
        // A site that is gone is a network failure to the page, as it would be without the
        // proxy between them.
        upstream.on('error', () => request.socket.destroy());
        request.pipe(upstream);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return {
        origin: `http://127.0.0.1:${server.address().port}`,
        close: () => new Promise((resolve) => {
            server.close(resolve);
            server.closeAllConnections();
        }),
    };
}

// The MiniBrowser's settings (its command line) for what a page is allowed: JavaScript, and
// reading and writing the clipboard with no question asked.
const browserArgs = ({javascript, clipboard}) => [
    '--automation', `--enable-javascript=${javascript}`,
    `--javascript-can-access-clipboard=${clipboard}`
];

// One page: a driver's session (so a MiniBrowser of its own), opened through its own proxy.
class WebKitPage {
    constructor(driverCall, settings) {
        this.driverCall = driverCall;
        this.settings = settings;
        this.call = (method, route, body) =>
            driverCall(method, `/session/${this.sessionId}${route}`, body);
        this.preloads = [];
        this.proxies = new Map();
        this.listeners = {pageerror: []};
        this.defaultTimeout = patience;
        this.keyboard = {
            down: (key) => this.keys([{type: 'keyDown', value: keyValue(key)}]),
            up: (key) => this.keys([{type: 'keyUp', value: keyValue(key)}]),
            press: (key) => {
                const value = keyValue(key);
                return this.keys([{type: 'keyDown', value}, {type: 'keyUp', value}]);
            },
            type: (text) => this.keys([...text].flatMap((ch) => {
                const value = keyValue(ch);
                return [{type: 'keyDown', value}, {type: 'keyUp', value}];
            })),
        };
        // The mouse at a point of the page (CSS pixels from its top left corner); `steps`
        // moves on the way there, as puppeteer's.
        const at = {x: 0, y: 0};
        const move = (x, y, steps = 1) => {
            const moves = [];
            for (let step = 1; step <= steps; step += 1) {
                moves.push({
                    type: 'pointerMove',
                    origin: 'viewport',
                    x: Math.round(at.x + (x - at.x) * step / steps),
                    y: Math.round(at.y + (y - at.y) * step / steps),
                });
            }
            at.x = x;
            at.y = y;
            return moves;
        };
        // Each press of the button is a click of its own, as puppeteer's: WebDriver gives no
        // count of clicks, and GTK makes a press within its double-click time (400 ms unless set
        // otherwise) of the one before a double click, so a press that soon waits it out.
        const button = {type: 'pointerDown', button: 0};
        const press = async () => {
            const since = Date.now() - (this.pressed ?? 0);
            if (since < doubleClickMs) {
                await wait(doubleClickMs - since);
            }
            this.pressed = Date.now();
            return button;
        };
        const release = {type: 'pointerUp', button: 0};
        this.mouse = {
            move: (x, y, {steps} = {}) => this.pointer(move(x, y, steps)),
            down: async () => this.pointer([await press()]),
            up: () => this.pointer([release]),
            click: async (x, y) => this.pointer([...move(x, y), await press(), release]),
        };
    }

    // A new session in the page's driver, its MiniBrowser started with the page's settings.
    async open() {
        const session = await this.driverCall('POST', '/session', {
            capabilities: {
                alwaysMatch: {
                    'webkitgtk:browserOptions':
                        {binary: this.settings.binary, args: browserArgs(this.settings)},
                },
            },
        });
        this.sessionId = session.sessionId;
        // Long scripts (a whole report made in the page) may take a while.
        await this.call('POST', '/timeouts', {script: scriptTimeout, pageLoad: loadTimeout});
    }

    // WebDriver cannot turn JavaScript on or off in a running browser, so the page's is started
    // afresh with it on or off, before the page is opened.
    async setJavaScriptEnabled(enabled) {
        if (this.opened) {
            throw new Error('WebKit: JavaScript is turned on or off before the page is opened');
        }
        await this.call('DELETE', '');
        this.settings = {...this.settings, javascript: Boolean(enabled)};
        await this.open();
    }

    pointer(actions) {
        return this.call('POST', '/actions', {
            actions: [{type: 'pointer', id: 'mouse', parameters: {pointerType: 'mouse'}, actions}]
        });
    }

    // The keys go to whatever has the focus in the page, as a person's typing does (for the
    // terminal: xterm.js's helper textarea). A key held down stays down until its keyUp.
    keys(actions) {
        return this.call('POST', '/actions', {actions: [{type: 'key', id: 'keyboard', actions}]});
    }

    on(event, listener) {
        if (!this.listeners[event]) {
            throw new Error(`WebKit's WebDriver reports no "${event}" events`);
        }
        this.listeners[event].push(listener);
        return this;
    }

    evaluateOnNewDocument(fn, ...args) {
        this.preloads.push(callSource(fn, args));
        return Promise.resolve();
    }

    async goto(url) {
        const address = new URL(url);
        let proxy = this.proxies.get(address.origin);
        if (!proxy) {
            proxy = await startProxy(
                address.origin,
                () => this.settings.javascript ?
                    [callSource(keepErrors, []), ...this.preloads].join(';\n') :
                    null);
            this.proxies.set(address.origin, proxy);
        }
        this.opened = true;
        await this.call('POST', '/url', {url: proxy.origin + address.pathname + address.search});
    }

    reload() { return this.call('POST', '/refresh', {}); }

    // The bound of a wait (waitForFunction) given no timeout of its own.
    setDefaultTimeout(ms) { this.defaultTimeout = ms; }

    // The page's own size, the window's frame around it allowed for. WebKit's WebDriver cannot
    // make the page a phone's or give it a touch screen.
    async setViewport({width, height, isMobile, hasTouch}) {
        if (isMobile || hasTouch) {
            throw new Error('WebKit\'s WebDriver cannot make the page a phone\'s');
        }
        // The window's frame around the page, as last found.
        const frame = this.frame ?? {width: 0, height: 0};
        let rect = {width: width + frame.width, height: height + frame.height};
        const size = () => this.evaluate(() => [window.innerWidth, window.innerHeight]);
        let inner = await size();
        for (let attempt = 0; attempt < 3; attempt += 1) {
            await this.call('POST', '/window/rect', rect);
            // The page is laid out at the window's new size a while after the window has it:
            // its size is waited for until it is the one asked for, or has changed and settled
            // (then the frame is reckoned from it).
            const before = inner;
            const until = Date.now() + 1000;
            const same = (a, b) => a[0] === b[0] && a[1] === b[1];
            const readings = [];
            for (;;) {
                inner = await size();
                if (same(inner, [width, height])) {
                    this.frame = {width: rect.width - width, height: rect.height - height};
                    return;
                }
                readings.push(inner);
                const settled = readings.length >= 3 && !same(inner, before) &&
                    readings.slice(-3).every((reading) => same(reading, inner));
                if (settled || Date.now() > until) {
                    break;
                }
                await wait(25);
            }
            rect = {width: rect.width + width - inner[0], height: rect.height + height - inner[1]};
        }
        throw new Error(
            `WebKit: the page cannot be made ${width} by ${height} (it is ${inner.join(' by ')})`);
    }

    async click(selector) {
        const found = await this.call('POST', '/element', {using: 'css selector', value: selector});
        await this.call('POST', `/element/${Object.values(found)[0]}/click`, {});
    }

    focus(selector) {
        return this.evaluate((chosen) => document.querySelector(chosen).focus(), selector);
    }

    // Runs `fn(...args)` in the page and resolves to its (awaited) value, as JSON carries it;
    // the page's uncaught errors since the last call go to the pageerror listeners.
    async evaluate(fn, ...args) {
        const script = `const done = arguments[arguments.length - 1];
const harness = window.__korvaHarness;
const errors = () => (harness ? harness.errors.splice(0) : []);
Promise.resolve().then(() => ${callSource(fn, args)}).then(
    (value) => done({value, errors: errors()}),
    (error) => done({thrown: String(error && error.stack || error), errors: errors()}));`;
        const result = await this.call('POST', '/execute/async', {script, args: []});
        for (const message of result.errors) {
            for (const listener of this.listeners.pageerror) {
                listener(new Error(message));
            }
        }
        if ('thrown' in result) {
            throw new Error(`evaluate: ${result.thrown}`);
        }
        return result.value ?? undefined;
    }

    // Polls `fn(...args)` until it is true, through navigations, for at most `timeout` ms.
    async waitForFunction(fn, {timeout = this.defaultTimeout, polling = 25} = {}, ...args) {
        const until = Date.now() + timeout;
        let last;
        for (;;) {
            try {
                const value = await this.evaluate(fn, ...args);
                if (value) {
                    return value;
                }
            } catch (error) {
                last = error;
            }
            if (Date.now() > until) {
                throw new Error(`waitForFunction: not true within ${timeout} ms${
                    last ? ' (' + last.message + ')' : ''}`);
            }
            await wait(polling);
        }
    }

    createCDPSession() { throw new Error('WebKit\'s WebDriver has no DevTools protocol'); }

    async close() {
        await this.call('DELETE', '').catch(() => {});
        await Promise.all([...this.proxies.values()].map((proxy) => proxy.close()));
        this.proxies.clear();
    }
}

export const isWebKitPage = (page) => page instanceof WebKitPage;

// Starts WebKitWebDriver (`driver`) on a free port, its browsers shown on `x`; resolves to
// { call, process } once it answers. The port is found free just before the driver takes it,
// so a start that loses it to another program is tried again.
async function startDriver(driver, x) {
    const env = {...process.env, DISPLAY: x.display, GDK_BACKEND: 'x11'};
    delete env.WAYLAND_DISPLAY;
    for (let attempt = 1;; attempt += 1) {
        const port = await freePort();
        const {process: server, died} = child(
            driver, [`--port=${port}`, '--host=127.0.0.1'],
            {env, stdio: ['ignore', 'ignore', 'pipe']});
        const call = client(`http://127.0.0.1:${port}`);
        const ready = (async () => {
            for (;;) {
                const status = await call('GET', '/status').catch(() => null);
                if (status?.ready) {
                    return;
                }
                await wait(25);
            }
        })();
        try {
            await bounded(ready, patience, driver, [died, x.died]);
            return {call, process: server};
        } catch (error) {
            await stop(server);
            if (attempt === 3) {
                throw error;
            }
        }
    }
}

// WebKitWebDriver serves one session at a time, so each page has a driver of its own (and so a
// MiniBrowser of its own), all shown on the browser's X server.
class WebKitBrowser {
    constructor(x, driver, browserBinary) {
        this.x = x;
        this.driver = driver;
        this.browserBinary = browserBinary;
        this.pages = new Set();
        // What the pages started from now on may do, as puppeteer's permissions of a browser
        // context say it: read and write the clipboard.
        this.clipboard = false;
        const context = {
            overridePermissions: async (origin, permissions) => {
                this.clipboard = permissions.includes('clipboard-read');
            },
            clearPermissionOverrides: async () => {
                this.clipboard = false;
            },
        };
        this.defaultBrowserContext = () => context;
    }

    async newPage() {
        const driver = await startDriver(this.driver, this.x);
        const page = new WebKitPage(
            driver.call,
            {binary: this.browserBinary, javascript: true, clipboard: this.clipboard});
        try {
            await page.open();
        } catch (error) {
            await page.close();
            await stop(driver.process);
            throw error;
        }
        this.pages.add(page);
        const close = page.close.bind(page);
        page.close = async () => {
            this.pages.delete(page);
            await close();
            await stop(driver.process);
        };
        return page;
    }

    async close() {
        await Promise.all([...this.pages].map((page) => page.close()));
        await stop(this.x.process);
    }
}

// Starts an X server of its own for WebKitWebDriver (`driver`) to show the MiniBrowser at
// `browser` on; resolves to a browser with puppeteer's newPage and close.
export async function launchWebKit({driver, browser, xvfb}) {
    return new WebKitBrowser(await startXvfb(xvfb), driver, browser);
}
