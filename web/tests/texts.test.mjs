// The comparison of long texts the browser tests share (a download, a print, against the
// native program's): where two texts part, said exactly, and nothing when they do not.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {whereTheyPart} from './browser.mjs';

test('whereTheyPart says where two texts first part, and nothing when they are the same', () => {
    const report =
        Array.from({length: 100000}, (_, i) => `  ${i + 1}     12.50\r\n`).join('');
    const changed = report.replace('  50000 ', '  60000 ');
    const at = report.indexOf('  50000 ') + 2;
    assert.equal(whereTheyPart(report, report), null);
    assert.equal(whereTheyPart(Buffer.from(report), Buffer.from(report)), null);
    assert.equal(whereTheyPart('', ''), null);
    const cases = [
        [changed, report, 10,
            `the texts part at ${at} (line 50000, column 3); actual ${report.length} long, ` +
            `expected ${report.length}\n` +
            '  actual:   "... 12.50\\r\\n  60000     ..."\n' +
            '  expected: "... 12.50\\r\\n  50000     ..."\n' +
            ' '.repeat(13 + 3 + 12) + '^'],
        // Bytes, one text ending where the other goes on; a tab and bytes past ASCII escaped.
        [Buffer.from('ab\tc'), Buffer.from([0x61, 0x62, 0x09, 0x63, 0xe2, 0x95, 0x90]), 60,
            'the texts part at 4 (line 1, column 5); actual 4 long, expected 7\n' +
            '  actual:   "ab\\tc<end>"\n  expected: "ab\\tc\\u00e2\\u0095\\u0090"\n' +
            ' '.repeat(13 + 5) + '^'],
        ['x\n', '', 60,
            'the texts part at 0 (line 1, column 1); actual 2 long, expected 0\n' +
            '  actual:   "x\\n"\n  expected: "<end>"\n' + ' '.repeat(13) + '^'],
    ];
    for (const [actual, expected, context, message] of cases) {
        assert.equal(whereTheyPart(actual, expected, context), message);
    }
});
