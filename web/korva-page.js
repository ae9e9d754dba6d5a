// The page around Korva's WebAssembly: an 80 by 25 xterm.js terminal, the keys typed on it
// (or on the row of keys a touch screen gets) queued for the program's blocking reads, a text
// view of each screen for screen readers, and the browser's devices for the reports (a print
// frame for "prn:", a download for a disk file). The edition comes from the address:
// ?edition=screen starts the screen edition, anything else the plain edition.
'use strict';

(function() {
const params = new URLSearchParams(window.location.search);
const edition = params.get('edition') === 'screen' ? 'screen' : 'plain';
const program = edition === 'screen' ? 'korvascr' : 'korva';
document.getElementById('edition-' + edition).setAttribute('aria-current', 'page');
document.body.classList.add('running');

// The sixteen colours of the screen, in the order of the ANSI colours the renderer sends.
const theme = {
    foreground: '#aaaaaa',
    background: '#000000',
    cursor: '#aaaaaa',
    cursorAccent: '#000000',
    black: '#000000',
    red: '#aa0000',
    green: '#00aa00',
    yellow: '#aa5500',
    blue: '#0000aa',
    magenta: '#aa00aa',
    cyan: '#00aaaa',
    white: '#aaaaaa',
    brightBlack: '#555555',
    brightRed: '#ff5555',
    brightGreen: '#55ff55',
    brightYellow: '#ffff55',
    brightBlue: '#5555ff',
    brightMagenta: '#ff55ff',
    brightCyan: '#55ffff',
    brightWhite: '#ffffff',
};
// The terminal's own screen-reader mode reads the cells out as they are drawn, box characters
// and all, and drops typed text that comes as an input event (a phone's keyboard, an accented
// letter); the page's text view below speaks for the screen instead.
const fontFamily = '"DejaVu Sans Mono", "Liberation Mono", Consolas, monospace';
const room = document.getElementById('room');
// Below this size the text is too small to read on a phone held upright; there the screen is
// drawn at this size and panned, and turning the phone shows it whole.
const readableSize = 11;
const smallestSize = 6;
const largestSize = 64;

// The 80 by 25 screen's size at a font size, as the terminal lays it out: 80 times the width
// of a character, 25 times its height in whole device pixels. Measured on a line of text of
// its own, which is far quicker than laying out the terminal at each size tried.
const probe = document.createElement('span');
probe.setAttribute('aria-hidden', 'true');
probe.style.cssText = 'position:absolute;top:0;left:-9999px;visibility:hidden;white-space:pre;' +
    'font-family:' + fontFamily.replace(/"/g, '\'');
probe.textContent = 'W'.repeat(32);
document.body.appendChild(probe);
// Each measure lays the page out again, so a size once measured (at the window's pixel ratio)
// is kept: fitting again at the same size, as after every resize, measures nothing new.
const measured = new Map();
function screenAt(size) {
    const ratio = window.devicePixelRatio || 1;
    const key = size + '@' + ratio;
    let screen = measured.get(key);
    if (!screen) {
        probe.style.fontSize = size + 'px';
        const box = probe.getBoundingClientRect();
        screen = {width: 80 * box.width / 32, height: 25 * Math.ceil(box.height * ratio) / ratio};
        measured.set(key, screen);
    }
    return screen;
}

// The largest whole font size at which the screen fits the room: worked out from one measure
// (text scales with its font size), then made exact at that size and the next.
function largestFitting(width, height) {
    const fits = (size) => {
        const screen = screenAt(size);
        return screen.width <= width && screen.height <= height;
    };
    const reference = screenAt(largestSize);
    let size = Math.floor(largestSize * Math.min(width / reference.width, height / reference.height));
    size = Math.min(largestSize, Math.max(smallestSize, size));
    while (size > smallestSize && !fits(size)) {
        size -= 1;
    }
    while (size < largestSize && fits(size + 1)) {
        size += 1;
    }
    return size;
}

const term = new Terminal({
    cols: 80,
    rows: 25,
    scrollback: 0,
    screenReaderMode: false,
    theme,
    fontFamily,
    fontSize: largestFitting(room.clientWidth, room.clientHeight),
    lineHeight: 1,
    customGlyphs: true,
    minimumContrastRatio: 1,
});
term.open(document.getElementById('terminal'));
term.element.querySelector('.xterm-rows')?.setAttribute('aria-hidden', 'true');
term.textarea?.setAttribute('aria-label', 'Your answer');
term.textarea?.setAttribute('aria-describedby', 'screen-text');

// The largest whole font size at which the 80 by 25 cells fit the room the page leaves, as
// measured, then checked on the terminal itself (stepped down should it not fit after all).
// Held upright, a phone gets readable text and a panned screen instead.
function fit() {
    const drawn = term.element.querySelector('.xterm-screen');
    const width = room.clientWidth;
    const height = room.clientHeight;
    if (!drawn || width === 0 || height === 0) {
        return;
    }
    const wasPanned = document.body.classList.contains('panned');
    document.body.classList.remove('panned');
    if (wasPanned) {
        room.scrollLeft = 0;
        room.scrollTop = 0;
    }
    let size = largestFitting(width, height);
    const upright = window.innerHeight > window.innerWidth;
    const panned = upright && size < readableSize;
    if (panned) {
        size = readableSize;
        document.body.classList.add('panned');
    }
    if (term.options.fontSize !== size) {
        term.options.fontSize = size;
    }
    const fits = () => {
        const box = drawn.getBoundingClientRect();
        return box.width <= width && box.height <= height;
    };
    while (!panned && !fits() && term.options.fontSize > smallestSize) {
        term.options.fontSize -= 1;
    }
    pan();
}

// Frame, shade and block characters: drawing, not text.
const drawing = /[\u2500-\u25ff]/g;

// In a screen wider than the window, the cursor's row is scrolled into view from where its
// question starts, or as far as the cursor when the two do not fit together.
function pan() {
    if (!document.body.classList.contains('panned')) {
        return;
    }
    const drawn = term.element.querySelector('.xterm-screen').getBoundingClientRect();
    const cell = {width: drawn.width / 80, height: drawn.height / 25};
    const buffer = term.buffer.active;
    const line = (buffer.getLine(buffer.cursorY)?.translateToString(false) ?? '')
                     .replace(drawing, ' ');
    const start = line.search(/\S/);
    const from = (start < 0 || start > buffer.cursorX ? buffer.cursorX : start) * cell.width;
    const to = (buffer.cursorX + 2) * cell.width;
    room.scrollLeft = to - from <= room.clientWidth ? from - cell.width : to - room.clientWidth;
    const top = buffer.cursorY * cell.height;
    if (top < room.scrollTop || top + cell.height > room.scrollTop + room.clientHeight) {
        room.scrollTop = top - room.clientHeight / 2;
    }
}

new ResizeObserver(() => fit()).observe(room);
window.addEventListener('resize', fit);
window.addEventListener('orientationchange', fit);
fit();

// The text view of the screen: its rows as lines, without the drawing characters and the runs
// of blanks that lay the screen out, the question (the cursor's row) last. It is replaced,
// and so announced, when the screen is ready for a key and is a new one: another row changed,
// the cursor went to another row, or its row changed before where the cursor stood when the
// screen was last spoken (a new question in the same place). What the person types, echoed
// after that place, does not make a new screen.
const textView = document.getElementById('screen-text');
// The question again, in words that wrap, under a panned screen too narrow to show it whole.
const questionLine = document.getElementById('question');
let spoken = null;

const plain = (text) => text.replace(drawing, ' ').replace(/\s+/g, ' ').trim();

// The program starts in this script's own task and may write its first screen before the
// document has finished loading. The text view is first filled once it has, so that the live
// region is part of the page for assistive technology before its text changes (a change made
// while the page is still loading may go unannounced).
let loaded = document.readyState === 'complete';
let speakWhenLoaded = false;
function documentLoaded() {
    if (!loaded) {
        loaded = true;
        if (speakWhenLoaded) {
            speak();
        }
    }
}
document.addEventListener('DOMContentLoaded', documentLoaded);
window.addEventListener('load', documentLoaded);

function speak() {
    if (!loaded) {
        speakWhenLoaded = true;
        return;
    }
    const buffer = term.buffer.active;
    const rows = [];
    for (let row = 0; row < 25; row += 1) {
        rows.push(buffer.getLine(row)?.translateToString(false) ?? '');
    }
    const row = buffer.cursorY;
    const others = rows.map((text, i) => (i === row ? '' : plain(text)));
    const key = JSON.stringify(others);
    if (spoken && spoken.key === key && spoken.row === row &&
        rows[row].slice(0, spoken.column) === spoken.before) {
        return;
    }
    spoken = {key, row, column: buffer.cursorX, before: rows[row].slice(0, buffer.cursorX)};
    const texts = others.filter((text) => text !== '');
    const question = plain(rows[row]);
    if (question !== '') {
        texts.push(question);
    }
    questionLine.textContent = question;
    // Said by a class rather than left to :empty, whose match Firefox does not look at again
    // when only the text changes.
    questionLine.classList.toggle('asking', question !== '');
    textView.replaceChildren(...texts.map((text) => {
        const p = document.createElement('p');
        p.textContent = text;
        return p;
    }));
}

// Once the terminal has drawn everything written so far.
function whenDrawn(then) { term.write('', then); }

const encoder = new TextEncoder();
let input = new Uint8Array(0);
let wake = null;
let file = null;

function take(data) {
    if (page.ended) {
        if (data === '\r') {
            window.location.reload();
        }
        return;
    }
    page.typed = true;
    const bytes = encoder.encode(data);
    const joined = new Uint8Array(input.length + bytes.length);
    joined.set(input);
    joined.set(bytes, input.length);
    input = joined;
    if (wake) {
        const resolve = wake;
        wake = null;
        resolve();
    }
}
term.onData(take);

// Ctrl-C (or Ctrl-Shift-C, or Cmd-C) with text selected on the screen copies it; without a
// selection it goes to the program, which ends the session.
term.attachCustomKeyEventHandler((event) => {
    const copy = (event.ctrlKey || event.metaKey) && !event.altKey &&
        event.key.toLowerCase() === 'c' && term.hasSelection();
    if (!copy) {
        return true;
    }
    if (event.type === 'keydown') {
        event.preventDefault();
        copySelection();
    }
    return false;
});

function copySelection() {
    const text = term.getSelection();
    const put = (event) => {
        event.clipboardData.setData('text/plain', text);
        event.preventDefault();
    };
    document.addEventListener('copy', put, {capture: true, once: true});
    const done = document.execCommand('copy');
    document.removeEventListener('copy', put, {capture: true});
    if (!done) {
        navigator.clipboard?.writeText(text).catch(() => {});
    }
}

// Typing always reaches the program: a click or tap anywhere but on a link or a key gives the
// terminal the focus back (unless it selected some of the page's words, to copy them), and so
// does coming back to the tab or the window.
document.addEventListener('click', (event) => {
    if (!event.target.closest('a, button') && document.getSelection()?.isCollapsed !== false) {
        term.focus();
    }
});
window.addEventListener('focus', () => term.focus());
document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') {
        term.focus();
    }
});

