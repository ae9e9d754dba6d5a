// The page around Korva's WebAssembly: an 80 by 25 xterm.js terminal, the keys typed on it
// (or on the row of keys a touch screen gets) queued for the program's blocking reads, a text
// view of each screen for screen readers, and the browser's devices for the reports (a print
// frame for "prn:", a download for a disk file). The edition comes from the address:
// ?edition=screen starts the screen edition, anything else the plain edition.
'use strict';

(function() {
const params = new URLSearchParams(window.location.search);
const edition = params.get('edition') === 'screen' ? 'screen' : 'plain';
document.getElementById('edition-' + edition).setAttribute('aria-current', 'page');
// How rates are typed differs between the editions; the plain edition's words stand in the
// page as it comes.
for (const note of document.querySelectorAll('[data-edition]')) {
    note.hidden = note.dataset.edition !== edition;
}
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
// On its side with its keyboard up a phone leaves a few rows' height: below this size the
// screen is drawn at the readable size there too, and panned to the question.
const smallestOnItsSide = 8;
const smallestSize = 6;
const largestSize = 64;

// The 80 by 25 screen's size at a font size, as the terminal lays it out: a character's size
// measured as the terminal measures it (the font's own metrics where the browser gives them,
// else a line of text of its own), its height rounded up to whole device pixels, 80 and 25
// of them rounded to whole CSS pixels. Far quicker than laying out the terminal at each size
// tried.
const metrics = (() => {
    try {
        const context = new OffscreenCanvas(1, 1).getContext('2d');
        return 'fontBoundingBoxAscent' in context.measureText('W') ? context : null;
    } catch {
        return null;
    }
})();
let probe = null;
function characterAt(size) {
    if (metrics) {
        metrics.font = size + 'px ' + fontFamily;
        const measure = metrics.measureText('W');
        return {
            width: measure.width,
            height: measure.fontBoundingBoxAscent + measure.fontBoundingBoxDescent
        };
    }
    if (!probe) {
        probe = document.createElement('span');
        probe.setAttribute('aria-hidden', 'true');
        probe.style.cssText = 'position:absolute;top:0;left:-9999px;visibility:hidden;' +
            'white-space:pre;font-kerning:none;font-family:' + fontFamily.replace(/"/g, '\'');
        probe.textContent = 'W'.repeat(32);
        document.body.appendChild(probe);
    }
    probe.style.fontSize = size + 'px';
    return {width: probe.offsetWidth / 32, height: probe.offsetHeight};
}
// A size once measured (at the window's pixel ratio) is kept: fitting again at the same size,
// as after every resize, measures nothing new.
const measured = new Map();
function screenAt(size) {
    const ratio = window.devicePixelRatio || 1;
    const key = size + '@' + ratio;
    let screen = measured.get(key);
    if (!screen) {
        const character = characterAt(size);
        screen = {
            width: Math.round(80 * character.width),
            height: Math.round(25 * Math.ceil(character.height * ratio) / ratio),
        };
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
    let size =
        Math.floor(largestSize * Math.min(width / reference.width, height / reference.height));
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
    const panned = size < (upright ? readableSize : smallestOnItsSide);
    document.body.classList.toggle('upright', upright);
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
    const line =
        (buffer.getLine(buffer.cursorY)?.translateToString(false) ?? '').replace(drawing, ' ');
    const start = line.search(/\S/);
    const from = (start < 0 || start > buffer.cursorX ? buffer.cursorX : start) * cell.width;
    const to = (buffer.cursorX + 2) * cell.width;
    room.scrollLeft = to - from <= room.clientWidth ? from - cell.width : to - room.clientWidth;
    const top = buffer.cursorY * cell.height;
    if (top < room.scrollTop || top + cell.height > room.scrollTop + room.clientHeight) {
        room.scrollTop = top - room.clientHeight / 2;
    }
}

// A phone's keyboard that covers the page rather than making it smaller (the visual viewport
// shrinks, the window does not): the page is made the height left above the keyboard, and
// the words above the screen make way, so that the question and the answer stay in view.
function keyboardShown() {
    const view = window.visualViewport;
    const up =
        Boolean(view) && Math.abs(view.scale - 1) < 0.01 && view.height < window.innerHeight * 0.8;
    document.body.classList.toggle('keyboard', up);
    document.body.style.height = up ? view.height + 'px' : '';
}
window.visualViewport?.addEventListener('resize', keyboardShown);

new ResizeObserver(() => fit()).observe(room);
window.addEventListener('resize', fit);
window.addEventListener('orientationchange', fit);
// A new device pixel ratio with the room's size unchanged (the window taken to another
// monitor): the rows are whole device pixels high, so what fits changes and the screen is
// fitted again; then the ratio that now holds is watched.
function watchRatio() {
    window.matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`)
        .addEventListener('change', () => {
            fit();
            watchRatio();
        }, {once: true});
}
watchRatio();
fit();

// The text view of the screen, for screen readers: the screen's rows as lines, in words. The
// frame, shade and block characters that lay it out are left out; a title spelled out in
// letters with blanks between them ("M A I N    M E N U") is read as its words; a word drawn
// in block letters is read as the word the program says it draws (korvaPage.blockWords, given
// by each edition's web main before its first screen); a panel standing beside other text,
// with a line of frame or shade characters between them, is read after the text to its left
// rather than row by row across both. The question (the cursor's row) comes last.
//
// What is announced is what changed since the last announcement (the answer just given to
// the last question among it) and the question; a page of figures read back says its column
// names, the last line seen above figures (or told by the program with the report's first
// lines), when they are not on the page. It is announced when the screen is ready for a key
// and is a new one: another row changed, the cursor went to another row, or its row changed
// before where the cursor stood when the screen was last spoken (a new question in the same
// place). What the person types, echoed after that place, does not make a new screen.
const textView = document.getElementById('screen-text');
// The question again, in words that wrap, under a panned screen too narrow to show it whole.
const questionLine = document.getElementById('question');
let spoken = null;
let spokenLines = [];
let columnNames = null;

const isDrawing = (ch) => ch >= '\u2500' && ch <= '\u25ff';
const isBlock = (ch) => ch === '\u2588' || ch === '\u2593';
const isText = (ch) => ch !== undefined && ch !== ' ' && !isDrawing(ch);
// A drawing character that can stand in a vertical line (a rule across a row cannot).
const isUpright = (ch) => isDrawing(ch) && !'─━═▀▄╤╧╪┬┴┼╡╞'.includes(ch);

// Letters with one blank between them, words two or more blanks apart; or letters two blanks
// apart, one word.
const spacedWords = /(?<![^ ])[A-Za-z](?: [A-Za-z]){2,}(?: {2,}[A-Za-z](?: [A-Za-z])+)*(?![^ ])/g;
const spacedWord = /(?<![^ ])[A-Za-z](?:  [A-Za-z]){2,}(?![^ ])/g;
function inWords(text) {
    return text
        .replace(spacedWords, (run) => run.split(/ {2,}/).map((w) => w.replace(/ /g, '')).join(' '))
        .replace(spacedWord, (run) => run.replace(/ /g, ''))
        .replace(/\s+/g, ' ')
        .trim();
}
const plain = (text) => inWords(Array.from(text, (ch) => (isDrawing(ch) ? ' ' : ch)).join(''));

// The words drawn in block letters, as boxes {top, bottom, left, right}: block cells that
// touch, and letters of a word standing up to four columns apart. A block figure taller than
// a letter (a panel's edge) is drawing, not a word.
function blockWords(cells) {
    const seen = cells.map((row) => row.map(() => false));
    const boxes = [];
    for (let r = 0; r < cells.length; r += 1) {
        for (let c = 0; c < cells[r].length; c += 1) {
            if (seen[r][c] || !isBlock(cells[r][c])) {
                continue;
            }
            const box = {top: r, bottom: r, left: c, right: c};
            const stack = [[r, c]];
            seen[r][c] = true;
            while (stack.length > 0) {
                const [y, x] = stack.pop();
                box.top = Math.min(box.top, y);
                box.bottom = Math.max(box.bottom, y);
                box.left = Math.min(box.left, x);
                box.right = Math.max(box.right, x);
                for (let dy = -1; dy <= 1; dy += 1) {
                    for (let dx = -1; dx <= 1; dx += 1) {
                        const ny = y + dy;
                        const nx = x + dx;
                        if (cells[ny] && isBlock(cells[ny][nx]) && !seen[ny][nx]) {
                            seen[ny][nx] = true;
                            stack.push([ny, nx]);
                        }
                    }
                }
            }
            if (box.bottom - box.top < 7) {
                boxes.push(box);
            }
        }
    }
    boxes.sort((a, b) => a.top - b.top || a.left - b.left);
    const words = [];
    for (const box of boxes) {
        const word = words.find(
            (w) => w.top === box.top && w.bottom === box.bottom && box.left - w.right <= 5);
        if (word) {
            word.right = Math.max(word.right, box.right);
        } else {
            words.push({...box});
        }
    }
    return words;
}

// The screen's rows as lines of text, in the order they are read; the cursor's row is left
// out. Each line is {row, text}.
function screenLines(rows, cursorRow) {
    const cells = rows.map((text) => Array.from(text.padEnd(80).slice(0, 80)));
    // Block letters: their cells become blanks, and the word goes where its middle row is,
    // or joined to the rest of the word spelled out beside it ("L" and "O  A  N  S").
    const joins = new Map();
    const words = blockWords(cells);
    const said = page.blockWords.length === words.length ? page.blockWords : [];
    words.forEach((box, i) => {
        for (let r = box.top; r <= box.bottom; r += 1) {
            for (let c = box.left; c <= box.right; c += 1) {
                if (isBlock(cells[r][c])) {
                    cells[r][c] = ' ';
                }
            }
        }
        const word = said[i];
        if (!word) {
            return;
        }
        const middle = Math.floor((box.top + box.bottom) / 2);
        const line = cells[middle];
        let next = box.right + 1;
        while (next < 80 && !isText(line[next])) {
            next += 1;
        }
        if (next < 80 && /^[A-Za-z](?: {1,2}[A-Za-z])+/.test(line.slice(next).join(''))) {
            joins.set(middle * 80 + next, word);
        } else {
            Array.from(word).forEach((ch, k) => {
                line[box.left + k] = ch;
            });
        }
    });
    // A panel beside other text: a column of frame or shade characters at least three rows
    // high (vertical lines, not rules across rows) with text on both sides of it in one of
    // those rows.
    let split = null;
    for (let c = 1; c < 79 && !split; c += 1) {
        let top = 0;
        while (top < 25 && !split) {
            if (!isUpright(cells[top][c])) {
                top += 1;
                continue;
            }
            let bottom = top;
            while (bottom + 1 < 25 && isUpright(cells[bottom + 1][c])) {
                bottom += 1;
            }
            if (bottom - top >= 2) {
                for (let r = top; r <= bottom; r += 1) {
                    if (r !== cursorRow && cells[r].slice(0, c).some(isText) &&
                        cells[r].slice(c + 1).some(isText)) {
                        split = {column: c, top, bottom};
                        break;
                    }
                }
            }
            top = bottom + 1;
        }
    }
    // The text of a row from column `from` to before `to`, with its joined words.
    const part = (r, from, to) => {
        let text = '';
        let prefix = '';
        for (let c = from; c < to; c += 1) {
            const join = joins.get(r * 80 + c);
            if (join !== undefined && text.trim() === '') {
                prefix = join;
            }
            text += isDrawing(cells[r][c]) ? ' ' : cells[r][c];
        }
        const words = inWords(text);
        return words === '' ? prefix : prefix + words;
    };
    const lines = [];
    const add = (row, text) => {
        if (text !== '') {
            lines.push({row, text});
        }
    };
    for (let r = 0; r < 25; r += 1) {
        if (r === cursorRow) {
            continue;
        }
        if (split && r === split.top) {
            for (let s = split.top; s <= split.bottom; s += 1) {
                if (s !== cursorRow) {
                    add(s, part(s, 0, split.column));
                }
            }
            for (let s = split.top; s <= split.bottom; s += 1) {
                if (s !== cursorRow) {
                    add(s, part(s, split.column + 1, 80));
                }
            }
            r = split.bottom;
            continue;
        }
        add(r, part(r, 0, 80));
    }
    return lines;
}

// A row of figures (a schedule's line), and the line of column names over figures.
const isFigures = (text) =>
    /^-?[\d.,]+\s/.test(text) && text.split(' ').filter((word) => /\d/.test(word)).length >= 3;
const isColumnNames = (text, next) => !/\d/.test(text) && next !== undefined && isFigures(next);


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
    const others = rows.map((text, i) => (i === row ? '' : text.trimEnd()));
    const key = JSON.stringify(others);
    if (spoken && spoken.key === key && spoken.row === row &&
        rows[row].slice(0, spoken.column) === spoken.before) {
        return;
    }
    spoken = {key, row, column: buffer.cursorX, before: rows[row].slice(0, buffer.cursorX)};
    const lines = screenLines(rows, row).map((line) => line.text);
    lines.forEach((text, i) => {
        if (isColumnNames(text, lines[i + 1])) {
            columnNames = text;
        }
    });
    // Only the lines that were not there at the last announcement, each line counted as often
    // as it stood there.
    const before = new Map();
    for (const text of spokenLines) {
        before.set(text, (before.get(text) ?? 0) + 1);
    }
    spokenLines = lines;
    const texts = lines.filter((text) => {
        const left = before.get(text) ?? 0;
        before.set(text, left - 1);
        return left <= 0;
    });
    const figures = texts.findIndex(isFigures);
    if (figures >= 0 && columnNames &&
        (figures === 0 || !isColumnNames(texts[figures - 1], texts[figures]))) {
        texts.splice(figures, 0, columnNames);
    }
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

// The answer typed so far, as the screen shows it after the question, is the value of the
// terminal's textbox (which the terminal itself leaves holding bits of what was typed), for a
// screen reader that reads the textbox back. Not while an input method is composing in it.
// The screen as text for printing (the print style sheet shows it in place of the terminal's
// rows, dark on white and whole).
const printView = document.getElementById('print-view');
function showForPrinting() {
    const buffer = term.buffer.active;
    const rows = [];
    for (let row = 0; row < 25; row += 1) {
        rows.push((buffer.getLine(row)?.translateToString(false) ?? '').trimEnd());
    }
    printView.textContent = rows.join('\n');
}
window.addEventListener('beforeprint', showForPrinting);

function showAnswer() {
    const textarea = term.textarea;
    if (!textarea || composing || !spoken) {
        return;
    }
    const buffer = term.buffer.active;
    const row = buffer.getLine(buffer.cursorY)?.translateToString(false) ?? '';
    const typed = buffer.cursorY === spoken.row && buffer.cursorX > spoken.column ?
        row.slice(spoken.column, buffer.cursorX) :
        '';
    if (textarea.value !== typed) {
        textarea.value = typed;
        textarea.setSelectionRange(typed.length, typed.length);
    }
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
// selection it goes to the program, which ends the session. Tab and Shift-Tab are the page's:
// no answer takes a tab, and they move the focus out of the screen as on any page. A key an
// input method takes (key code 229) is left to it: its text comes as the composition's end
// or as an input event, below. A key the terminal takes as a keypress still puts its text in
// the terminal's textbox, and the input event that says so is the terminal's to drop.
let keyPressed = false;
term.attachCustomKeyEventHandler((event) => {
    keyPressed = event.type === 'keypress';
    if (event.key === 'Tab' && !event.ctrlKey && !event.altKey && !event.metaKey) {
        return false;
    }
    if (event.type === 'keydown' && (event.isComposing || event.keyCode === 229)) {
        return false;
    }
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

// What an input method commits (a phone's keyboard that composes words, a desktop's for
// accents or other scripts) reaches the program once, at once, and so in the order typed
// whatever comes right after it. The terminal's own handling reads the committed text back
// from its textbox a task later, by which time a blank or a full stop typed after the word
// has gone ahead of it and is in the textbox too; so the composition events are taken here,
// before the terminal sees them, and so is text that comes as an input event alone.
let composing = false;
term.element.addEventListener('compositionstart', (event) => {
    composing = true;
    event.stopPropagation();
}, true);
term.element.addEventListener('compositionupdate', (event) => event.stopPropagation(), true);
term.element.addEventListener('compositionend', (event) => {
    composing = false;
    event.stopPropagation();
    if (event.data) {
        take(event.data);
    }
}, true);
const inputBytes = {
    deleteContentBackward: '\x7f',
    insertLineBreak: '\r',
    insertParagraph: '\r'
};
term.element.addEventListener('input', (event) => {
    if (event.isComposing || composing || keyPressed) {
        return;
    }
    const data = event.inputType === 'insertText' ? event.data : inputBytes[event.inputType];
    if (data) {
        event.stopPropagation();
        take(data);
    }
}, true);

// The wheel reads a report back by as many lines as it turned, a page (24 lines) at a time
// where it turned that far.
let wheelLines = 0;
term.attachCustomWheelEventHandler((event) => {
    event.preventDefault();
    const cell = term.element.querySelector('.xterm-screen').getBoundingClientRect().height / 25;
    const per = {0: 1 / cell, 1: 1, 2: 24}[event.deltaMode] ?? 1 / cell;
    wheelLines += event.deltaY * per;
    const lines = Math.trunc(wheelLines);
    wheelLines -= lines;
    const count = Math.abs(lines);
    const down = lines > 0;
    const keys = (down ? '\x1b[6~' : '\x1b[5~').repeat(Math.floor(count / 24)) +
        (down ? '\x1b[B' : '\x1b[A').repeat(count % 24);
    if (keys !== '') {
        take(keys);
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

// A click or tap anywhere but on a link or a key gives the terminal the focus (unless it
// selected some of the page's words, to copy them), and so does coming back to the tab or the
// window. Tab takes the focus out to the page; a character typed there goes to the program,
// and the focus with it (a blank on a link or a button is that control's own).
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
document.addEventListener('keydown', (event) => {
    if (event.defaultPrevented || event.target === term.textarea || event.ctrlKey ||
        event.metaKey || event.altKey || event.isComposing || event.key.length !== 1) {
        return;
    }
    if (event.key === ' ' && event.target.closest?.('a, button')) {
        return;
    }
    event.preventDefault();
    term.focus();
    take(event.key);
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
    home: '\x1b[H',
    end: '\x1b[F',
    up: '\x1b[A',
    down: '\x1b[B',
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
function showKeys() { keyRow.hidden = !touch.matches; }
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

// A disk file's bytes as the program hands them over, a view of its memory for the moment of the
// call: each piece is copied into one of a few buffers kept for the file, and every 16 pieces
// become a Blob (which copies them), so that the buffers are used again. A long report then
// costs the page one fresh copy of its bytes, not two (a new buffer a piece, then the Blob
// made of them all at the end): the 77 MB of the longest schedule are offered about a tenth
// sooner, the Blob of Blobs at the end taking a few milliseconds. The program's pieces are all
// of one size but the last; a piece of another size ends the group of pieces before it.
class FileParts {
    constructor(name) {
        this.name = name;
        this.blobs = [];
        this.buffers = [];
        this.filled = 0;
    }

    add(bytes) {
        if (this.filled > 0 && bytes.length !== this.buffers[0].length) {
            this.flush();
        }
        if (this.buffers.length === 0 || bytes.length !== this.buffers[0].length) {
            this.buffers = [];
        }
        this.buffers[this.filled] ??= new Uint8Array(bytes.length);
        this.buffers[this.filled].set(bytes);
        this.filled += 1;
        if (this.filled === 16) {
            this.flush();
        }
    }

    // The pieces still in the buffers, made a Blob.
    flush() {
        if (this.filled > 0) {
            this.blobs.push(new Blob(this.buffers.slice(0, this.filled).map((b) => b.buffer)));
            this.filled = 0;
        }
    }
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
    // The words the edition's screens draw in block letters, in reading order (each edition's
    // web main says them).
    blockWords: [],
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
            showAnswer();
            showForPrinting();
            pan();
        });
        if (input.length > 0) {
            return Promise.resolve();
        }
        return new Promise((resolve) => {
            wake = resolve;
        });
    },
    // A report is read back: its first lines (code page 437, one a line) hold the column names
    // over its first figures, said for every page of figures from then on, though the header
    // scrolled past before the screen showed it.
    reportStart(bytes) {
        const lines = Array.from(bytes, (b) => (b < 0x80 ? String.fromCharCode(b) : ' '))
            .join('')
            .split('\n')
            .map(plain)
            .filter((text) => text !== '');
        const figures = lines.findIndex(isFigures);
        if (figures > 0 && isColumnNames(lines[figures - 1], lines[figures])) {
            columnNames = lines[figures - 1];
        }
    },
    print(bytes) { printReport(printedText(bytes)); },
    // One disk file at a time, as the program has one report open at a time.
    fileBegin(name) { file = new FileParts(name); },
    filePart(bytes) { file?.add(bytes); },
    fileEnd(complete) {
        if (file && complete) {
            file.flush();
            downloadFile(file.name, file.blobs);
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
// to keep this edition's program, then the other edition's, which has not been loaded yet
// (about 100 kB more as the network sends it), so that either edition opens offline.
function offline() {
    if (!('serviceWorker' in navigator)) {
        return;
    }
    const programs = edition === 'screen' ? ['korvascr', 'korva'] : ['korva', 'korvascr'];
    navigator.serviceWorker.register('korva-sw.js')
        .then(() => navigator.serviceWorker.ready)
        .then((registration) => {
            for (const program of programs) {
                registration.active?.postMessage({keep: [program + '.js', program + '.wasm']});
            }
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
