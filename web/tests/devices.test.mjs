// The page's report devices against the native programs' for the same answers: the korva.prn
// download of a dated schedule has the bytes korvascr writes to the file, CR LF and all, and
// the print frame of a daily note holds the text of the job the native korva gives lp (its
// print call is caught, so no dialog opens), one print per report, an accented name with its
// accent.
import assert from 'node:assert/strict';
import {mkdtemp, readdir, readFile, rm} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {test} from 'node:test';

import {eachEngine, menuPrompt, waitFor, whereTheyPart} from './browser.mjs';
import {sideBySide} from './lockstep.mjs';
import {catchPrintCalls} from './printing.mjs';

// The page offers a file by clicking a link to it that says to download it: each such click
// is kept in the page instead, with the file's name and its bytes (in base64), read from the
// blob the link's address was made for (the page's content policy lets nothing fetch it).
function catchDownloads() {
    window.korvaDownloads = [];
    const blobs = new Map();
    const createObjectURL = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
        const address = createObjectURL(blob);
        blobs.set(address, blob);
        return address;
    };
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function() {
        if (!this.download) {
            return click.call(this);
        }
        const caught = {name: this.download, bytes: null};
        window.korvaDownloads.push(caught);
        const reader = new FileReader();
        reader.onload = () => {
            caught.bytes = reader.result.slice(reader.result.indexOf(',') + 1);
        };
        reader.onerror = () => {
            caught.bytes = '';
        };
        const blob = blobs.get(this.href);
        if (blob) {
            reader.readAsDataURL(blob);
        } else {
            caught.bytes = '';
        }
    };
}

// Where the report went, on the screen after it: the file's path natively, the download in the
// page.
function reportIsIn(bytes) {
    return {
        native: new RegExp(`^The report is in /.+/korva\\.prn \\(${bytes} bytes\\)\\.$`),
        page: new RegExp(`^The report is in the download korva\\.prn \\(${bytes} bytes\\)\\.$`),
    };
}

// The pieces the page is sent are 1 MiB each: the second case's file takes two, the third's
// more than the 16 that the page copies into its buffers before it makes them a Blob and uses
// the buffers again.
const longSchedule = (amount, minimum) => ({
    what: `a schedule of over ${minimum >> 20} MiB`,
    minimum,
    steps: [
        {until: 'Press ENTER to start', keys: '\r'},
        {until: menuPrompt, keys: '4\r'},
        {until: 'Who is this Report Prepared for?', keys: 'Jane Roe\r'},
        {until: 'Enter Loan Amount:', keys: `${amount}\r`},
        {until: 'Enter Interest Rate:', keys: '.12\r'},
        {until: 'Enter the Principal Payment:', keys: '1\r'},
        {until: '(P,D,M)?', keys: 'D\r'},
        {until: 'Do You Want A Complete Amortization Schedule?', keys: 'Y\r'},
        {until: 'PRESS RETURN TO CONTINUE', keys: '\r'},
        {
            until: 'Would you like to return to the main menu?',
            bottomRow: reportIsIn('\\d[\\d,]*'),
        },
    ],
});

const downloadCases = [
    {
        what: 'a dated schedule',
        minimum: 20000,
        steps: [
            {until: 'Press ENTER to start', keys: '\r'},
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
            {until: 'Would you like to return to the main menu?', bottomRow: reportIsIn('26,582')},
        ],
    },
    longSchedule(20000, 1 << 20),
    longSchedule(250000, 17 << 20),
];

// The native file, which the page's must equal.
async function nativeFile(native, minimum) {
    const expected = await native.file('korva.prn');
    assert.ok(expected.length > minimum, `the native file has ${expected.length} bytes`);
    assert.ok(expected.includes('\r\n'), 'the native file has CR LF line ends');
    return expected;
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
        {
            until: 'Would you like to return to the main menu?',
            // The page hands the job to the browser's print dialog, which never says more.
            bottomRow: {
                native: /^The report was sent to the printer\.$/,
                page: /^The report was handed to the browser's print dialog\.$/,
            },
        },
    ];
}

// Where the browser's automation can direct downloads, the file is downloaded for real, into
// a folder of the test's, in a browser context of its own; `file` resolves to the one file
// there once it has the bytes `expected` (or to what it last held).
async function downloadFolder(browser) {
    const folder = await mkdtemp(path.join(tmpdir(), 'korva-downloads-'));
    const context = await browser.createBrowserContext(
        {downloadBehavior: {policy: 'allow', downloadPath: folder}});
    return {
        browser: context,
        prepare: () => {},
        async file(web, name, expected) {
            const file = path.join(folder, name);
            const got = await waitFor(
                () => readFile(file).catch(() => null), (bytes) => bytes?.equals(expected));
            if (got) {
                // A browser may keep a part file beside it while it writes; none is left.
                const names = await waitFor(() => readdir(folder), (list) => list.length === 1);
                assert.deepEqual(names ?? await readdir(folder), [name], 'one download per report');
            }
            return got ?? readFile(file).catch(() => null);
        },
        async close() {
            await context.close();
            await rm(folder, {recursive: true, force: true});
        },
    };
}

// Elsewhere the download is caught at the page's own offer, with the bytes it offers.
function offersInPage(browser) {
    return {
        browser,
        prepare: (page) => page.evaluateOnNewDocument(catchDownloads),
        async file(web, name) {
            const offered = await waitFor(
                () => web.page.evaluate(() => window.korvaDownloads),
                (list) => list.length > 0 && list.every((file) => file.bytes !== null));
            assert.ok(offered, 'no file was offered');
            assert.equal(offered.length, 1, 'one download per report');
            assert.equal(offered[0].name, name);
            return Buffer.from(offered[0].bytes, 'base64');
        },
        close() {},
    };
}

eachEngine((shared) => {
    const unseen = shared.engine.cannot.downloads;
    for (const {what, minimum, steps} of downloadCases) {
    test(
        `screen edition: the korva.prn download of ${what} has the native file's bytes` +
            (unseen ? ' (caught where the page offers it)' : ''),
        async (t) => {
            if (unseen) {
                t.diagnostic(`caught in the page: ${unseen}`);
            }
            const downloads =
                unseen ? offersInPage(shared.browser) : await downloadFolder(shared.browser);
            try {
                await sideBySide(
                    {...shared, browser: downloads.browser}, 'screen', steps, {
                        prepare: async (page) => {
                            await page.evaluateOnNewDocument(catchPrintCalls);
                            await downloads.prepare(page);
                        },
                        then: async (native, web) => {
                            const expected = await nativeFile(native, minimum);
                            const got = await downloads.file(web, 'korva.prn', expected);
                            assert.ok(got, 'no download');
                            const parted = whereTheyPart(got, expected);
                            assert.ok(
                                !parted, `the download differs from the native file: ${parted}`);
                            assert.deepEqual(
                                await web.page.evaluate(() => window.korvaPrinted), [], 'printed');
                        },
                    });
            } finally {
                await downloads.close();
            }
        });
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
                            const parted = whereTheyPart(printed[0], printedText(jobs[0]));
                            assert.ok(!parted, `the print differs from the native job: ${parted}`);
                            assert.match(printed[0], /Prepared For: José Roe/);
                        },
                    });
            });
    }
});
