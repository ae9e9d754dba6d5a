// The least a page with xterm.js does: an 80 by 25 terminal showing one line.
'use strict';
const term = new Terminal({cols: 80, rows: 25, fontSize: 16, lineHeight: 1});
term.open(document.getElementById('terminal'));
term.write('Korva', () => {
    window.bareDrawn = true;
});
