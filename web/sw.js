// The page's service worker: the page's own files are kept in a cache, so
// that the page loads again without a network. Each is fetched afresh
// while the network answers (a new build shows at once), and taken from
// the cache when it does not. Files the page fetches for a link (?url=)
// are not kept.
"use strict";

const kCacheName = "tickwave-page";
const kPageFiles = [
  "./", "index.html", "style.css", "keys.js", "file_checks.js", "screen_fit.js",
  "speaker_out.js", "page.js", "tickwave.js", "tickwave.wasm", "manifest.webmanifest",
  "icon.svg", "icon-192.png", "icon-512.png",
];
const kPagePaths = new Set(kPageFiles.map((file) => new URL(file, self.location).pathname));

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(kCacheName).then((cache) => cache.addAll(kPageFiles))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== self.location.origin ||
      !kPagePaths.has(url.pathname)) {
    return;
  }
  event.respondWith((async () => {
    const cache = await caches.open(kCacheName);
    try {
      const response = await fetch(request);
      // The page's query (?url=, ?test) is no part of the file.
      if (response.ok) await cache.put(url.pathname, response.clone());
      return response;
    } catch (error) {
      const kept = await cache.match(url.pathname);
      if (kept) return kept;
      throw error;
    }
  })());
});