// Leaving or reloading the page in the middle of a session asks first.
window.addEventListener('beforeunload', (event) => {
    if (page.typed && !page.ended) {
        event.preventDefault();
        event.returnValue = '';
    }
});

// The keys a touch screen has no other way to type. A key keeps the focus where it is, so a
// phone's keyboard, once up, stays up.
const keyBytes = {
    enter: '\r',
    backspace: '\x7f',
    escape: '\x1b',
    'ctrl-c': '\x03',
    y: 'Y',
    n: 'N',
    'page-up': '\x1b[5~',
    'page-down': '\x1b[6~',
};
const keyRow = document.getElementById('keys');
for (const key of keyRow.querySelectorAll('button')) {
    key.addEventListener('pointerdown', (event) => event.preventDefault());
    key.addEventListener('click', () => {
        const bytes = keyBytes[key.dataset.key];
        if (bytes) {
            take(bytes);
        } else {
            term.blur();  // focused afresh, so the phone's keyboard comes up
        }
        term.focus();
    });
}
const touch = window.matchMedia('(pointer: coarse)');
function showKeys() {
    keyRow.hidden = !touch.matches;
}
touch.addEventListener('change', showKeys);
showKeys();

function setStatus(text) { document.getElementById('status').textContent = text; }

// Laid out as preformatted text in a frame of its own, so the browser prints the report
// alone; one frame and one print dialog per report. The dialog takes the focus, and it comes
// back to the terminal when the dialog is closed.
function printReport(text) {
    const old = document.getElementById('print-frame');
    if (old) {
        old.remove();
    }
    const frame = document.createElement('iframe');
    frame.id = 'print-frame';
    frame.title = 'Korva report for printing';
    frame.tabIndex = -1;
    frame.setAttribute('aria-hidden', 'true');
    document.body.appendChild(frame);
    const doc = frame.contentWindow.document;
    doc.open();
    doc.write(
        '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Korva report</title>' +
        '<style>pre{font-family:monospace;font-size:10pt;margin:0}</style></head>' +
        '<body><pre></pre></body></html>');
    doc.close();
    doc.querySelector('pre').textContent = text;
    frame.contentWindow.addEventListener('afterprint', () => term.focus());
    frame.contentWindow.print();
    term.focus();
}

