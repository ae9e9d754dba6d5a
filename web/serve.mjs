// A static server for the site on loopback, for a person to try the page (make serve) and for
// the browser tests. Nothing but files is served: the page does all of Korva's work itself.
// A file is sent in the compressed form the browser accepts when the site has it beside the
// file (name.br, name.gz), and a browser may keep what it was sent if it asks again first.
// Only files that are inside the site once every link on the way is followed are served; only
// GET and HEAD are answered (405 otherwise); a request for one range of bytes gets that range
// (206), or 416 when the file has none of it.
import {readFile, realpath, stat} from 'node:fs/promises';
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

// True when `file` is below `root`; `root + sep` keeps a sibling folder whose name starts with
// the site's (site-old beside site) outside.
function inside(root, file) {
    return file.startsWith(root + path.sep);
}

// The file at `file`, with every link followed, when it is a plain file inside the site.
async function siteFile(root, file) {
    const real = await realpath(file);
    if (!inside(root, real)) {
        return null;
    }
    const info = await stat(real);
    return info.isFile() ? {path: real, info} : null;
}

// The file to send: its compressed form when the browser accepts one the site has. None when
// the site has no such file (a link that leads out of the site counts as none).
async function chosen(root, file, request) {
    for (const [encoding, suffix] of encodings(request)) {
        try {
            const found = await siteFile(root, file + suffix);
            if (found) {
                return {...found, encoding};
            }
        } catch {
            // not compressed that way
        }
    }
    try {
        const found = await siteFile(root, file);
        return found ? {...found, encoding: null} : null;
    } catch {
        return null;
    }
}

// The one range of bytes a Range header asks of a file of `size` bytes: {start, end} (end
// included), 'unsatisfiable' when the file holds none of it, or null to send the whole file (no
// header, a header this server does not read, or several ranges, which a server may answer
// with the whole file).
function askedRange(header, size) {
    const match = /^bytes=(\d*)-(\d*)$/.exec((header ?? '').trim());
    if (!match || (match[1] === '' && match[2] === '')) {
        return null;
    }
    if (match[1] === '') {
        // The last n bytes.
        const length = Number(match[2]);
        if (length === 0 || size === 0) {
            return 'unsatisfiable';
        }
        return {start: Math.max(0, size - length), end: size - 1};
    }
    const start = Number(match[1]);
    const end = match[2] === '' ? size - 1 : Math.min(Number(match[2]), size - 1);
    if (match[2] !== '' && Number(match[2]) < start) {
        return null;  // not a valid range: ignored, as the header would be
    }
    return start < size ? {start, end} : 'unsatisfiable';
}

// Serves `dir` on 127.0.0.1 at `port` (0: a free one); resolves to { url, close }.
export async function serveSite(dir, port) {
    // The site's own place, its links followed, for every file's to be compared with.
    const root = await realpath(path.resolve(dir));
    const server = createServer(async (request, response) => {
        if (request.method !== 'GET' && request.method !== 'HEAD') {
            response.writeHead(405, {'Allow': 'GET, HEAD'}).end();
            return;
        }
        let name;
        try {
            name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
        } catch {
            response.writeHead(400).end();  // a malformed address: refused, the server goes on
            return;
        }
        const file = path.join(root, name === '/' ? 'index.html' : name);
        if (!inside(root, file)) {
            response.writeHead(403).end();
            return;
        }
        const sent = await chosen(root, file, request);
        if (!sent) {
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
            'Accept-Ranges': 'bytes',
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
        let body;
        try {
            body = await readFile(sent.path);
        } catch {
            response.writeHead(404).end();
            return;
        }
        // A range of another version of the file (If-Range names an older tag) would not fit
        // what the browser holds: it gets the whole file instead.
        const ifRange = request.headers['if-range'];
        const range = ifRange === undefined || ifRange === tag ?
            askedRange(request.headers['range'], body.length) :
            null;
        let status = 200;
        if (range === 'unsatisfiable') {
            response.writeHead(416, {...headers, 'Content-Range': `bytes */${body.length}`}).end();
            return;
        }
        if (range) {
            status = 206;
            headers['Content-Range'] = `bytes ${range.start}-${range.end}/${body.length}`;
            body = body.subarray(range.start, range.end + 1);
        }
        response.writeHead(status, {...headers, 'Content-Length': body.length});
        response.end(request.method === 'HEAD' ? undefined : body);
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
