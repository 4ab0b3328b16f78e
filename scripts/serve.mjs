// A small static server for the built page on 127.0.0.1. Used by `./run --browser` and by the
// browser tests. Usage: node scripts/serve.mjs [DIR] [PORT] (port 0 or none: a free one).
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webp': 'image/webp',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.mp3': 'audio/mpeg',
  '.wav': 'audio/wav',
  '.ktx': 'image/ktx',
};

// The file `path` names inside `top`, or null when the path would leave it.
function inside(top, path) {
  const file = normalize(join(top, path));
  return file === top || file.startsWith(top + sep) ? file : null;
}

async function isFile(file) {
  try {
    return (await stat(file)).isFile();
  } catch {
    return false;
  }
}

// Serves `root` until the returned server is closed. A file of `over` (the browser tests' build of the
// module) wins over the root's file of the same path. Paths never leave the root; a missing file is 404.
export function serve(root, port = 0, { over } = {}) {
  const top = resolve(root);
  const overTop = over ? resolve(over) : null;
  const server = createServer(async (req, res) => {
    try {
      const url = new URL(req.url, 'http://127.0.0.1');
      let path = decodeURIComponent(url.pathname);
      if (path.endsWith('/')) path += 'index.html';
      let file = inside(top, path);
      if (!file) {
        res.writeHead(403).end('forbidden');
        return;
      }
      const overFile = overTop && inside(overTop, path);
      if (overFile && await isFile(overFile)) file = overFile;
      const info = await stat(file);
      if (!info.isFile()) throw new Error('not a file');
      const body = await readFile(file);
      res.writeHead(200, {
        'content-type': TYPES[extname(file).toLowerCase()] || 'application/octet-stream',
        'content-length': body.length,
        'cache-control': 'no-cache',
      });
      res.end(req.method === 'HEAD' ? undefined : body);
    } catch {
      res.writeHead(404, { 'content-type': 'text/plain' }).end('not found');
    }
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => ok(server));
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const root = process.argv[2] || 'build/web/page';
  const port = Number(process.argv[3] || 0);
  const server = await serve(root, port);
  console.log(`Scorvane Jubilo is at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops it)`);
  const stop = () => server.close(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}
