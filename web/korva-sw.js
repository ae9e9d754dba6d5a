// The site's service worker: it keeps the site's files, so the page works without a network
// after the first visit. The network comes first (a new build is used as soon as it is there);
// the kept copy answers when the network does not. The page and its terminal are kept when
// the worker is installed; the editions' programs when a page says so: the one it loaded, then
// the other, so that after a first visit to either edition both open offline.
'use strict';

const store = 'korva-site';
const shell = [
    './', 'index.html', 'korva-start.js', 'korva-page.js', 'korva-page.css', 'xterm.js',
    'xterm.css', 'korva.webmanifest', 'korva-icon-192.png', 'korva-icon-512.png'
];

self.addEventListener('install', (event) => {
    event.waitUntil(
        caches.open(store).then((cache) => cache.addAll(shell)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => { event.waitUntil(self.clients.claim()); });

// Files to keep, one list after another in the order the page sends them (its own edition's
// program first, then the other's).
let keeping = Promise.resolve();
self.addEventListener('message', (event) => {
    const keep = event.data?.keep;
    if (Array.isArray(keep)) {
        keeping = keeping.then(() => caches.open(store))
                      .then((cache) => cache.addAll(keep))
                      .catch(() => {});
        event.waitUntil(keeping);
    }
});

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
        return;
    }
    event.respondWith((async () => {
        let response;
        try {
            response = await fetch(request);
        } catch (failure) {
            const kept = await caches.match(request, {ignoreSearch: true});
            if (kept) {
                return kept;
            }
            throw failure;
        }
        // A server that fails (a 5xx) is as good as none: the kept copy serves where there is
        // one.
        if (response.status >= 500) {
            const kept = await caches.match(request, {ignoreSearch: true});
            if (kept) {
                return kept;
            }
        }
        // Whole answers only are kept (a part of a file, status 206, cannot be), and keeping
        // one that fails keeps nothing; nor one that came by a redirect, which a browser will
        // not take as the answer to a page's own request.
        if (response.status === 200 && !response.redirected) {
            const copy = response.clone();
            event.waitUntil(
                caches.open(store).then((cache) => cache.put(request, copy)).catch(() => {}));
        }
        return response;
    })());
});
