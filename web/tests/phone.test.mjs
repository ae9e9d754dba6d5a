// The screen fits the window after every resize and every new device pixel ratio, at the largest
// whole font size that fits; on a phone (390 by 844, touch) a row of keys types what a phone's
// keyboard has not, the text stays readable upright (at least 11 CSS px, the screen panned to
// the question and the cursor, a hint that turning the phone shows it all) and the whole screen
// shows on its side.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {
    browserFor, describe, eachEngine, menuPrompt, patience, shows, waitFor, WebSession
} from './browser.mjs';

// Where the screen stands in the window, and how big it would be a font size up.
function layout() {
    const rect = (element) => {
        const box = element.getBoundingClientRect();
        return {left: box.left, top: box.top, right: box.right, bottom: box.bottom};
    };
    const term = window.korvaPage.term;
    const screen = document.querySelector('.xterm-screen');
    const size = term.options.fontSize;
    const shown = rect(screen);
    term.options.fontSize = size + 1;
    const bigger = rect(screen);
    term.options.fontSize = size;
    const buffer = term.buffer.active;
    const row = buffer.getLine(buffer.cursorY).translateToString(false);
    return {
        room: rect(document.getElementById('room')),
        nav: rect(document.querySelector('nav')),
        screen: shown,
        bigger,
        fontPx: parseFloat(getComputedStyle(document.querySelector('.xterm-rows')).fontSize),
        cursor: {row: buffer.cursorY, column: buffer.cursorX},
        questionColumn: row.replace(/[\u2500-\u25ff]/g, ' ').search(/\S/),
        hint: getComputedStyle(document.getElementById('hint')).display !== 'none',
        question: document.getElementById('question').checkVisibility() &&
            document.getElementById('question').textContent,
        keys: !document.getElementById('keys').hidden,
        viewport: {width: window.innerWidth, height: window.innerHeight},
    };
}

const within = (inner, outer) => inner.left >= outer.left - 0.5 && inner.top >= outer.top - 0.5 &&
    inner.right <= outer.right + 0.5 && inner.bottom <= outer.bottom + 0.5;

// The whole screen in the room, below the link bar, and a size up would not fit (waited for:
// the page fits the screen once the browser has laid out the new size).
async function expectWholeScreen(web, what) {
    const settled = (l) => within(l.screen, l.room) && !within(l.bigger, l.room) && !l.hint;
    const seen = await waitFor(() => web.page.evaluate(layout), settled);
    const last = seen ?? await web.page.evaluate(layout);
    assert.ok(within(last.screen, last.room), `${what}: the screen does not fit ${JSON.stringify(last)}`);
    assert.ok(!within(last.bigger, last.room), `${what}: a font size up fits too ${JSON.stringify(last)}`);
    assert.ok(!last.hint, `${what}: the hint to turn the phone is shown`);
    assert.ok(last.screen.top >= last.nav.bottom, `${what}: under the link bar`);
    return last;
}

const cellWidth = (l) => (l.screen.right - l.screen.left) / 80;

// Held upright: readable text, the question and the cursor in view, and the question again in
// words that wrap.
async function expectUpright(web, what, question) {
    const seen = await waitFor(
        () => web.page.evaluate(layout), (l) => l.hint && l.question === question);
    assert.ok(seen, `${what}: no hint to turn the phone, or not the question ${
        JSON.stringify(await web.page.evaluate(layout))}`);
    assert.ok(seen.fontPx >= 11, `${what}: ${seen.fontPx} px text`);
    const cell = cellWidth(seen);
    const start = seen.screen.left + seen.questionColumn * cell;
    const cursor = seen.screen.left + seen.cursor.column * cell;
    assert.ok(start >= seen.room.left - 0.5, `${what}: the question is left of the window`);
    assert.ok(cursor + cell <= seen.room.right + 0.5, `${what}: the cursor is right of the window`);
    assert.ok(
        seen.screen.right - seen.screen.left > seen.room.right - seen.room.left,
        `${what}: 80 columns at this size are wider than the window, and panned`);
    return seen;
}

