// The native programs on a real terminal, for the browser tests to compare with: tmux runs one
// at 80x25 on a private server, with a UTF-8 locale, in a folder of its own (where korva.prn
// lands) and with a stand-in lp on PATH that keeps each print job as a file.
import { execFile } from "node:child_process";
import { mkdtemp, rm, writeFile, chmod, mkdir, readdir, readFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { repo } from "./browser.mjs";

const run = promisify(execFile);
export const nativeProgram = {
  plain: process.env.KORVA_PROGRAM ?? path.join(repo, "build", "plain", "korva"),
  screen: process.env.KORVASCR_PROGRAM ?? path.join(repo, "build", "screen", "korvascr"),
};
const utf8 = { ...process.env, LANG: "C.UTF-8", LC_ALL: "C.UTF-8" };
let sessions = 0;

export class NativeSession {
  static async start(edition) {
    const dir = await mkdtemp(path.join(tmpdir(), "korva-native-"));
    const session = new NativeSession(dir, `korva-web-${process.pid}-${sessions++}`);
    await mkdir(path.join(dir, "bin"));
    await mkdir(path.join(dir, "jobs"));
    // lp's stand-in: each job, exactly as it was handed over, in jobs/ under its number.
    const lp = path.join(dir, "bin", "lp");
    await writeFile(lp, `#!/bin/sh\nn=$(ls "${dir}/jobs" | wc -l)\ncat > "${dir}/jobs/$n"\n`);
    await chmod(lp, 0o755);
    const script = path.join(dir, "run.sh");
    await writeFile(script, `cd "${dir}"\nPATH="${dir}/bin:$PATH" "${nativeProgram[edition]}"\n` +
                            `echo $? > status\nexec cat > /dev/null\n`);
    await session.tmux("start-server", ";", "set-option", "-g", "status", "off", ";",
                       "new-session", "-d", "-s", "web", "-x", "80", "-y", "25",
                       "env", "TERM=screen", "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "sh", script);
    return session;
  }

  constructor(dir, socket) {
    this.dir = dir;
    this.socket = socket;
  }

  async tmux(...args) {
    const { stdout } = await run("tmux", ["-L", this.socket, "-f", "/dev/null", ...args],
                                 { env: utf8 });
    return stdout;
  }

  // Literal text, or a tmux key name (Enter, C-c).
  type(text) {
    return this.tmux("send-keys", "-t", "web", "-l", text);
  }
  press(key) {
    return this.tmux("send-keys", "-t", "web", key);
  }

  // The pane's 25 rows, trailing blanks left out, and the cursor.
  async screen() {
    const text = await this.tmux("capture-pane", "-p", "-t", "web");
    const rows = text.split("\n").slice(0, 25).map((row) => row.trimEnd());
    while (rows.length < 25) {
      rows.push("");
    }
    const [row, column] = (await this.tmux("display-message", "-p", "-t", "web",
                                           "#{cursor_y} #{cursor_x}")).trim().split(" ").map(Number);
    return { rows, cursor: { row, column } };
  }

  // The print jobs lp was handed so far, in order, as bytes.
  async printJobs() {
    const names = (await readdir(path.join(this.dir, "jobs"))).sort((a, b) => a - b);
    return Promise.all(names.map((name) => readFile(path.join(this.dir, "jobs", name))));
  }

  file(name) {
    return readFile(path.join(this.dir, name));
  }

  async close() {
    await this.tmux("kill-server").catch(() => {});
    await rm(this.dir, { recursive: true, force: true });
  }
}
