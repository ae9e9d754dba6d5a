// The page as a person without a mouse, with a phone's keyboard or with a screen reader meets
// it: Tab leaves the screen and a click or a key brings the focus back, with nothing typed
// into the program; what an input method commits reaches the program once and in order; the
// text view reads titles and panels as words, says a schedule page's column names and, at a
// new question, only what changed; a big wheel turn reads a report back in proportion; the
// screen prints dark on white and whole.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {browserFor, describe, eachEngine, menuPrompt, patience, shows, waitFor, WebSession} from './browser.mjs';

async function expectShown(web, text) {
    const shown = await waitFor(() => web.screen(), shows(text));
    assert.ok(shown, `never showed ${JSON.stringify(text)}\n${describe(await web.screen())}`);
    return shown;
}

const textView = (web) => web.page.evaluate(
    () => Array.from(document.getElementById('screen-text').children, (p) => p.textContent));

// The text view once it is the screen that asks `question`.
async function viewAt(web, question) {
    const lines = await waitFor(() => textView(web), (l) => l.at(-1) === question);
    assert.ok(lines, `not read as asking ${question}: ${JSON.stringify(await textView(web))}`);
    return lines;
}

// The middle of the screen, in the page's coordinates, and the height of a row.
const screenCentre = (web) => web.page.evaluate(() => {
    const box = document.querySelector('.xterm-screen').getBoundingClientRect();
    return {x: box.left + box.width / 2, y: box.top + box.height / 2, cell: box.height / 25};
});

const focusedOnScreen = (web) =>
    web.page.evaluate(() => document.activeElement === window.korvaPage.term.textarea);

// The program's status row while a report is read back: "Lines 1-24 of 379".
async function readBackLines(web, ready) {
    const shown = await waitFor(() => web.screen(), (s) => {
        const match = s.rows.map((r) => /Lines (\d+)-(\d+) of (\d+)/.exec(r)).find(Boolean);
        return match && ready(match.slice(1).map(Number));
    });
    assert.ok(shown, describe(await web.screen()));
    return shown.rows.map((r) => /Lines (\d+)-(\d+) of (\d+)/.exec(r))
        .find(Boolean)
        .slice(1)
        .map(Number);
}

// A 30-year loan of the plain edition, its whole schedule on the monitor, at its pause.
async function longReport(web) {
    await web.type('\r1\rAnn Roe\r100000\r.065\r30\rn\r\ry\r');
    await expectShown(web, 'PRESS RETURN TO CONTINUE');
}

