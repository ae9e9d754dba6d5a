// The native programs on a real terminal, for the browser tests to compare with: tmux runs one
// at 80x25 on a private server, with a UTF-8 locale, in a folder of its own (where korva.prn
// lands) and with a stand-in lp on PATH that keeps each print job as a file. The terminal is
// described as one with sixteen colours and more, as xterm.js in the page is, so that the
// program draws the bright colours the page draws.
import {execFile, execFileSync} from 'node:child_process';
import {chmod, mkdir, mkdtemp, readdir, readFile, rm, writeFile} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {promisify} from 'node:util';

import {repo} from './browser.mjs';

const run = promisify(execFile);
export const nativeProgram = {
    plain: process.env.KORVA_PROGRAM ?? path.join(repo, 'build', 'plain', 'korva'),
    screen: process.env.KORVASCR_PROGRAM ?? path.join(repo, 'build', 'screen', 'korvascr'),
};
const utf8 = {
    ...process.env,
    LANG: 'C.UTF-8',
    LC_ALL: 'C.UTF-8'
};
let sessions = 0;

// The sessions not closed yet. Whatever ends this process, a test that failed or threw
// included, their tmux servers and all their panes run are ended with it, so that no program
// outlives the tests.
const open = new Set();
process.on('exit', () => {
    for (const session of open) {
        session.endNow();
    }
});
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
    process.once(signal, () => {
        for (const session of open) {
            session.endNow();
        }
        process.kill(process.pid, signal);
    });
}

// One captured row: its text, and for each of its 80 cells the colour pair as the page's
// screen() gives it ("fb": foreground and background as a hex digit of the 16 colours, or "-"
// for the terminal's own), read from the SGR sequences tmux puts in the capture. tmux sends
// changes only: the colours a row ends with go on into the next, so `state` carries them on.
function parseRow(line, state) {
    let {fg, bg} = state;
    let text = '';
    let colours = '';
    for (const match of line.matchAll(/\x1b\[([0-9;:]*)m|[^\x1b]/gu)) {
        if (match[1] === undefined) {
            text += match[0];
            colours += fg + bg;
            continue;
        }
        const codes = match[1] === '' ? [0] : match[1].split(';').map(Number);
        for (let i = 0; i < codes.length; i += 1) {
            const code = codes[i];
            if (code === 0) {
                fg = '-';
                bg = '-';
            } else if (code >= 30 && code <= 37) {
                fg = (code - 30).toString(16);
            } else if (code >= 90 && code <= 97) {
                fg = (code - 90 + 8).toString(16);
            } else if (code === 39) {
                fg = '-';
            } else if (code >= 40 && code <= 47) {
                bg = (code - 40).toString(16);
            } else if (code >= 100 && code <= 107) {
                bg = (code - 100 + 8).toString(16);
            } else if (code === 49) {
                bg = '-';
            } else if ((code === 38 || code === 48) && codes[i + 1] === 5) {
                const index = codes[i + 2] < 16 ? codes[i + 2].toString(16) : '?';
                if (code === 38) {
                    fg = index;
                } else {
                    bg = index;
                }
                i += 2;
            }
        }
    }
    while (colours.length < 160) {
        colours += '--';
    }
    state.fg = fg;
    state.bg = bg;
    return {text, colours};
}

export class NativeSession {
    static async start(edition) {
        const dir = await mkdtemp(path.join(tmpdir(), 'korva-native-'));
        const session = new NativeSession(dir, `korva-web-${process.pid}-${sessions++}`);
        await mkdir(path.join(dir, 'bin'));
        await mkdir(path.join(dir, 'jobs'));
        // lp's stand-in: each job, exactly as it was handed over, in jobs/ under its number.
        const lp = path.join(dir, 'bin', 'lp');
        await writeFile(lp, `#!/bin/sh\nn=$(ls "${dir}/jobs" | wc -l)\ncat > "${dir}/jobs/$n"\n`);
        await chmod(lp, 0o755);
        const script = path.join(dir, 'run.sh');
        await writeFile(
            script,
            `cd "${dir}"\nPATH="${dir}/bin:$PATH" "${nativeProgram[edition]}"\n` +
                `echo $? > status\nexec cat > /dev/null\n`);
        open.add(session);
        try {
            await session.tmux(
                'start-server', ';', 'set-option', '-g', 'status', 'off', ';', 'new-session',
                '-d', '-s', 'web', '-x', '80', '-y', '25', 'env', 'TERM=screen-256color',
                'LANG=C.UTF-8', 'LC_ALL=C.UTF-8', 'sh', script);
            // The pane's first process leads a process group of its own, which the program
            // and what it starts (lp) are in.
            session.paneGroup =
                Number(await session.tmux('display-message', '-p', '-t', 'web', '#{pane_pid}'));
        } catch (error) {
            await session.close();
            throw error;
        }
        return session;
    }

    constructor(dir, socket) {
        this.dir = dir;
        this.socket = socket;
    }

    async tmux(...args) {
        const {stdout} =
            await run('tmux', ['-L', this.socket, '-f', '/dev/null', ...args], {env: utf8});
        return stdout;
    }

    // Literal text, or a tmux key name (Enter, C-c).
    type(text) { return this.tmux('send-keys', '-t', 'web', '-l', text); }
    press(key) { return this.tmux('send-keys', '-t', 'web', key); }

    // The pane's 25 rows, trailing blanks left out, their colours (see colourRows) and the
    // cursor.
    async screen() {
        const text = await this.tmux('capture-pane', '-p', '-e', '-N', '-t', 'web');
        const lines = text.split('\n').slice(0, 25);
        while (lines.length < 25) {
            lines.push('');
        }
        const state = {fg: '-', bg: '-'};
        const parsed = lines.map((line) => parseRow(line, state));
        const rows = parsed.map((row) => row.text.trimEnd());
        const colours = parsed.map((row) => row.colours);
        const [row, column] =
            (await this.tmux('display-message', '-p', '-t', 'web', '#{cursor_y} #{cursor_x}'))
                .trim()
                .split(' ')
                .map(Number);
        return {rows, colours, cursor: {row, column}};
    }

    // The print jobs lp was handed so far, in order, as bytes.
    async printJobs() {
        const names = (await readdir(path.join(this.dir, 'jobs'))).sort((a, b) => a - b);
        return Promise.all(names.map((name) => readFile(path.join(this.dir, 'jobs', name))));
    }

    file(name) { return readFile(path.join(this.dir, name)); }

    async close() {
        await this.tmux('kill-server').catch(() => {});
        this.endGroup();
        open.delete(this);
        await rm(this.dir, {recursive: true, force: true});
    }

    // The server's end hangs the pane up; what of it ignores that is killed.
    endGroup() {
        if (this.paneGroup > 0) {
            try {
                process.kill(-this.paneGroup, 'SIGKILL');
            } catch {
                // nothing of it is left
            }
        }
    }

    // As close, at once, for a process on its way out.
    endNow() {
        try {
            execFileSync('tmux', ['-L', this.socket, '-f', '/dev/null', 'kill-server'],
                {stdio: 'ignore', env: utf8});
        } catch {
            // the server is gone already
        }
        this.endGroup();
    }
}
