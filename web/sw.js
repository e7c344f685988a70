// Skidlark's service worker: keeps the game's files, so that the game starts with no network
// (it then plays offline, as the desktop game does when its backend is unreachable).
//
// web/finish-build.py writes the build's copy, with the build's version and file list in
// place of the two values below; a new build is a new version, so the browser installs the
// new worker, which fills a cache of its own and drops the older ones.
//   - the game's files: from the cache, else the network;
//   - the page itself (any address of it, such as ?link=...): the same;
//   - the backend's API (/health, /players, /scores, /config), the page's backend settings
//     (/backend.json, made by the server) and anything else of another origin or method:
//     never touched, so the game sees the network as it is.
"use strict";

const VERSION = "@VERSION@";
const FILES = ["@FILES@"];
const CACHE = "skidlark-" + VERSION;
const PREFIX = "skidlark-";
const API = /^\/((health|players|scores|config)(\/|$)|backend\.json$)/;

self.addEventListener("install", (event) => {
    event.waitUntil((async () => {
        const cache = await caches.open(CACHE);
        // Files with hashed names come from the browser's own cache when the page fetched
        // them already (they never change); the others are checked with the server.
        await cache.addAll(FILES.map((f) => new Request(f, { cache: /\.[0-9a-f]{8,}\./.test(f) ? "default" : "no-cache" })));
        await self.skipWaiting();
    })());
});

self.addEventListener("activate", (event) => {
    event.waitUntil((async () => {
        for (const name of await caches.keys()) {
            if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
        }
        await self.clients.claim();
    })());
});

self.addEventListener("fetch", (event) => {
    const request = event.request;
    if (request.method !== "GET") return;
    const url = new URL(request.url);
    if (url.origin !== self.location.origin || API.test(url.pathname)) return;
    event.respondWith((async () => {
        const cache = await caches.open(CACHE);
        // The page under any query (deep links) is the page.
        const page = request.mode === "navigate";
        const hit = await cache.match(request, { ignoreSearch: page });
        if (hit) return hit;
        try {
            return await fetch(request);
        } catch (e) {
            if (page) {
                const start = await cache.match("./");
                if (start) return start;
            }
            throw e;
        }
    })());
});

// The page asks which build it runs from (tests and the about box).
self.addEventListener("message", (event) => {
    if (event.data === "version" && event.ports[0]) event.ports[0].postMessage(VERSION);
});
