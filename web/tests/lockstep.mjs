// The same dialogue on the native program in tmux and on the page, side by side: at each step
// the native pane is waited for until it shows the step's text, then the page must show the
// same 25 rows with the cursor at the same cell; then the step's check, when it has one, is
// given the page's screen and the page; then the step's keys are typed on both. A step's
// `bottomRow` ({native, page}, two patterns) is for a screen whose bottom row tells an outcome
// in each side's own words (where a file went, who took a print job): that row must match its
// side's pattern, and the other 24 rows are the same.
import assert from 'node:assert/strict';

import {describe, sameScreen, shows, typeBoth, waitFor, WebSession} from './browser.mjs';
import {NativeSession} from './native.mjs';

function withoutBottomRow(shown) {
    const blankRow = (rows) => [...rows.slice(0, 24), ''];
    return {...shown, rows: blankRow(shown.rows), colours: blankRow(shown.colours)};
}

export async function lockstep(native, web, steps) {
    for (const [index, step] of steps.entries()) {
        const what = `step ${index + 1} (${JSON.stringify(step.until)})`;
        const seen = await waitFor(() => native.screen(), shows(step.until));
        if (!seen) {
            assert.fail(
                `${what}: the native program never showed it\n${describe(await native.screen())}`);
        }
        const same = step.bottomRow ?
            (a, b) => sameScreen(withoutBottomRow(a), withoutBottomRow(b)) :
            sameScreen;
        const both = await waitFor(
            async () => [await native.screen(), await web.screen()], ([a, b]) => same(a, b));
        if (!both) {
            const [a, b] = [await native.screen(), await web.screen()];
            assert.deepEqual(
                b, a,
                `${what}: the page differs from the native program\n` +
                    `native:\n${describe(a)}\npage:\n${describe(b)}`);
        }
        if (step.bottomRow) {
            assert.match(both[0].rows[24], step.bottomRow.native, `${what}: the native bottom row`);
            assert.match(both[1].rows[24], step.bottomRow.page, `${what}: the page's bottom row`);
        }
        if (step.check) {
            await step.check(both[1], web);
        }
        await typeBoth([native, web], step.keys ?? '');
    }
}

// One dialogue on both sides: the native program and the page started afresh, the steps run in
// lockstep, then `then(native, web)` for the checks the dialogue leaves to make, and the page
// must have reported no error and nothing against its content policy; both are closed whatever
// happens. `prepare` is passed on to WebSession.start.
export async function sideBySide(shared, edition, steps, {prepare, then} = {}) {
    const native = await NativeSession.start(edition);
    let web;
    try {
        web = await WebSession.start(shared.browser, shared.site.url, edition, {prepare});
        await lockstep(native, web, steps);
        await then?.(native, web);
        assert.deepEqual(web.errors, [], 'the page reported errors');
        assert.deepEqual(await web.violations(), [], 'the page broke its content policy');
    } finally {
        await web?.close();
        await native.close();
    }
}
