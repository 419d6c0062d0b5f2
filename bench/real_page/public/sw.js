// Caches the app's files (the build's list, precache.json) at install and
// answers the app's requests from the cache first, as an offline-capable
// page does. Only GET requests are the cache's: reports go to the network.
const CACHE = 'app-v1';

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const files = await (await fetch('/precache.json', {cache: 'no-store'})).json();
    const cache = await caches.open(CACHE);
    await cache.addAll(['/', ...files.map((file) => '/' + file)]);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const {request} = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => (await caches.match(request)) || fetch(request))());
});
