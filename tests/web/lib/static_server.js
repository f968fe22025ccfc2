// A static file server for the built page, on localhost only: what
// scripts/web-serve runs and what the browser tests load the page from.
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".txt": "text/plain; charset=utf-8",
};

// Serves `root` on 127.0.0.1:`port` (0: a free port); resolves to the
// server, whose address().port is the port taken.
function ServeFolder(root, port = 0) {
  const base = path.resolve(root);
  const server = http.createServer((request, response) => {
    const urlPath = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    const file = path.resolve(base, "." + (urlPath.endsWith("/") ? urlPath + "index.html" : urlPath));
    if (file !== base && !file.startsWith(base + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
        return;
      }
      response.writeHead(200, {
        "Content-Type": kTypes[path.extname(file)] || "application/octet-stream",
        "Cache-Control": "no-cache",
      });
      response.end(data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

module.exports = { ServeFolder };

if (require.main === module) {
  const root = process.argv[2];
  const port = Number(process.argv[3] || 8080);
  if (!root || !fs.existsSync(path.join(root, "index.html"))) {
    console.error(`usage: static_server.js SITE_DIR [PORT]  (SITE_DIR holds index.html)`);
    process.exit(2);
  }
  ServeFolder(root, port).then((server) => {
    console.log(`Tickwave: http://localhost:${server.address().port}/  (Ctrl+C ends)`);
  }, (error) => {
    console.error(`could not serve on port ${port}: ${error.message}`);
    process.exit(1);
  });
}
