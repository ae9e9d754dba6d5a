// Whole dialogues on the page, typed key by key, screen for screen the same as the native
// programs in tmux at 80x25: the title screen and the main menu, a monthly loan with the change
// menu and a refused amount, in both editions.
import {test} from 'node:test';

import {eachEngine, menuPrompt} from './browser.mjs';
import {sideBySide} from './lockstep.mjs';

eachEngine((shared) => {
    for (const edition of ['plain', 'screen']) {
        test(`${edition} edition: the title screen, then the main menu`, async () => {
            await sideBySide(shared, edition, [
                {until: 'Press ENTER to start', keys: '\r'},
                {until: menuPrompt},
            ]);
        });
    }

    test(
        'plain edition: a monthly loan with a refused amount, the change menu and a period summary',
        async () => {
            await sideBySide(shared, 'plain', [
                {until: 'Press ENTER to start', keys: '\r'},
                {until: menuPrompt, keys: '1\r'},
                // Ctrl-L in the middle of the name repaints and is no part of it.
                {until: 'Who is this Report Prepared for?', keys: 'Jo\x0chn Doe\r'},
                {until: 'Enter Loan Amount:', keys: '0\r'},
                {until: 'Please try again.', keys: '100000\r'},
                {until: 'Enter Interest Rate:', keys: '.12\r'},
                {until: 'Enter the Period in Years:', keys: '30\r'},
                {until: 'Do you wish the output to go to the printer?', keys: 'n\r'},
                {until: 'Do You Wish to Change Any Variables?', keys: 'y\r'},
                {until: 'Enter Variable To Change:', keys: 'd\r'},
                {until: 'Enter Interest Rate:', keys: '.10\r'},
                {until: 'Do you wish the output to go to the printer?', keys: 'n\r'},
                {until: '0.1000', keys: 'n\r'},
                {until: 'Do You Want A Complete Amortization Schedule?', keys: 'n\r'},
                {until: 'Do You Want A Period Summary Schedule?', keys: 'y\r'},
                {until: 'Enter the Starting Payment Number:', keys: '12\r'},
                {until: 'Enter the Ending Payment Number:', keys: '24\r'},
                {until: 'PRESS RETURN TO CONTINUE', keys: '\r'},
                {until: 'Would you like to return to the main menu?'},
            ]);
        });

    test(
        'screen edition: a monthly loan by payment, with a refused amount and the change menu',
        async () => {
            await sideBySide(shared, 'screen', [
                {until: 'Press ENTER to start', keys: '\r'},
                {until: menuPrompt, keys: '1\r'},
                {until: 'Who is this Report Prepared for?', keys: 'Jane Roe\r'},
                {until: 'Enter Interest Rate:', keys: '12.5\r'},
                {until: 'Enter the Period in Years:', keys: '30\r'},
                {until: '(P)ayment or (L)oan Amount', keys: 'L\r'},
                {until: 'Enter Loan Amount:', keys: '0\r'},
                {until: 'LOAN AMOUNT REFUSED', keys: '\r'},
                {until: 'Enter Loan Amount:', keys: '100000\r'},
                {until: 'Do You Wish to Change Any Variables?', keys: 'y\r'},
                {until: 'CHANGE A VARIABLE', keys: 'b\r'},
                {until: 'Enter Payment Amount:', keys: '900\r'},
                {until: 'Monthly Payment:        900.00', keys: 'n\r'},
                {until: '(P,D,M)?', keys: 'M\r'},
                {until: 'Do You Want A Complete Amortization Schedule?', keys: 'y\r'},
                {until: 'What year does the Loan Start', keys: '2025\r'},
                {until: 'What month number is the first payment?', keys: '3\r'},
                {until: 'Total Interest Paid on Loan', keys: '\r'},
            ]);
        });
});
