// The read-back at a report's pause in the page, in both editions: a 30-year schedule paged back
// to its first line with PgUp and forward with PgDn, Home and End, moved a line with the mouse
// wheel (the page's terminal keeps no scrollback, so xterm.js turns the wheel into Up and Down),
// every row read off the page and held against the figures the report prints; Escape gives the
// pause its screen back as it was, and Enter goes on with the dialogue.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {describe, sameScreen, shows, siteAndBrowser, typeBoth, waitFor, WebSession} from './browser.mjs';

const shared = siteAndBrowser();

const statusRow = 24;
const pageRows = 24;

// 100000 at .12 for 30 years, monthly: rows worked out on their own from the loan arithmetic
// (the payment and each period's interest and principal as 32-bit floats, the balance a double).
const knownRows = new Map([
    [1, ['1000.00', '28.61', '99971.39']],
    [2, ['999.71', '28.90', '99942.49']],
    [12, ['996.69', '31.92', '99637.12']],
    [181, ['857.06', '171.56', '85534.17']],
    [348, ['124.81', '903.80', '11577.21']],
    [360, ['10.19', '1018.43', '0.11']],
]);

// The pause's row after a report longer than the screen: its text, and at the row's right end
// the line that tells how to read the report back.
const hint = 'PgUp or b reads the report back';
const withHint = (pause) => pause + ' '.repeat(80 - hint.length - pause.length) + hint;

const editions = [
    {
        edition: 'plain',
        keys: '\r1\rJo Smith\r100000\r.12\r30\rn\rn\ry\r',
        pause: withHint('        PRESS RETURN TO CONTINUE'),
        next: 'Do You Want A Period Summary Schedule?',
    },
    {
        edition: 'screen',
        keys: '\r1\rJo Smith\r12\r30\rL\r100000\rN\rM\rY\r2020\r1\r',
        pause: withHint('                     PRESS RETURN TO CONTINUE'),
        next: 'Do You Want A Period Summary Schedule?',
    },
];

// "Lines 1-24 of 384. PgUp PgDn Home End to read, Enter to go on" as its three numbers.
function statusOf(row) {
    const found = /^Lines (\d+)-(\d+) of (\d+)\. PgUp PgDn Home End to read, Enter to go on$/
        .exec(row ?? '');
    return found ? {first: +found[1], last: +found[2], total: +found[3]} : null;
}

// A schedule row: its number, then (after a month's name in a dated schedule) interest,
// principal and balance.
function scheduleRow(line) {
    const words = line.trim().split(/\s+/);
    const figures = words.slice(-3);
    if (!/^\d+$/.test(words[0]) || words.length < 4 || words.length > 5 ||
        !figures.every((w) => /^\d+\.\d\d$/.test(w))) {
        return null;
    }
    return {number: +words[0], figures};
}

// Each move waited for by its status line; every line read kept by its number, so that a line
// read twice must read the same.
class ReadBack {
    constructor(web) {
        this.web = web;
        this.lines = new Map();
        this.status = null;
    }

    async move(act, first) {
        await act();
        const shown = await waitFor(() => this.web.screen(), (s) => {
            const status = statusOf(s.rows[statusRow]);
            return status && (first === undefined || status.first === first);
        });
        assert.ok(shown, `no page from line ${first}\n` + describe(await this.web.screen()));
        this.status = statusOf(shown.rows[statusRow]);
        const {first: top, last, total} = this.status;
        assert.equal(last - top + 1, Math.min(pageRows, total));
        for (let line = top; line <= last; line += 1) {
            const text = shown.rows[line - top];
            if (this.lines.has(line)) {
                assert.equal(text, this.lines.get(line), `line ${line} read differently`);
            }
            this.lines.set(line, text);
        }
    }

    key(name, first) { return this.move(() => this.web.press(name), first); }
    wheel(deltaY, first) { return this.move(() => this.web.page.mouse.wheel({deltaY}), first); }
}

for (const {edition, keys, pause, next} of editions) {
    test(`${edition} edition: a 30-year schedule read back at its pause`, async () => {
        const web = await WebSession.start(shared.chromium.browser, shared.site.url, edition);
        try {
            await typeBoth([web], keys);
            const atPause = await waitFor(
                () => web.screen(), (s) => s.rows[statusRow] === pause);
            assert.ok(atPause, describe(await web.screen()));

            const r = new ReadBack(web);
            await r.key('PageUp');
            const total = r.status.total;
            assert.ok(total > 360, `${total} lines`);
            while (r.status.first > 1) {
                await r.key('PageUp', Math.max(1, r.status.first - pageRows));
            }
            while (r.status.last < total) {
                await r.key('PageDown', Math.min(r.status.first + pageRows, total - pageRows + 1));
            }
            await r.key('Home', 1);
            // The wheel over the terminal: down moves the page on, up brings it back.
            const box = await web.page.$eval('.xterm-screen', (element) => {
                const rect = element.getBoundingClientRect();
                return {x: rect.x + rect.width / 2, y: rect.y + rect.height / 2};
            });
            await web.page.mouse.move(box.x, box.y);
            await r.wheel(100);
            assert.ok(r.status.first > 1, 'the wheel did not move the page');
            await r.wheel(-100, 1);
            await r.key('End', total - pageRows + 1);
            assert.equal(r.lines.size, total);

            // Every row of the schedule once and in order, the known rows with their figures,
            // and each row the pause showed as the pause showed it.
            const rows = new Map();
            for (const [line, text] of [...r.lines].sort((a, b) => a[0] - b[0])) {
                const row = scheduleRow(text);
                if (row) {
                    assert.equal(row.number, rows.size + 1, `line ${line}: ${text}`);
                    rows.set(row.number, text);
                }
            }
            assert.equal(rows.size, 360);
            for (const [number, figures] of knownRows) {
                assert.deepEqual(scheduleRow(rows.get(number)).figures, figures, rows.get(number));
            }
            const onPause = atPause.rows.filter((text) => scheduleRow(text));
            assert.ok(onPause.length >= 12, describe(atPause));
            for (const text of onPause) {
                assert.equal(rows.get(scheduleRow(text).number), text);
            }

            // Escape is no paging key: the pause's screen as it was, colours and cursor too.
            await web.press('Escape');
            assert.ok(await waitFor(() => web.screen(), (s) => sameScreen(s, atPause)),
                      describe(await web.screen()));
            await web.press('Enter');
            assert.ok(await waitFor(() => web.screen(), shows(next)), describe(await web.screen()));
            assert.deepEqual(web.errors, []);
        } finally {
            await web.close();
        }
    });
}
