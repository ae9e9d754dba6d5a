// How a session ends in the page and starts again: Ctrl-C ends it as it ends the program on a
// terminal (the program's screen gone, at once, wherever the dialogue stood), menu choice 6
// ends it as the program ends itself; either way one line says how to start again, and Enter
// starts a fresh session.
import assert from 'node:assert/strict';
import {readFile} from 'node:fs/promises';
import path from 'node:path';
import {test} from 'node:test';

import {
    describe, eachEngine, menuPrompt, patience, shows, typeBoth, waitFor, WebSession
} from './browser.mjs';
import {lockstep, sideBySide} from './lockstep.mjs';
import {NativeSession} from './native.mjs';

eachEngine((shared) => {
    const closingLine = 'The session has ended. Press Enter, or reload the page, to start again.';

    async function nativeStatus(native) {
        return waitFor(
            () => readFile(path.join(native.dir, 'status'), 'utf8').catch(() => null),
            (text) => text !== null && text.endsWith('\n'));
    }

    // The page once the session is over: the closing line alone on its own screen.
    async function expectEnded(web) {
        const ended = await waitFor(() => web.screen(), shows(closingLine));
        assert.ok(ended, `no closing line on the page\n${describe(await web.screen())}`);
        assert.deepEqual(ended.rows, [closingLine, ...Array(24).fill('')], describe(ended));
        assert.equal(await web.page.evaluate(() => window.korvaPage.ended), true);
    }

    for (const edition of ['plain', 'screen']) {
        const namePrompt = 'Who is this Report Prepared for?';
        test(
            `${edition} edition: Ctrl-C at a prompt ends the session; Enter starts a fresh one`,
            async () => {
                await sideBySide(
                    shared, edition,
                    [
                        {until: 'Press ENTER to start', keys: '\r'},
                        {until: menuPrompt, keys: '1\r'},
                        {until: namePrompt, keys: 'Half a na\x03'},
                    ],
                    {
                        then: async (native, web) => {
                            // The native program was ended by SIGINT and gave the terminal back.
                            assert.equal((await nativeStatus(native))?.trim(), '130');
                            const given = await waitFor(
                                () => native.screen(), (s) => s.rows.every((r) => r === ''));
                            assert.ok(given, 'the native program left its screen on the terminal');
                            await expectEnded(web);

                            // Enter: a new session from the title screen, with nothing left of the
                            // old one.
                            await web.press('Enter');
                            await web.page.waitForFunction(
                                () => window.korvaPage?.ready && !window.korvaPage.ended,
                                {timeout: patience});
                            const fresh = await NativeSession.start(edition);
                            try {
                                await lockstep(fresh, web, [
                                    {until: 'Press ENTER to start', keys: '\r'},
                                    {until: menuPrompt, keys: '1\r'},
                                    {until: namePrompt},
                                ]);
                            } finally {
                                await fresh.close();
                            }
                        },
                    });
            });

        test(
            `${edition} edition: menu choice 6 ends the session with the closing line`,
            async () => {
                await sideBySide(
                    shared, edition,
                    [
                        {until: 'Press ENTER to start', keys: '\r'},
                        {until: menuPrompt, keys: '6\r'},
                    ],
                    {
                        then: async (native, web) => {
                            assert.equal((await nativeStatus(native))?.trim(), '0');
                            await expectEnded(web);
                        },
                    });
            });
    }

    // The whole schedule takes a few tenths of a second in the page, too short a while for a
    // key sent from outside to be sure to land in it on a loaded machine; so Ctrl-C is given
    // to the terminal from a task of the page's own, queued as the first row is shown (or the
    // first piece of the file made), which runs only if the page lets the browser's event loop
    // turn while the program works.
    test(
        'Ctrl-C during a long schedule on the monitor ends the session before the schedule ends',
        async () => {
            const web = await WebSession.start(shared.browser, shared.site.url, 'screen');
            try {
                // Everything the page's terminal is sent, kept, to tell whether the schedule ever
                // ended.
                await web.page.evaluate(() => {
                    const page = window.korvaPage;
                    const write = page.write;
                    const decoder = new TextDecoder();
                    page.shown = '';
                    page.write = (bytes) => {
                        page.shown += decoder.decode(bytes);
                        write(bytes);
                        if (!page.interrupted && /\d +\d+\.\d\d +1\.00 /.test(page.shown)) {
                            page.interrupted = true;
                            setTimeout(() => page.term.input('\x03'), 0);
                        }
                    };
                });
                // 999,999 rows of a fixed-principal note, to the monitor.
                await typeBoth([web], '\r4\rLong Run\r999999\r.12\r1\rM\rY\r');
                await expectEnded(web);
                const shown = await web.page.evaluate(() => window.korvaPage.shown);
                assert.match(shown, /\d +\d+\.\d\d +1\.00 /, 'no schedule row was shown');
                assert.doesNotMatch(
                    shown, /999999 +\d+\.\d\d +1\.00 +0\.00/, 'the schedule\'s last row was shown');
                assert.doesNotMatch(shown, /PRESS RETURN TO CONTINUE/);
            } finally {
                await web.close();
            }
        });

    test('Ctrl-C during a long korva.prn ends the session, and no file is offered', async () => {
        const web = await WebSession.start(shared.browser, shared.site.url, 'screen');
        try {
            // The pieces of the file the page is given, and whether it was ever finished.
            await web.page.evaluate(() => {
                const page = window.korvaPage;
                const {filePart, fileEnd} = page;
                page.pieces = 0;
                page.finished = [];
                page.filePart = (bytes) => {
                    page.pieces += 1;
                    filePart(bytes);
                    if (page.pieces === 1) {
                        setTimeout(() => page.term.input('\x03'), 0);
                    }
                };
                page.fileEnd = (complete) => {
                    page.finished.push(complete);
                    fileEnd(complete);
                };
            });
            // 999,999 rows of a fixed-principal note, to korva.prn.
            await typeBoth([web], '\r4\rLong Run\r999999\r.12\r1\rD\rY\r');
            await expectEnded(web);
            const {pieces, finished} = await web.page.evaluate(
                () => ({pieces: window.korvaPage.pieces, finished: window.korvaPage.finished}));
            assert.ok(pieces > 0, 'the file was never begun');
            assert.ok(!finished.includes(true), 'the file was offered');
        } finally {
            await web.close();
        }
    });
});
