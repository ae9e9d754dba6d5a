// A static server for the site on loopback, for a person to try the page (make serve) and for
// the browser tests. Nothing but files is served: the page does all of Korva's work itself.
import {readFile} from 'node:fs/promises';
import {createServer} from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.txt': 'text/plain',
};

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
        try {
            const body = await readFile(file);
            response.writeHead(200, {
                'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
                'Cache-Control': 'no-store',
                // Each file is only what its type says (a script is never taken for a page).
                'X-Content-Type-Options': 'nosniff',
            });
            response.end(body);
        } catch {
            response.writeHead(404).end();
        }
    });
    await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
    return {
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((r) => server.close(r))
    };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const [dir = 'build-web/site', port = '8000'] = process.argv.slice(2);
    const site = await serveSite(dir, Number(port));
    console.log(`Korva is served at ${site.url} (Ctrl-C stops the server)`);
}
