// The page around Korva's WebAssembly: an 80 by 25 xterm.js terminal, the keys typed on it
// queued for the program's blocking reads, and the browser's devices for the reports (a print
// frame for "prn:", a download for a disk file). The edition comes from the address:
// ?edition=screen starts the screen edition, anything else the plain edition.
'use strict';

(function() {
const params = new URLSearchParams(window.location.search);
const edition = params.get('edition') === 'screen' ? 'screen' : 'plain';
const program = edition === 'screen' ? 'korvascr' : 'korva';
document.getElementById('edition-' + edition).setAttribute('aria-current', 'page');

// The PC's sixteen colours, in the order of the ANSI colours the renderer sends.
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
const term = new Terminal({
    cols: 80,
    rows: 25,
    scrollback: 0,
    screenReaderMode: true,
    theme,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Consolas, monospace',
    fontSize: 16,
    lineHeight: 1,
    customGlyphs: true,
    minimumContrastRatio: 1,
});
term.open(document.getElementById('terminal'));

// The largest whole font size at which the 80 by 25 cells fit the space the page leaves:
// the drawn screen is measured at the present size, and text scales with the font size.
function fit() {
    const room = document.querySelector('main');
    const drawn = term.element.querySelector('.xterm-screen')?.getBoundingClientRect();
    const size = term.options.fontSize;
    if (!drawn || drawn.width === 0 || drawn.height === 0) {
        return;
    }
    const scale = Math.min(room.clientWidth / drawn.width, room.clientHeight / drawn.height);
    const next = Math.max(6, Math.floor(size * scale));
    if (next !== size) {
        term.options.fontSize = next;
    }
}
window.addEventListener('resize', fit);
fit();

const encoder = new TextEncoder();
let input = new Uint8Array(0);
let wake = null;
let file = null;

term.onData((data) => {
    if (page.ended) {
        if (data === '\r') {
            window.location.reload();
        }
        return;
    }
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
});

function setStatus(text) { document.getElementById('status').textContent = text; }

// Laid out as preformatted text in a frame of its own, so the browser prints the report
// alone; one frame and one print dialog per report.
function printReport(text) {
    const old = document.getElementById('print-frame');
    if (old) {
        old.remove();
    }
    const frame = document.createElement('iframe');
    frame.id = 'print-frame';
    frame.title = 'Korva report for printing';
    document.body.appendChild(frame);
    const doc = frame.contentWindow.document;
    doc.open();
    doc.write(
        '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Korva report</title>' +
        '<style>pre{font-family:monospace;font-size:10pt;margin:0}</style></head>' +
        '<body><pre></pre></body></html>');
    doc.close();
    doc.querySelector('pre').textContent = text;
    frame.contentWindow.focus();
    frame.contentWindow.print();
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
    ready: false,
    ended: false,
    write(bytes) { term.write(bytes); },
    takeInput(heap, buffer, capacity) {
        const n = Math.min(capacity, input.length);
        heap.set(input.subarray(0, n), buffer);
        input = input.slice(n);
        return n;
    },
    waitInput() {
        if (!page.ready) {
            page.ready = true;
            setStatus('');
        }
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
    },
};
window.korvaPage = page;

window.Module = {
    korvaPage: page,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onAbort: (what) => setStatus('Korva could not run here: ' + what),
};
setStatus('Loading…');
const script = document.createElement('script');
script.src = program + '.js';
script.onerror = () => setStatus('Korva could not be loaded.');
document.body.appendChild(script);
term.focus();
})();
