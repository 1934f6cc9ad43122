'use strict';
// Offline once loaded: every file of the page is kept in the browser's cache when the page is
// first opened. Each request goes to the network first, so a page that changed is seen at
// once and the cache follows it; when the network does not answer, the cache does.

const kCache = 'glyphcut-page';
const kFiles = ['./', 'index.html', 'page.css', 'page.js', 'glyphcut.js', 'glyphcut.wasm',
                'glyphcut-tools.js', 'glyphcut-tools.wasm', 'ROSE.PCX', 'icon.svg', 'icon-192.png',
                'icon-512.png', 'manifest.webmanifest'];

self.addEventListener('install', event => {
  event.waitUntil(caches.open(kCache)
                      .then(cache => cache.addAll(kFiles))
                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    try {
      const response = await fetch(request);
      if (response.ok) {
        const copy = response.clone();
        event.waitUntil(caches.open(kCache).then(cache => cache.put(request, copy)));
      }
      return response;
    } catch (error) {
      const cached = await caches.match(request, {ignoreSearch: true});
      if (cached) return cached;
      throw error;
    }
  })());
});
