// What the page itself promises beyond the dialogue: it keeps to its content policy, which is
// in force; the screen's text is in the page (the DOM renderer) and in the text view for screen
// readers, and the date in a report is the browser's local date.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {describe, eachEngine, menuPrompt, shows, typeBoth, waitFor, WebSession} from './browser.mjs';

eachEngine((shared) => {
    test(
        'each edition loads with nothing refused by its content policy, which is in force',
        async () => {
            for (const edition of ['plain', 'screen']) {
                const web = await WebSession.start(shared.browser, shared.site.url, edition);
                try {
                    assert.ok(await waitFor(() => web.screen(), shows('Press ENTER to start')));
                    assert.deepEqual(await web.violations(), [], `${edition} edition`);
                    assert.deepEqual(web.errors, [], `${edition} edition`);
                } finally {
                    await web.close();
                }
            }
            // An inline script, code made from a string and a request to another site, from the
            // page: each refused, and reported.
            const web = await WebSession.start(shared.browser, shared.site.url, 'plain');
            try {
                const elsewhere = shared.site.url.replace('127.0.0.1', 'localhost');
                const outcome = await web.page.evaluate(async (address) => {
                    window.korvaInline = false;
                    window.korvaFromString = false;
                    const script = document.createElement('script');
                    script.textContent = 'window.korvaInline = true;';
                    document.head.append(script);
                    setTimeout('window.korvaFromString = true;', 0);
                    // A timer set after it runs after it.
                    await new Promise((resolve) => setTimeout(resolve, 0));
                    const fetched = await fetch(address).then(() => true, () => false);
                    return {
                        inline: window.korvaInline,
                        fromString: window.korvaFromString,
                        fetched
                    };
                }, elsewhere);
                assert.deepEqual(outcome, {inline: false, fromString: false, fetched: false});
                const expected = [
                    /^script-src(-elem)? refused inline/, /^script-src refused eval/,
                    /^connect-src refused http:\/\/localhost:/
                ];
                const reported = await waitFor(
                    () => web.violations(),
                    (list) => expected.every((pattern) => list.some((text) => pattern.test(text))));
                assert.ok(reported, `not all reported:\n${(await web.violations()).join('\n')}`);
            } finally {
                await web.close();
            }
        });

    test('the main menu\'s text is in the page and in its text view', async () => {
        const web = await WebSession.start(shared.browser, shared.site.url, 'plain');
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
            shared.browser, shared.site.url, 'plain',
            {prepare: (page) => page.evaluateOnNewDocument(pretendDate)});
        try {
            await typeBoth([web], '\r3\rJane Roe\r1000\r.12\r30\rn\r');
            const report = await waitFor(() => web.screen(), shows('PRESS RETURN TO CONTINUE'));
            assert.ok(report, describe(await web.screen()));
            assert.ok(
                report.rows.some(
                    (row) => row.includes('Date: 11-05-89      Prepared For: Jane Roe')),
                describe(report));
        } finally {
            await web.close();
        }
    });
});
