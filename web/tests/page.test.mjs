// What the page itself promises beyond the dialogue: the screen's text is in the page (the DOM
// renderer) and in the text view for screen readers, the page says what Korva is before
// anything has loaded, and the date in a report is the browser's local date.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {describe, menuPrompt, shows, siteAndBrowser, typeBoth, waitFor, WebSession} from './browser.mjs';

const shared = siteAndBrowser();

test('the main menu\'s text is in the page and in its text view', async () => {
    const web = await WebSession.start(shared.chromium.browser, shared.site.url, 'plain');
    try {
        await web.press('Enter');
        assert.ok(await waitFor(() => web.screen(), shows(menuPrompt)));
        const texts = await waitFor(
            () => web.page.evaluate(
                () => ['.xterm-rows', '#screen-text'].map(
                    (selector) => document.querySelector(selector)?.textContent ?? '')),
            (found) => found.every((text) => text.includes('KORVA -- MAIN MENU')));
        assert.ok(texts, 'the menu is not in the page\'s text');
        assert.deepEqual(web.errors, []);
    } finally {
        await web.close();
    }
});

// The browser says it is 5 November 1989, a Sunday afternoon, whatever the machine's clock.
function pretendDate() {
    const Real = Date;
    const fixed = new Real(1989, 10, 5, 15, 30).getTime();
    globalThis.Date = class extends Real {
        constructor(...args) { super(...(args.length ? args : [fixed])); }
        static now() { return fixed; }
    };
}

test('a report is dated with the browser\'s local date', async () => {
    const web = await WebSession.start(
        shared.chromium.browser, shared.site.url, 'plain',
        {prepare: (page) => page.evaluateOnNewDocument(pretendDate)});
    try {
        await typeBoth([web], '\r3\rJane Roe\r1000\r.12\r30\rn\r');
        const report = await waitFor(() => web.screen(), shows('PRESS RETURN TO CONTINUE'));
        assert.ok(report, describe(await web.screen()));
        assert.ok(
            report.rows.some((row) => row.includes('Date: 11-05-89      Prepared For: Jane Roe')),
            describe(report));
    } finally {
        await web.close();
    }
});
