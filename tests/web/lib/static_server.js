// A static file server for the built page: what scripts/web-serve runs and
// what the browser tests load the page from. Text and WebAssembly go out
// gzip-compressed to a browser that takes it; on 127.0.0.1 unless another
// address is asked for.
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");
const zlib = require("zlib");

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".txt": "text/plain; charset=utf-8",
  ".svg": "image/svg+xml",
  ".webmanifest": "application/manifest+json",
};
const kCompressed = new Set([".html", ".js", ".css", ".wasm", ".txt", ".svg", ".webmanifest"]);

// The gzip of each file, made once per version (its modification time).
const gzipped = new Map();
function Gzipped(file, stat, data) {
  const key = `${file}:${stat.mtimeMs}:${stat.size}`;
  if (!gzipped.has(key)) gzipped.set(key, zlib.gzipSync(data, { level: 9 }));
  return gzipped.get(key);
}

// Serves `root` on `host`:`port` (0: a free port); `extra` maps a URL
// path to a Buffer served beside the folder's files (the tests' own).
// Resolves to the server, whose address().port is the port taken.
function ServeFolder(root, { port = 0, host = "127.0.0.1", extra = {} } = {}) {
  const base = path.resolve(root);
  const server = http.createServer((request, response) => {
    let urlPath;
    try {
      urlPath = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    } catch (error) {
      response.writeHead(400).end();
      return;
    }
    if (urlPath in extra) {
      const data = extra[urlPath];
      response.writeHead(200, {
        "Content-Type": kTypes[path.extname(urlPath)] || "application/octet-stream",
        "Content-Length": data.length,
        "Cache-Control": "no-cache",
      });
      response.end(data);
      return;
    }
    const file = path.resolve(base, "." + (urlPath.endsWith("/") ? urlPath + "index.html" : urlPath));
    if (file !== base && !file.startsWith(base + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.stat(file, (statError, stat) => {
      if (statError || !stat.isFile()) {
        response.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
        return;
      }
      fs.readFile(file, (error, data) => {
        if (error) {
          response.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
          return;
        }
        const extension = path.extname(file);
        const headers = {
          "Content-Type": kTypes[extension] || "application/octet-stream",
          "Cache-Control": "no-cache",
          "Vary": "Accept-Encoding",
        };
        const accepts = /\bgzip\b/.test(request.headers["accept-encoding"] || "");
        if (accepts && kCompressed.has(extension)) {
          data = Gzipped(file, stat, data);
          headers["Content-Encoding"] = "gzip";
        }
        headers["Content-Length"] = data.length;
        response.writeHead(200, headers);
        response.end(request.method === "HEAD" ? undefined : data);
      });
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = { ServeFolder };

function Usage() {
  console.error("usage: static_server.js SITE_DIR [--host=ADDRESS] [--port=PORT | PORT]\n" +
                "  (SITE_DIR holds index.html; --host=0.0.0.0 lets other machines in)");
  process.exit(2);
}

if (require.main === module) {
  const args = process.argv.slice(2);
  const root = args.shift();
  let host = "127.0.0.1";
  let port = 8080;
  for (let i = 0; i < args.length; ++i) {
    const [key, inline] = args[i].split(/=(.*)/s);
    const value = () => (inline !== undefined ? inline : args[++i]);
    if (key === "--host") host = value();
    else if (key === "--port") port = Number(value());
    else if (/^\d+$/.test(key)) port = Number(key);
    else Usage();
  }
  if (!root || !fs.existsSync(path.join(root, "index.html")) || !Number.isInteger(port) || !host) {
    Usage();
  }
  ServeFolder(root, { port, host }).then((server) => {
    const shown = host === "0.0.0.0" || host === "::" ? "THIS-MACHINE'S-ADDRESS" : host;
    console.log(`Tickwave: http://${shown.includes(":") ? `[${shown}]` : shown}:` +
                `${server.address().port}/  (Ctrl+C ends)`);
  }, (error) => {
    console.error(`could not serve on ${host} port ${port}: ${error.message}`);
    process.exit(1);
  });
}
