// What a screen reader gets of the page: a region named for Korva's screen whose text is the
// screen's lines, one by one, without the frame, shade and block characters, the question
// (the cursor's row) last; replaced, and so announced, once for each new screen, never with a
// screen that is already gone. A whole loan of the screen edition, its summary and schedule
// included, is worked side by side with the native program.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {eachEngine, menuPrompt, waitFor} from './browser.mjs';
import {sideBySide} from './lockstep.mjs';

// Every announcement, as the lines of the text view, kept in the page as it is made.
function recordAnnouncements() {
    window.korvaSpoken = [];
    document.addEventListener('DOMContentLoaded', () => {
        const view = document.getElementById('screen-text');
        new MutationObserver(() => {
            window.korvaSpoken.push(Array.from(view.children, (p) => p.textContent));
        }).observe(view, {childList: true});
    });
}

const drawing = /[\u2500-\u25ff]/u;

// The dialogue, and the question each of its screens is announced with, in order.
const steps = [
    ['Press ENTER to start', '\r', 'Press ENTER to start'],
    [menuPrompt, '1\r', 'Please Enter Your Selection and then hit <ENTER>'],
    ['Who is this Report Prepared for?', 'Ann Roe\r', 'Who is this Report Prepared for?'],
    ['Enter Interest Rate:', '.12\r', 'Enter Interest Rate:'],
    ['Enter the Period in Years:', '1\r', 'Enter the Period in Years:'],
    [
        '(P)ayment or (L)oan Amount', 'L\r',
        'Do you wish to enter (P)ayment or (L)oan Amount (P or L)?'
    ],
    ['Enter Loan Amount:', '1000\r', 'Enter Loan Amount:'],
    [
        'Do You Wish to Change Any Variables?', 'n\r',
        'Do You Wish to Change Any Variables? <Y or N>'
    ],
    [
        '(P,D,M)?', 'M\r',
        'Do you want output to go to Printer, Disk File or Monitor (P,D,M)?'
    ],
    [
        'Do You Want A Complete Amortization Schedule?', 'y\r',
        'Do You Want A Complete Amortization Schedule? < Y or N >'
    ],
    ['What year does the Loan Start', '2025\r', 'What year does the Loan Start (EG: 1986)?'],
    [
        'What month number is the first payment?', '3\r',
        'What month number is the first payment?'
    ],
    ['Total Interest Paid on Loan', '\r', 'PRESS RETURN TO CONTINUE'],
    [
        'Do You Want A Period Summary Schedule?', 'n\r',
        'Do You Want A Period Summary Schedule? < Y or N >'
    ],
    [
        'Would you like to return to the main menu?', '',
        'Would you like to return to the main menu? (Y or N)'
    ],
];

// The screen reader's view of the page (the accessibility tree, read over the DevTools
// protocol): every name and text in it, and the lines of the region named for Korva's screen.
async function accessibilityTree(page) {
    const tree = await page.accessibility.snapshot({interestingOnly: true});
    const texts = [];
    let region = null;
    const walk = (node) => {
        if (node.name) {
            texts.push(node.name);
        }
        if (node.role === 'region' && node.name === 'Korva\'s screen') {
            region = node;
        }
        node.children?.forEach(walk);
    };
    walk(tree);
    const lines = [];
    const leaves = (node) => {
        if (node.role === 'StaticText') {
            lines.push(node.name);
        }
        node.children?.forEach(leaves);
    };
    if (region) {
        leaves(region);
    }
    return {texts, region, lines};
}

// The test in one engine: `shared` as eachEngine gives it.
async function readOut(shared, t) {
    const {accessibility: noLookUp, accessibilityTree: noTree} = shared.engine.cannot;
    if (noLookUp) {
        t.diagnostic(`the accessibility tree is left out: ${noLookUp}`);
    } else if (noTree) {
        t.diagnostic(`the whole accessibility tree is left out: ${noTree}`);
    }
    // At each step, once the page shows what the native program shows, the last announcement
    // is of this very screen, whose question it ends with.
    const current = (question) => async (shown, web) => {
        const spoken = await waitFor(
            () => web.page.evaluate(() => window.korvaSpoken),
            (list) => list.at(-1)?.at(-1) === question);
        if (!spoken) {
            const list = await web.page.evaluate(() => window.korvaSpoken);
            assert.fail(`not announced as the screen ending in ${JSON.stringify(question)}; ` +
                `the last announcement: ${JSON.stringify(list.at(-1))}`);
        }
    };
    await sideBySide(
        shared, 'screen',
        steps.map(([until, keys, question]) => ({until, keys, check: current(question)})),
        {
            prepare: (page) => page.evaluateOnNewDocument(recordAnnouncements),
            then: async (native, web) => {
                const spoken = await web.page.evaluate(() => window.korvaSpoken);
                // Once per screen, in the dialogue's order: none repeated, none late.
                assert.deepEqual(spoken.map((lines) => lines.at(-1)), steps.map((s) => s[2]));
                for (const lines of spoken) {
                    for (const line of lines) {
                        assert.doesNotMatch(line, drawing, JSON.stringify(lines));
                        assert.doesNotMatch(line, /^\s|\s$|\s\s/, JSON.stringify(lines));
                    }
                }
                // The figures with their labels, each line apart.
                const summary = spoken[7];
                for (const line of [
                         'Prepared For: Ann Roe', 'Loan Amount: 1000.00', 'Interest Rate: 0.1200',
                         'Number of Payments: 12', 'Monthly Payment: 88.85',
                         'Total to Repay: 1066.19'
                     ]) {
                    assert.ok(
                        summary.some((l) => l.endsWith(line)), `${line}: ${JSON.stringify(summary)}`);
                }
                const schedule = spoken[12];
                for (const line of [
                         'Mo. No. Interest Principal Balance', '1 Mar 10.00 78.85 921.15',
                         '12 Feb 0.88 87.97 -0.00', '66.19 Total Interest Paid on Loan'
                     ]) {
                    assert.ok(schedule.includes(line), `${line}: ${JSON.stringify(schedule)}`);
                }
                // The accessibility tree: the region named for Korva's screen is the screen's
                // section; it holds the last screen's lines, and nothing in the whole tree
                // is a drawing character.
                if (noLookUp) {
                    return;
                }
                const region =
                    await web.page.$('::-p-aria([name="Korva\'s screen"][role="region"])');
                assert.ok(region, 'no region named "Korva\'s screen"');
                assert.equal(await region.evaluate((element) => element.id), 'screen');
                if (noTree) {
                    return;
                }
                const tree = await accessibilityTree(web.page);
                assert.ok(tree.region, 'no region named "Korva\'s screen"');
                assert.deepEqual(tree.lines, spoken.at(-1));
                for (const text of tree.texts) {
                    assert.doesNotMatch(text, drawing, text);
                }
            },
        });
}

eachEngine((shared) => {
    test(
        'screen edition: a whole loan is read out screen by screen, the question last',
        (t) => readOut(shared, t));
});
