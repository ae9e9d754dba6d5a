// The page's report devices against the native programs' for the same answers: the korva.prn
// download of a dated schedule has the bytes korvascr writes to the file, CR LF and all, and
// the print frame of a daily note holds the text of the job the native korva gives lp (its
// print call is caught, so no dialog opens), one print per report, an accented name with its
// accent.
import assert from 'node:assert/strict';
import {mkdtemp, readFile, rm} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {test} from 'node:test';

import {menuPrompt, siteAndBrowser, waitFor} from './browser.mjs';
import {sideBySide} from './lockstep.mjs';
import {catchPrintCalls} from './printing.mjs';

const shared = siteAndBrowser();

// The pieces the page is sent are 1 MiB each: the second case's file takes two.
const downloadCases = [
    {
        what: 'a dated schedule',
        minimum: 20000,
        steps: [
            {until: menuPrompt, keys: '1\r'},
            {until: 'Who is this Report Prepared for?', keys: 'Jane Roe\r'},
            {until: 'Enter Interest Rate:', keys: '.12\r'},
            {until: 'Enter the Period in Years:', keys: '30\r'},
            {until: '(P)ayment or (L)oan Amount', keys: 'L\r'},
            {until: 'Enter Loan Amount:', keys: '100000\r'},
            {until: 'Do You Wish to Change Any Variables?', keys: 'n\r'},
            {until: '(P,D,M)?', keys: 'D\r'},
            {until: 'Do You Want A Complete Amortization Schedule?', keys: 'y\r'},
            {until: 'What year does the Loan Start', keys: '2025\r'},
            {until: 'What month number is the first payment?', keys: '3\r'},
            {until: 'PRESS RETURN TO CONTINUE', keys: '\r'},
            {until: 'Do You Want A Period Summary Schedule?', keys: 'n\r'},
        ],
    },
    {
        what: 'a schedule of over 1 MiB',
        minimum: 1 << 20,
        steps: [
            {until: menuPrompt, keys: '4\r'},
            {until: 'Who is this Report Prepared for?', keys: 'Jane Roe\r'},
            {until: 'Enter Loan Amount:', keys: '20000\r'},
            {until: 'Enter Interest Rate:', keys: '.12\r'},
            {until: 'Enter the Principal Payment:', keys: '1\r'},
            {until: '(P,D,M)?', keys: 'D\r'},
            {until: 'Do You Want A Complete Amortization Schedule?', keys: 'Y\r'},
            {until: 'PRESS RETURN TO CONTINUE', keys: '\r'},
        ],
    },
];

for (const {what, minimum, steps} of downloadCases) {
    test(`screen edition: the korva.prn download of ${what} has the native file's bytes`, async () => {
        const downloads = await mkdtemp(path.join(tmpdir(), 'korva-downloads-'));
        const completed = [];
        // Downloads go to a folder of the test's, and each finished one is noted.
        const prepare = async (page) => {
            await page.evaluateOnNewDocument(catchPrintCalls);
            const cdp = await page.createCDPSession();
            await cdp.send(
                'Browser.setDownloadBehavior',
                {behavior: 'allow', downloadPath: downloads, eventsEnabled: true});
            cdp.on('Browser.downloadProgress', (event) => {
                if (event.state === 'completed') {
                    completed.push(event);
                }
            });
        };
        try {
            await sideBySide(
                shared, 'screen',
                [
                    {until: 'Press ENTER to start', keys: '\r'},
                    ...steps,
                    {until: 'Would you like to return to the main menu?'},
                ],
                {
                    prepare,
                    then: async (native, web) => {
                        const done = await waitFor(async () => completed.length, (n) => n > 0);
                        assert.ok(done, 'no download completed');
                        assert.equal(completed.length, 1, 'one download per report');
                        const expected = await native.file('korva.prn');
                        const got = await readFile(path.join(downloads, 'korva.prn'));
                        assert.ok(
                            expected.length > minimum,
                            `the native file has ${expected.length} bytes`);
                        assert.ok(expected.includes('\r\n'), 'the native file has CR LF line ends');
                        assert.ok(
                            got.equals(expected),
                            `the download differs: ${got.length} bytes against the native ${
                                expected.length}`);
                        assert.deepEqual(
                            await web.page.evaluate(() => window.korvaPrinted), [], 'printed');
                    },
                });
        } finally {
            await rm(downloads, {recursive: true, force: true});
        }
    });
}

// The printed text as a printer lays out the job: a CR at a line's start or end moves the head
// to where it already is. The native job must have no other CR, or that reading would not do.
function printedText(job) {
    const text = job.toString('utf8');
    assert.doesNotMatch(
        text.replace(/\r\n\r|\r\n|\n\r/g, '\n'), /[^\n]\r[^\n]/,
        'a CR inside a line of the native job');
    return text.replace(/\r/g, '');
}

for (const edition of ['plain', 'screen']) {
    test(
        `${edition} edition: a daily note for the printer opens one print frame with the ` +
            'native job\'s text',
        async () => {
            await sideBySide(
                shared, edition,
                [
                    {until: 'Press ENTER to start', keys: '\r'},
                    {until: menuPrompt, keys: '3\r'},
                    {until: 'Who is this Report Prepared for?', keys: 'José Roe\r'},
                    ...dailyNoteSteps(edition),
                ],
                {
                    prepare: (page) => page.evaluateOnNewDocument(catchPrintCalls),
                    then: async (native, web) => {
                        const jobs =
                            await waitFor(() => native.printJobs(), (list) => list.length > 0);
                        assert.equal(jobs?.length, 1, 'one native print job');
                        const printed = await waitFor(
                            () => web.page.evaluate(() => window.korvaPrinted),
                            (list) => list.length > 0);
                        assert.ok(printed, 'the page never called print');
                        assert.equal(printed.length, 1, 'one print per report');
                        assert.equal(printed[0], printedText(jobs[0]));
                        assert.match(printed[0], /Prepared For: José Roe/);
                    },
                });
        });
}

// The daily note's answers; the editions differ only in how the printer is chosen.
function dailyNoteSteps(edition) {
    const [question, answer] = edition === 'plain' ?
        ['Do you wish the output to go to the printer?', 'y'] :
        ['(P,D,M)?', 'P'];
    return [
        {until: 'Enter Loan Amount:', keys: '1000\r'},
        {until: 'Enter Interest Rate:', keys: '.12\r'},
        {until: 'Enter the Period in Days:', keys: '30\r'},
        {until: question, keys: `${answer}\r`},
        {until: 'PRESS RETURN TO CONTINUE', keys: '\r'},
        {until: 'Would you like to return to the main menu?'},
    ];
}
