// Keeps the site's files so that the page works offline once loaded: the
// files are stored on install; a request goes to the server first (so a
// rebuilt site is seen at once) and is answered from the store when the
// server cannot be reached.
const kStore = 'quorvane-site-1';
const kFiles = [
  './', './index.html', './style.css', './manifest.webmanifest', './player.js', './render.js',
  './worker.js', './qvdecoder.js', './qvcore.js', './qvcore.wasm', './qvcore-simd.js', './qvcore-simd.wasm',
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kStore).then((store) => store.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k !== kStore).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(
    fetch(event.request).catch(() =>
      caches.match(event.request, { ignoreSearch: true }).then((hit) => hit || Response.error())),
  );
});
