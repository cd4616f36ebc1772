// SPDX-License-Identifier: MIT
// Keeps the page usable offline: on install it stores every file of the
// site (the list that scripts/web.sh writes beside it: the page, its scripts,
// the module and the demo material), and it answers from the network while
// there is one, refreshing what it stored, and from what it stored when
// there is none or it does not answer within a few seconds.
const CACHE = 'quenvale';
const NETWORK_WAIT_MS = 4000; // a network that answers slower than this counts as gone

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const files = await (await fetch('site-files.json', { cache: 'no-store' })).json();
    const cache = await caches.open(CACHE);
    await cache.addAll(['./', ...files]);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      const response = await fetch(request, { signal: AbortSignal.timeout(NETWORK_WAIT_MS) });
      if (response.ok) await cache.put(request, response.clone());
      return response;
    } catch (error) {
      const stored = await cache.match(request, { ignoreSearch: true });
      if (stored) return stored;
      throw error;
    }
  })());
});