// A printer's reading of a report line: a carriage return takes the head back to the line's
// start, and what follows is printed over what stood there.
function printedLine(line) {
    const passes = line.split('\r').filter((pass) => pass !== '');
    if (passes.length <= 1) {
        return passes[0] ?? '';
    }
    const cells = [];
    for (const pass of passes) {
        let column = 0;
        for (const ch of pass) {
            if (ch === '\t') {
                const stop = (Math.floor(column / 8) + 1) * 8;
                while (column < stop) {
                    cells[column] = cells[column] ?? ' ';
                    column += 1;
                }
            } else {
                cells[column] = ch === ' ' && cells[column] !== undefined ? cells[column] : ch;
                column += 1;
            }
        }
    }
    return Array.from(cells, (ch) => ch ?? ' ').join('');
}

// The report as a printer gets it (UTF-8, CR LF line ends) laid out as preformatted text.
function printedText(bytes) {
    return new TextDecoder().decode(bytes).split('\n').map(printedLine).join('\n');
}

// A finished disk file, offered as a download with exactly the bytes the program wrote.
function downloadFile(name, parts) {
    const url = URL.createObjectURL(new Blob(parts, {type: 'application/octet-stream'}));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.style.display = 'none';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
}

const page = {
    edition,
    term,
    started: false,
    ready: false,
    ended: false,
    typed: false,
    write(bytes) { term.write(bytes); },
    takeInput(heap, buffer, capacity) {
        const n = Math.min(capacity, input.length);
        heap.set(input.subarray(0, n), buffer);
        input = input.slice(n);
        return n;
    },
    // The program waits for a key: its screen is whole, so it is spoken and panned to.
    waitInput() {
        if (!page.started) {
            page.started = true;
            setStatus('');
            // Ready once the terminal has taken in the whole first screen, which it draws in its
            // next frame; registering the worker takes the page's time, so it comes after that.
            whenDrawn(() => {
                page.ready = true;
                setTimeout(offline, 500);
            });
        }
        whenDrawn(() => {
            speak();
            pan();
        });
        if (input.length > 0) {
            return Promise.resolve();
        }
        return new Promise((resolve) => {
            wake = resolve;
        });
    },
    print(bytes) { printReport(printedText(bytes)); },
    // One disk file at a time, as the program has one report open at a time.
    fileBegin(name) { file = {name, parts: []}; },
    filePart(bytes) { file?.parts.push(bytes); },
    fileEnd(complete) {
        if (file && complete) {
            downloadFile(file.name, file.parts);
        }
        file = null;
    },
    sessionEnded() {
        // A file whose report was cut short by Ctrl-C is never offered.
        file = null;
        page.ended = true;
        whenDrawn(speak);
    },
};
window.korvaPage = page;

// After the first visit the site works offline: a service worker keeps its files, and is told
// which edition's program this page loaded.
function offline() {
    if (!('serviceWorker' in navigator)) {
        return;
    }
    navigator.serviceWorker.register('korva-sw.js')
        .then(() => navigator.serviceWorker.ready)
        .then((registration) => {
            registration.active?.postMessage({keep: [program + '.js', program + '.wasm']});
            page.offline = true;
        })
        .catch(() => {});
}

term.focus();

// Everything the program calls is in place: it starts now (see korva-start.js), or as soon as
// that script has arrived. Should it never arrive, the page says so once the rest has loaded.
if (window.korvaStart) {
    window.korvaStart.run();
} else {
    window.korvaPageWaits = true;
    window.addEventListener('load', () => {
        if (!window.korvaStart) {
            setStatus('Korva could not be loaded.');
        }
    });
}
})();