eachEngine((shared) => {
    test(
        'Tab and Shift-Tab leave the screen untouched; a click or a key brings the focus back',
        async (t) => {
            // How the focus leaves, and how it comes back. Shift-Tab goes to the link bar (or
            // in WebKit, whose Tab skips links, to the page); Tab goes past the end of the page, to
            // the browser's own controls, which a headless browser has not, so there it may stay:
            // either way it types nothing.
            let cases = [['Shift+Tab', 'click'], ['Shift+Tab', 'key'], ['Tab', 'click']];
            if (shared.engine.name === 'webkit') {
                t.diagnostic(
                    'Shift-Tab is left out: WebKit\'s WebDriver sends it as a key of ' +
                    'its own, "Unidentified"; its Tab goes round to the link bar');
                cases = [['Tab', 'click'], ['Tab', 'key']];
            }
            const web = await WebSession.start(shared.browser, shared.site.url, 'plain');
            try {
                await web.press('Enter');
                const menu = await expectShown(web, menuPrompt);
                const row = menu.rows.findIndex((r) => r.includes(menuPrompt));
                for (const [out, back] of cases) {
                    const what = `${out}, back by ${back}`;
                    const keys = out.split('+');
                    for (const key of keys) {
                        await web.page.keyboard.down(key);
                    }
                    for (const key of keys.reverse()) {
                        await web.page.keyboard.up(key);
                    }
                    if (out === 'Shift+Tab' || shared.engine.name === 'webkit') {
                        assert.equal(
                            await focusedOnScreen(web), false, `${what}: still on the screen`);
                    }
                    if (back === 'click') {
                        const centre = await screenCentre(web);
                        await web.page.mouse.click(centre.x, centre.y);
                    }
                    await web.type('9');
                    // The 9 stands right after the question: no tab, no blank before it.
                    const typed =
                        await waitFor(() => web.screen(), (s) => s.rows[row].endsWith('9'));
                    assert.ok(typed, `${what}: ${describe(await web.screen())}`);
                    assert.equal(
                        typed.rows[row], menu.rows[row].padEnd(menu.cursor.column) + '9', what);
                    assert.ok(await focusedOnScreen(web), `${what}: the focus is not back`);
                    for (let other = 0; other < 25; other += 1) {
                        if (other !== row) {
                            assert.equal(
                                typed.rows[other], menu.rows[other], `${what}: row ${other}`);
                        }
                    }
                    await web.press('Backspace');
                    await waitFor(() => web.screen(), (s) => s.rows[row] === menu.rows[row]);
                }
                assert.deepEqual(web.errors, []);
            } finally {
                await web.close();
            }
        });

    test(
        'words of the page selected with the mouse stay selected, the focus where it was',
        async () => {
            const web = await WebSession.start(shared.browser, shared.site.url, 'plain');
            try {
                const words = await web.page.evaluate(() => {
                    const box = document.querySelector('#intro p').getBoundingClientRect();
                    return {
                        x: box.left + 2,
                        y: box.top + box.height / 2,
                        to: box.left + box.width / 2
                    };
                });
                await web.page.mouse.move(words.x, words.y);
                await web.page.mouse.down();
                await web.page.mouse.move(words.to, words.y, {steps: 5});
                await web.page.mouse.up();
                const after = await web.page.evaluate(
                    () => ({
                        selected: document.getSelection().toString(),
                        screen: document.activeElement === window.korvaPage.term.textarea,
                    }));
                assert.ok(after.selected.trim().length > 5, JSON.stringify(after));
                assert.equal(after.screen, false, 'the screen took the focus and the selection');
            } finally {
                await web.close();
            }
        });

    // Chromium is given the input method's calls over the DevTools protocol (a composition
    // set, then its text inserted); the other engines get the composition's events and the
    // keys that follow it as a person's.
    test(
        'what an input method commits reaches the program once and before what follows it',
        async () => {
            const web = await WebSession.start(shared.browser, shared.site.url, 'plain');
            const cdp = shared.engine.cannot.devtools ? null : await web.page.createCDPSession();
            const compose = async (word) => {
                if (cdp) {
                    await cdp.send(
                        'Input.imeSetComposition',
                        {text: word, selectionStart: word.length, selectionEnd: word.length});
                    await cdp.send('Input.insertText', {text: word});
                    return;
                }
                await web.page.evaluate((text) => {
                    const area = window.korvaPage.term.textarea;
                    const fire = (type) => area.dispatchEvent(
                        new CompositionEvent(type, {data: text, bubbles: true, composed: true}));
                    fire('compositionstart');
                    fire('compositionupdate');
                    area.value += text;
                    fire('compositionend');
                }, word);
            };
            try {
                await web.type('\r3\r');
                await expectShown(web, 'Who is this Report Prepared for?');
                // Each word followed at once by a blank, a full stop or a digit, twice over,
                // and the last by Enter.
                let expected = '';
                for (const next of [' ', '.', '5', ' ', '.', '5']) {
                    await compose('Jo');
                    await web.page.keyboard.type(next);
                    expected += 'Jo' + next;
                }
                await compose('Roe');
                await web.press('Enter');
                expected += 'Roe';
                const shown = await expectShown(web, 'Enter Loan Amount:');
                const answer = shown.rows.find((r) => r.includes('Prepared for?'));
                assert.equal(
                    answer.slice(answer.indexOf('?') + 1).trim(), expected, describe(shown));
                assert.deepEqual(web.errors, []);
            } finally {
                await cdp?.detach();
                await web.close();
            }
        });

    test('the text view reads titles, panels, menus and schedule pages in words', async () => {
        // What is typed, the question the text view then ends with, and lines it must read in
        // this order (each a whole line of the view).
        const cases = [
            [
                'plain', '', 'Press ENTER to start',
                [
                    'LOANS', 'monthly and weekly', 'MORTGAGES', 'NOTES', 'KORVA', 'Loan Calculator',
                    'Mortgages * Loans'
                ]
            ],
            ['screen', '', 'Press ENTER to start', ['KORVA', 'LOAN CALCULATOR', 'Screen Edition']],
            [
                'screen', '\r', menuPrompt,
                ['KORVA Loan Calculator', 'MAIN MENU', '6 Leave the Program']
            ],
        ];
        for (const [edition, keys, question, lines] of cases) {
            const web = await WebSession.start(shared.browser, shared.site.url, edition);
            try {
                await web.type(keys);
                const view = await viewAt(web, question);
                const at = lines.map((line) => view.indexOf(line));
                assert.ok(
                    at.every((i, k) => i >= 0 && (k === 0 || i > at[k - 1])),
                    `${edition} ${JSON.stringify(lines)} in ${JSON.stringify(view)}`);
            } finally {
                await web.close();
            }
        }
    });

    test(
        'at a new question only what changed is read, and the textbox holds the answer',
        async () => {
            const web = await WebSession.start(shared.browser, shared.site.url, 'plain');
            try {
                await web.type('\r3\r');
                const asked = await viewAt(web, 'Who is this Report Prepared for?');
                await web.type('Jane Do');
                await expectShown(web, 'Jane Do');
                const value = await waitFor(
                    () => web.page.evaluate(() => window.korvaPage.term.textarea.value),
                    (v) => v === 'Jane Do');
                assert.equal(value, 'Jane Do', 'the textbox\'s value');
                await web.type('e\r');
                const next = await viewAt(web, 'Enter Loan Amount:');
                assert.ok(next.some((line) => line.endsWith('Jane Doe')), JSON.stringify(next));
                for (const line of asked.slice(0, -1)) {
                    assert.ok(!next.includes(line), `${line} read again: ${JSON.stringify(next)}`);
                }
            } finally {
                await web.close();
            }
        });

    test(
        'a schedule page read back says its column names; a wheel turn pages in proportion',
        async (t) => {
            const web = await WebSession.start(shared.browser, shared.site.url, 'screen');
            try {
                await web.type('\r1\rAnn\r.065\r30\rL\r100000\rn\rM\ry\r2025\r3\r');
                await expectShown(web, 'PRESS RETURN TO CONTINUE');
                // The header scrolled past before the screen showed it: the first page read
                // back, from the middle, still names its columns, and so does a later one.
                const names = 'Mo. No. Interest Principal Balance';
                const pageAt = async (status) => {
                    const page = await waitFor(
                        () => textView(web), (l) => status.test(l.at(-1) ?? ''));
                    assert.ok(page, JSON.stringify(await textView(web)));
                    assert.equal(page[0], names, JSON.stringify(page));
                    assert.match(page[1], /^\d+ \w+ [\d.]+ [\d.]+ [\d.]+$/);
                };
                await web.press('PageUp');
                await pageAt(/^Lines \d+-\d+ of \d+\./);
                await web.press('Home');
                const [, , total] = await readBackLines(web, ([first]) => first === 1);
                await web.press('PageDown');
                await pageAt(/^Lines 25-48 /);

                await web.press('End');
                const last = total - 23;
                await readBackLines(web, ([first]) => first === last);
                if (!web.page.mouse.wheel) {
                    t.diagnostic('the wheel is left out: WebKit\'s WebDriver turns no wheel here');
                    return;
                }
                const box = await screenCentre(web);
                await web.page.mouse.move(box.x, box.y);
                await web.page.mouse.wheel({deltaY: -40 * box.cell});
                const [first] = await readBackLines(web, ([f]) => f < last);
                assert.ok(Math.abs(first - (last - 40)) <= 1, `40 rows up from ${last}: ${first}`);
            } finally {
                await web.close();
            }
        });

    test('the screen prints dark on white, whole, in the page\'s monospace', async (t) => {
        const web = await WebSession.start(shared.browser, shared.site.url, 'plain');
        try {
            await longReport(web);
            try {
                await web.page.emulateMediaType('print');
            } catch (failure) {
                t.skip(`no print media to emulate: ${failure.message}`);
                return;
            }
            // The print view takes the screen a frame after the terminal draws it (and at once
            // on the browser's beforeprint, which emulating print media does not send).
            await waitFor(
                () => web.page.evaluate(() => document.getElementById('print-view').textContent),
                (text) => text.includes('PRESS RETURN TO CONTINUE'));
            const printed = await web.page.evaluate(() => {
                const view = document.getElementById('print-view');
                const style = getComputedStyle(view);
                const box = view.getBoundingClientRect();
                return {
                    text: view.textContent,
                    colour: style.color,
                    background: getComputedStyle(document.body).backgroundColor,
                    font: style.fontFamily,
                    shown: view.checkVisibility(),
                    terminal: document.getElementById('terminal').checkVisibility(),
                    left: box.left,
                    whole: view.scrollWidth <= view.clientWidth + 1 &&
                        box.right <= document.documentElement.clientWidth,
                };
            });
            assert.ok(printed.shown && !printed.terminal, JSON.stringify(printed));
            assert.equal(printed.colour, 'rgb(0, 0, 0)');
            assert.equal(printed.background, 'rgb(255, 255, 255)');
            assert.match(printed.font, /monospace/);
            assert.ok(printed.left >= 0 && printed.whole, JSON.stringify(printed));
            assert.match(printed.text, /PRESS RETURN TO CONTINUE/);
            assert.match(printed.text, /^\s*3\d\d\s/m);
        } finally {
            await web.close();
        }
    });
});

