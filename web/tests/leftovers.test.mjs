// A test process killed outright, which no handler of its own can see, still leaves nothing of
// a browser running: every process an engine started for it is gone soon after it.
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {readdirSync, readFileSync} from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {chosen, waitFor} from './browser.mjs';

const browserModule = path.join(path.dirname(fileURLToPath(import.meta.url)), 'browser.mjs');

// Each running process's parent, read from /proc (a zombie has ended).
function parents() {
    const parent = new Map();
    for (const name of readdirSync('/proc')) {
        if (!/^\d+$/.test(name)) {
            continue;
        }
        try {
            const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
            const [state, ppid] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
            if (state !== 'Z') {
                parent.set(Number(name), Number(ppid));
            }
        } catch {
            // gone while read
        }
    }
    return parent;
}

function descendants(pid) {
    const parent = parents();
    const found = [];
    for (let grew = true; grew;) {
        grew = false;
        for (const [child, of] of parent) {
            if ((of === pid || found.includes(of)) && !found.includes(child)) {
                found.push(child);
                grew = true;
            }
        }
    }
    return found;
}

for (const name of chosen) {
    test(`${name}: a test process killed outright leaves none of the engine's processes`,
        async () => {
            const script = `import {startBrowser} from ${JSON.stringify(browserModule)};\n` +
                `await startBrowser(${JSON.stringify(name)});\n` +
                'console.log("started");\nsetInterval(() => {}, 1000);\n';
            const tester = spawn(process.execPath, ['--input-type=module', '-e', script],
                {stdio: ['ignore', 'pipe', 'pipe']});
            let said = '';
            const started = await new Promise((resolve) => {
                tester.stdout.on('data', (data) => {
                    said += data;
                    if (said.includes('started')) {
                        resolve(true);
                    }
                });
                tester.stderr.on('data', (data) => {
                    said += data;
                });
                tester.on('exit', () => resolve(false));
            });
            try {
                assert.ok(started, `the engine did not start: ${said}`);
                const running = descendants(tester.pid);
                assert.ok(running.length > 0, 'no processes of the engine to look for');
                tester.kill('SIGKILL');
                const left = await waitFor(
                    () => {
                        const now = parents();
                        return running.filter((pid) => now.has(pid));
                    },
                    (pids) => pids.length === 0);
                assert.ok(left, `still running after the test process was killed: ${
                    running.filter((pid) => parents().has(pid)).join(' ')}`);
            } finally {
                tester.kill('SIGKILL');
            }
        });
}
