// Typing always reaches the program: after a report has been printed (the print dialog takes
// the focus away), after a click on the page around the screen; Ctrl-C with text selected on
// the screen copies it and the session goes on; and leaving the page in the middle of a session
// asks first.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {
    describe, eachEngine, menuPrompt, patience, shows, waitFor, WebSession
} from './browser.mjs';
import {catchPrintCalls} from './printing.mjs';

async function expectShown(web, text) {
    const shown = await waitFor(() => web.screen(), shows(text));
    assert.ok(shown, `never showed ${JSON.stringify(text)}\n${describe(await web.screen())}`);
    return shown;
}

// The screen's cell at a row and column, in the page's coordinates (its centre).
async function cellAt(web, row, column) {
    return web.page.evaluate((r, c) => {
        const box = document.querySelector('.xterm-screen').getBoundingClientRect();
        return {
            x: box.left + (c + 0.5) * box.width / 80,
            y: box.top + (r + 0.5) * box.height / 25
        };
    }, row, column);
}

eachEngine((shared) => {
    test('plain edition: keys reach the program after a print and after a click beside the screen',
         async () => {
             const web = await WebSession.start(
                 shared.browser, shared.site.url, 'plain',
                 {prepare: (page) => page.evaluateOnNewDocument(catchPrintCalls)});
             try {
                 await web.type('\r3\rJosé Roe\r1000\r.12\r30\ry\r');
                 await expectShown(web, 'PRESS RETURN TO CONTINUE');
                 await web.press('Enter');
                 await expectShown(web, 'Would you like to return to the main menu?');
                 const printed = await waitFor(
                     () => web.page.evaluate(() => window.korvaPrinted), (list) => list.length > 0);
                 assert.equal(printed?.length, 1, 'one print');
                 assert.match(printed[0], /Prepared For: José Roe/);

                 // A click in the margin, then one on the link bar beside the links.
                 const room = await web.page.evaluate(() => {
                     const box = document.getElementById('room').getBoundingClientRect();
                     const nav = document.querySelector('nav').getBoundingClientRect();
                     return {x: box.left + 4, y: box.bottom - 4, navX: nav.right - 4, navY: nav.top + 4};
                 });
                 // Keys typed now, after the dialog.
                 await web.type('y\r');
                 await expectShown(web, menuPrompt);
                 await web.page.mouse.click(room.x, room.y);
                 await web.type('3\r');
                 await expectShown(web, 'Who is this Report Prepared for?');
                 await web.page.mouse.click(room.navX, room.navY);
                 await web.type('Ann Roe\r');
                 await expectShown(web, 'Enter Loan Amount:');
                 assert.deepEqual(web.errors, []);
             } finally {
                 await web.close();
             }
         });

    // The page may read the clipboard: a permission of Chromium's browser context, and of the
    // WebKit pages started after it is given (webdriver.mjs); Firefox lets a page read what it
    // copied itself, and knows no such permission.
    test('a selection copied with Ctrl-C, Ctrl-Shift-C or Cmd-C; the session goes on', async () => {
        const context = shared.browser.defaultBrowserContext();
        if (shared.engine.name !== 'firefox') {
            await context.overridePermissions(
                new URL(shared.site.url).origin,
                ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
        }
        const web = await WebSession.start(shared.browser, shared.site.url, 'plain');
        try {
            await web.press('Enter');
            const menu = await expectShown(web, menuPrompt);
            const row = menu.rows.findIndex((r) => r.includes('KORVA -- MAIN MENU'));
            const column = menu.rows[row].indexOf('MAIN MENU');
            for (const modifiers of [['Control'], ['Control', 'Shift'], ['Meta']]) {
                await web.page.evaluate(() => navigator.clipboard.writeText(''));
                const from = await cellAt(web, row, column);
                const to = await cellAt(web, row, column + 'MAIN MENU'.length - 1);
                await web.page.mouse.move(from.x - 2, from.y);
                await web.page.mouse.down();
                await web.page.mouse.move(to.x + 2, to.y, {steps: 5});
                await web.page.mouse.up();
                for (const key of modifiers) {
                    await web.page.keyboard.down(key);
                }
                await web.page.keyboard.press('KeyC');
                for (const key of modifiers.reverse()) {
                    await web.page.keyboard.up(key);
                }
                const copied = await waitFor(
                    () => web.page.evaluate(() => navigator.clipboard.readText()),
                    (text) => text !== '');
                assert.equal(copied, 'MAIN MENU', modifiers.join('+'));
                assert.equal(await web.page.evaluate(() => window.korvaPage.ended), false);
            }
            // The session took nothing from the copies and goes on.
            await web.page.mouse.click(5, 5);
            await web.type('1\r');
            await expectShown(web, 'Who is this Report Prepared for?');
            // With nothing selected, Ctrl-C ends the session, as ever.
            await web.press('C-c');
            await web.page.waitForFunction(() => window.korvaPage.ended, {timeout: patience});
        } finally {
            await web.close();
            if (shared.engine.name !== 'firefox') {
                await context.clearPermissionOverrides();
            }
        }
    });

    test(
        'leaving a session in progress asks first; a page nothing was typed on does not',
        async (t) => {
            if (shared.engine.cannot.leaving) {
                t.skip(shared.engine.cannot.leaving);
                return;
            }
            const web = await WebSession.start(shared.browser, shared.site.url, 'screen');
            const asked = [];
            let answer = 'dismiss';
            web.page.on('dialog', async (dialog) => {
                asked.push(dialog.type());
                await (answer === 'accept' ? dialog.accept() : dialog.dismiss());
            });
            try {
                // Nothing typed yet: the page reloads without a word.
                await web.page.reload();
                await web.page.waitForFunction(() => window.korvaPage?.ready, {timeout: patience});
                assert.deepEqual(asked, []);

                await web.press('Enter');
                await web.type('1\rAnn');
                await expectShown(web, 'Ann');
                // Staying: the question is dismissed and the session is as it was.
                const reload = web.page.reload({timeout: 3000}).catch(() => 'stayed');
                await waitFor(async () => asked.length, (n) => n > 0);
                assert.deepEqual(asked, ['beforeunload']);
                assert.equal(await reload, 'stayed');
                await web.type(' Roe\r');
                await expectShown(web, 'Enter Interest Rate:');
                // Leaving: a fresh session.
                answer = 'accept';
                await web.page.reload();
                await web.page.waitForFunction(() => window.korvaPage?.ready, {timeout: patience});
                assert.deepEqual(asked, ['beforeunload', 'beforeunload']);
                await expectShown(web, 'Press ENTER to start');
            } finally {
                await web.close();
            }
        });
});