// Where the cursor's cell and the question's first cell stand against the room the screen is
// shown in, and what of the page around it shows.
function inView() {
    const term = window.korvaPage.term;
    const buffer = term.buffer.active;
    const screen = document.querySelector('.xterm-screen').getBoundingClientRect();
    const room = document.getElementById('room').getBoundingClientRect();
    const cell = {width: screen.width / 80, height: screen.height / 25};
    const row = buffer.getLine(buffer.cursorY).translateToString(false);
    const start = row.replace(/[\u2500-\u25ff]/g, ' ').search(/\S/);
    const top = screen.top + buffer.cursorY * cell.height;
    const within = (x) => x >= room.left - 0.5 && x + cell.width <= room.right + 0.5;
    return {
        row: top >= room.top - 0.5 && top + cell.height <= room.bottom + 0.5,
        cursor: within(screen.left + buffer.cursorX * cell.width),
        question: within(screen.left + start * cell.width),
        intro: document.getElementById('intro').checkVisibility(),
        fontPx: term.options.fontSize,
    };
}

eachEngine((shared) => {
    test(
        'on a phone: the key row reads a report back, and the question stays in view on its side',
        async (t) => {
            if (shared.engine.cannot.touch) {
                t.skip(shared.engine.cannot.touch);
                return;
            }
            const upright =
                {width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3};
            const phone = await browserFor(shared, 'touch', t);
            let web;
            try {
                web = await WebSession.start(
                    phone.browser, shared.site.url, 'plain',
                    {prepare: (page) => page.setViewport(upright)});
                // On its side with the keyboard up: a few rows' height.
                await web.type('\r3\r');
                await expectShown(web, 'Who is this Report Prepared for?');
                await web.page.setViewport({...upright, width: 844, height: 180});
                await web.type('Ann');
                const seen = await waitFor(
                    () => web.page.evaluate(inView),
                    (v) => v.row && v.cursor && v.question && !v.intro);
                assert.ok(seen, JSON.stringify(await web.page.evaluate(inView)));
                assert.ok(seen.fontPx >= 11, `${seen.fontPx} px text`);
                await web.page.setViewport(upright);
                await web.press('C-c');
                await web.page.waitForFunction(() => window.korvaPage.ended, {timeout: patience});
                await web.page.reload();
                await web.page.waitForFunction(() => window.korvaPage?.ready, {timeout: patience});

                await longReport(web);
                // Each key tapped at the pause, and the first line it shows.
                let end = 0;
                const keys = [
                    ['home', () => 1],
                    ['page-down', () => 25],
                    ['down', () => 26],
                    ['up', () => 25],
                    ['end', () => end],
                    ['page-up', () => end - 24],
                ];
                for (const [name, first] of keys) {
                    const button = await web.page.$(`#keys button[data-key="${name}"]`);
                    assert.ok(button, `no ${name} key`);
                    await button.tap();
                    const lines = await readBackLines(web, ([f, , all]) => {
                        end = all - 23;
                        return f === first();
                    });
                    assert.equal(lines[0], first(), name);
                    assert.ok(await focusedOnScreen(web), `${name}: the tap took the focus`);
                }
                assert.deepEqual(web.errors, []);
            } finally {
                await web?.close();
                await phone.close();
            }
        });
});
