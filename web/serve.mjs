// A small static file server for the browser build, on 127.0.0.1 only.
//
//   node web/serve.mjs ROOT [--port N]
//
// Prints one line, "Serving ROOT at http://127.0.0.1:PORT/", once it listens (port 0 or no
// --port: a free port). Serves the files under ROOT and nothing else: a request path that leaves
// ROOT, literally, percent-encoded or through a symlink, is refused. "/" (and any folder path
// ending in "/") serves the folder's index.html. Every answer says "Cache-Control: no-cache", so
// a reload after a new build never runs the old one.
//
// The browser test imports startServer() and runs it in its own process.

import fs from 'node:fs';
import fsp from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const MIME_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
  '.map': 'application/json; charset=utf-8',
};

function mimeType(file) {
  return MIME_TYPES[path.extname(file).toLowerCase()] ?? 'application/octet-stream';
}

function isInside(root, target) {
  return target === root || target.startsWith(root.endsWith(path.sep) ? root : root + path.sep);
}

// The file a request path names under realRoot, or {status} when there is none to serve.
// realRoot must already be resolved through its own symlinks.
export async function resolveRequestPath(realRoot, rawPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(rawPath);
  } catch {
    return { status: 400 };
  }
  // A NUL or a backslash has no business in a file name here; refusing them keeps the check
  // below the only path logic that matters.
  if (!decoded.startsWith('/') || decoded.includes('\0') || decoded.includes('\\')) {
    return { status: 400 };
  }
  const segments = decoded.split('/');
  if (segments.some((s) => s === '..')) return { status: 403 };
  let target = path.resolve(realRoot, '.' + decoded);
  if (!isInside(realRoot, target)) return { status: 403 };
  if (decoded.endsWith('/')) target = path.join(target, 'index.html');

  let real;
  try {
    real = await fsp.realpath(target);
  } catch {
    return { status: 404 };
  }
  if (!isInside(realRoot, real)) return { status: 403 };
  let stat;
  try {
    stat = await fsp.stat(real);
  } catch {
    return { status: 404 };
  }
  // One leading slash only, so the redirect never reads as "//host/" (another site).
  if (stat.isDirectory()) return { status: 301, location: '/' + rawPath.replace(/^\/+/, '') + '/' };
  if (!stat.isFile()) return { status: 404 };
  return { status: 200, file: real, size: stat.size };
}

function sendPlain(res, status, text, extraHeaders = {}) {
  const body = Buffer.from(text + '\n');
  res.writeHead(status, {
    'Content-Type': 'text/plain; charset=utf-8',
    'Content-Length': body.length,
    'Cache-Control': 'no-cache',
    ...extraHeaders,
  });
  res.end(res.req.method === 'HEAD' ? undefined : body);
}

const STATUS_TEXT = { 400: 'Bad request', 403: 'Forbidden', 404: 'Not found' };

async function handle(realRoot, req, res) {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    sendPlain(res, 405, 'Method not allowed', { Allow: 'GET, HEAD' });
    return;
  }
  // Only the path matters; the query (?demo, ?picture=...) is the page's business.
  const rawPath = (req.url ?? '/').split(/[?#]/, 1)[0] || '/';
  const found = await resolveRequestPath(realRoot, rawPath);
  if (found.status === 301) {
    const query = (req.url ?? '').slice(rawPath.length);
    sendPlain(res, 301, 'Moved', { Location: found.location + query });
    return;
  }
  if (found.status !== 200) {
    sendPlain(res, found.status, STATUS_TEXT[found.status]);
    return;
  }
  res.writeHead(200, {
    'Content-Type': mimeType(found.file),
    'Content-Length': found.size,
    'Cache-Control': 'no-cache',
    'X-Content-Type-Options': 'nosniff',
  });
  if (req.method === 'HEAD') {
    res.end();
    return;
  }
  const stream = fs.createReadStream(found.file);
  stream.on('error', () => res.destroy());
  stream.pipe(res);
}

// Starts serving root on 127.0.0.1:port (0: a free one). Resolves to {server, port, url,
// close()} once listening; rejects when root is not a folder or the port cannot be had.
export async function startServer(root, { port = 0 } = {}) {
  const realRoot = await fsp.realpath(root).catch(() => {
    throw new Error(`no such folder: ${root}`);
  });
  if (!(await fsp.stat(realRoot)).isDirectory()) throw new Error(`not a folder: ${root}`);
  const server = http.createServer((req, res) => {
    handle(realRoot, req, res).catch(() => {
      if (!res.headersSent) sendPlain(res, 500, 'Internal error');
      else res.destroy();
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      resolve();
    });
  });
  const actualPort = server.address().port;
  return {
    server,
    root: realRoot,
    port: actualPort,
    url: `http://127.0.0.1:${actualPort}/`,
    close: () =>
      new Promise((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
      }),
  };
}

// Command line: ROOT [--port N]. Returns {root, port} or throws with a usage message.
export function parseArgs(argv) {
  const usage = 'usage: node web/serve.mjs ROOT [--port N]';
  let root;
  let port = 0;
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (arg === '--port' || arg.startsWith('--port=')) {
      const value = arg === '--port' ? argv[++i] : arg.slice('--port='.length);
      if (value === undefined || !/^\d+$/.test(value) || Number(value) > 65535) {
        throw new Error(
          `--port needs a number from 0 to 65535, got ${value ?? 'nothing'}\n${usage}`,
        );
      }
      port = Number(value);
    } else if (arg === '-h' || arg === '--help') {
      throw new Error(usage);
    } else if (arg.startsWith('-')) {
      throw new Error(`unknown option ${arg}\n${usage}`);
    } else if (root === undefined) {
      root = arg;
    } else {
      throw new Error(`one ROOT only, got ${root} and ${arg}\n${usage}`);
    }
  }
  if (root === undefined) throw new Error(usage);
  return { root, port };
}

async function main() {
  let args;
  try {
    args = parseArgs(process.argv.slice(2));
  } catch (e) {
    console.error(e.message);
    process.exit(2);
  }
  let served;
  try {
    served = await startServer(args.root, { port: args.port });
  } catch (e) {
    const why = e.code === 'EADDRINUSE' ? `port ${args.port} is in use` : e.message;
    console.error(`serve: ${why}`);
    process.exit(1);
  }
  console.log(`Serving ${args.root} at ${served.url}`);
  const stop = () => served.close().then(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  await main();
}
