// The last steps of the site's build: the app icons, drawn here as PNG files (a blue screen
// with a cyan double frame and a K, the program's own colours), the small one put in the page
// itself, and a copy of every text
// file compressed with gzip and with brotli beside it (name.gz, name.br), for a server that
// sends a browser the form it accepts.
//
// usage: node site-files.mjs SITE_DIR
import {readdir, readFile, writeFile} from 'node:fs/promises';
import path from 'node:path';
import {brotliCompressSync, constants, deflateSync, gzipSync} from 'node:zlib';

const site = process.argv[2];
if (!site) {
    console.error('usage: node site-files.mjs SITE_DIR');
    process.exit(2);
}

const crcTable = Array.from({length: 256}, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k += 1) {
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    }
    return c >>> 0;
});

function crc32(bytes) {
    let c = 0xffffffff;
    for (const byte of bytes) {
        c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    }
    return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, 'ascii');
    data.copy(out, 8);
    out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
}

// An RGB image as a PNG file; `pixel(x, y)` gives [r, g, b].
function png(size, pixel) {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(size, 0);
    header.writeUInt32BE(size, 4);
    header[8] = 8;  // bits per channel
    header[9] = 2;  // RGB
    const raw = Buffer.alloc(size * (1 + 3 * size));
    for (let y = 0; y < size; y += 1) {
        const row = y * (1 + 3 * size);
        for (let x = 0; x < size; x += 1) {
            const [r, g, b] = pixel(x, y);
            raw[row + 1 + 3 * x] = r;
            raw[row + 2 + 3 * x] = g;
            raw[row + 3 + 3 * x] = b;
        }
    }
    return Buffer.concat([
        Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
        chunk('IDAT', deflateSync(raw, {level: 9})), chunk('IEND', Buffer.alloc(0))
    ]);
}

// The K on a grid of 5 by 7 cells.
const letter = ['X...X', 'X..X.', 'X.X..', 'XX...', 'X.X..', 'X..X.', 'X...X'];
const blue = [0, 0, 0xaa];
const cyan = [0x55, 0xff, 0xff];
const white = [0xff, 0xff, 0xff];

function icon(size) {
    const unit = size / 32;
    return png(size, (x, y) => {
        const u = x / unit;
        const v = y / unit;
        // The frame: two lines near the edge (which is why the icons are not offered as
        // maskable: a mask's safe zone, a circle of 80% of the icon, would cut its corners).
        const edge = Math.min(u, v, 32 - u, 32 - v);
        if ((edge >= 5 && edge < 6) || (edge >= 7 && edge < 8)) {
            return cyan;
        }
        const column = Math.floor((u - 11) / 2);
        const row = Math.floor((v - 9) / 2);
        if (column >= 0 && column < 5 && row >= 0 && row < 7 && letter[row][column] === 'X') {
            return white;
        }
        return blue;
    });
}

await writeFile(path.join(site, 'korva-icon-192.png'), icon(192));
await writeFile(path.join(site, 'korva-icon-512.png'), icon(512));
// The page's own small icon is in the page, so that the browser fetches no image for the
// tab while it fetches the app icon for the manifest: one fetch of an icon on a first visit.
const index = path.join(site, 'index.html');
const html = await readFile(index, 'utf8');
const small = `data:image/png;base64,${icon(32).toString('base64')}`;
await writeFile(index, html.replace('rel="icon" href="korva-icon-192.png"', `rel="icon" href="${small}"`));

const compressible = /\.(html|js|css|wasm|webmanifest|txt)$/;
for (const name of await readdir(site)) {
    if (!compressible.test(name)) {
        continue;
    }
    const body = await readFile(path.join(site, name));
    await writeFile(path.join(site, name + '.gz'), gzipSync(body, {level: 9}));
    await writeFile(
        path.join(site, name + '.br'), brotliCompressSync(body, {
            params: {
                [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
                [constants.BROTLI_PARAM_SIZE_HINT]: body.length
            }
        }));
}