eachEngine((shared) => {
    test(
        'the screen fits the window after every resize, at the largest size that fits',
        async () => {
            const web = await WebSession.start(shared.browser, shared.site.url, 'plain');
            try {
                for (const [width, height] of [[1024, 768], [1600, 1000], [700, 520], [1280, 1024],
                                               [1920, 600]]) {
                    await web.page.setViewport({width, height});
                    await expectWholeScreen(web, `${width}x${height}`);
                }
            } finally {
                await web.close();
            }
        });

    // A new device pixel ratio with the window's size unchanged (the window taken to another
    // monitor) fires no resize, yet changes what fits: the rows are whole device pixels high.
    // Firefox tells the page of a ratio set at run time as of a monitor's; Chromium's emulated
    // ratio, set alone, fires no event a page can hear, and WebKit's WebDriver sets none.
    test('a new device pixel ratio alone fits the screen again', async (t) => {
        if (shared.engine.name !== 'firefox') {
            t.skip('only Firefox tells the page of a ratio set at run time');
            return;
        }
        const web = await WebSession.start(shared.browser, shared.site.url, 'plain');
        try {
            // At 1600 by 600 the largest size that fits is not the same at these ratios.
            for (const ratio of [1, 1.25, 2.5, 1]) {
                await web.page.setViewport({width: 1600, height: 600, deviceScaleFactor: ratio});
                const now = await waitFor(
                    () => web.page.evaluate(() => window.devicePixelRatio), (r) => r === ratio,
                    10000);
                assert.equal(now, ratio, 'the ratio set');
                await expectWholeScreen(web, `at a ratio of ${ratio}`);
            }
        } finally {
            await web.close();
        }
    });

    test('on a phone: the key row, readable upright, the whole screen on its side', async (t) => {
        const cannot = shared.engine.cannot.touch ?? shared.engine.cannot.narrow;
        if (cannot) {
            t.skip(cannot);
            return;
        }
        const upright =
            {width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3};
        const phone = await browserFor(shared, 'touch', t);
        let web;
        const key = async (name) => {
            const button = await web.page.$(`#keys button[data-key="${name}"]`);
            assert.ok(button, `no ${name} key`);
            await button.tap();
        };
        try {
            web = await WebSession.start(
                phone.browser, shared.site.url, 'plain',
                {prepare: (page) => page.setViewport(upright)});
            assert.ok((await web.page.evaluate(layout)).keys, 'no key row');
            await key('enter');
            assert.ok(await waitFor(() => web.screen(), shows(menuPrompt)), 'Enter key');
            await expectUpright(web, 'at the menu', menuPrompt);
            // A tap on the screen gives it the keyboard.
            await web.page.evaluate(() => document.activeElement.blur());
            const screen = await web.page.$('.xterm-screen');
            await screen.tap();
            assert.ok(await web.page.evaluate(
                () => document.activeElement === window.korvaPage.term.textarea), 'tap');
            await web.type('1');
            await key('enter');
            assert.ok(await waitFor(() => web.screen(), shows('Who is this Report Prepared for?')));
            await web.type('Jo');
            await key('backspace');
            await web.type('e');
            const typed = await waitFor(
                () => web.screen(), (s) => s.rows.some((r) => /Prepared for\?\s+Je$/.test(r)));
            assert.ok(typed, `Backspace key\n${describe(await web.screen())}`);
            await expectUpright(web, 'upright', 'Who is this Report Prepared for?');

            await web.page.setViewport({...upright, width: 844, height: 390});
            await expectWholeScreen(web, 'on its side');
            await web.page.setViewport(upright);
            await expectUpright(web, 'upright again', 'Who is this Report Prepared for?');

            await key('ctrl-c');
            await web.page.waitForFunction(() => window.korvaPage.ended, {timeout: patience});
            assert.deepEqual(web.errors, []);
        } finally {
            await web?.close();
            await phone.close();
        }
    });
});
