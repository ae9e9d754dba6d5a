// A static server for the site on loopback, for a person to try the page (make serve) and for
// the browser tests. Nothing but files is served: the page does all of Korva's work itself.
// A file is sent in the compressed form the browser accepts when the site has it beside the
// file (name.br, name.gz), and a browser may keep what it was sent if it asks again first.
import {readFile, stat} from 'node:fs/promises';
import {createServer} from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.txt': 'text/plain',
    '.webmanifest': 'application/manifest+json',
    '.png': 'image/png',
};

// Brotli before gzip, each only when the request accepts it (a q of 0 refuses it).
function encodings(request) {
    const accepted = new Map();
    for (const part of (request.headers['accept-encoding'] ?? '').split(',')) {
        const [name, ...rest] = part.trim().toLowerCase().split(';');
        const q = rest.map((p) => /^\s*q=([\d.]+)/.exec(p)).find(Boolean);
        accepted.set(name, q ? Number(q[1]) : 1);
    }
    return [['br', '.br'], ['gzip', '.gz']].filter(([name]) => (accepted.get(name) ?? 0) > 0);
}

// The file to send: its compressed form when the browser accepts one the site has.
async function chosen(file, request) {
    for (const [encoding, suffix] of encodings(request)) {
        try {
            const info = await stat(file + suffix);
            if (info.isFile()) {
                return {path: file + suffix, encoding, info};
            }
        } catch {
            // not compressed that way
        }
    }
    const info = await stat(file);
    if (!info.isFile()) {
        throw new Error('not a file');
    }
    return {path: file, encoding: null, info};
}

// Serves `dir` on 127.0.0.1 at `port` (0: a free one); resolves to { url, close }.
export async function serveSite(dir, port) {
    const root = path.resolve(dir);
    const server = createServer(async (request, response) => {
        let name;
        try {
            name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
        } catch {
            response.writeHead(400).end();  // a malformed address: refused, the server goes on
            return;
        }
        const file = path.join(root, name === '/' ? 'index.html' : name);
        if (!file.startsWith(root + path.sep)) {
            response.writeHead(403).end();
            return;
        }
        let sent;
        try {
            sent = await chosen(file, request);
        } catch {
            response.writeHead(404).end();
            return;
        }
        // Each form of each version of a file has its own tag; a browser that has it is told so.
        const tag = `"${sent.info.size.toString(16)}-${Math.floor(sent.info.mtimeMs).toString(16)}${
            sent.encoding ? '-' + sent.encoding : ''}"`;
        const headers = {
            'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
            'Cache-Control': 'no-cache',
            'ETag': tag,
            'Vary': 'Accept-Encoding',
            // Each file is only what its type says (a script is never taken for a page).
            'X-Content-Type-Options': 'nosniff',
        };
        if (sent.encoding) {
            headers['Content-Encoding'] = sent.encoding;
        }
        if (request.headers['if-none-match'] === tag) {
            response.writeHead(304, headers).end();
            return;
        }
        try {
            const body = await readFile(sent.path);
            response.writeHead(200, {...headers, 'Content-Length': body.length});
            response.end(request.method === 'HEAD' ? undefined : body);
        } catch {
            response.writeHead(404).end();
        }
    });
    await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
    return {
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((r) => {
            server.close(r);
            server.closeAllConnections();
        })
    };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const [dir = 'build-web/site', port = '8000'] = process.argv.slice(2);
    const site = await serveSite(dir, Number(port));
    console.log(`Korva is served at ${site.url} (Ctrl-C stops the server)`);
}
