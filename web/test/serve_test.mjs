// The static server's answers: what it serves, with which headers, and the paths it refuses.
// Run with: node --test web/test/serve_test.mjs
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { parseArgs, startServer } from '../serve.mjs';

const SERVE = fileURLToPath(new URL('../serve.mjs', import.meta.url));

// Raw requests: node's http client sends the path as given (fetch would normalise "..").
function request(port, rawPath, method = 'GET') {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: rawPath, method }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () =>
        resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }),
      );
    });
    req.on('error', reject);
    req.end();
  });
}

// ROOT holds the page's files, a sub-folder, a symlink inside and two leading out; a secret
// sits beside ROOT, where no request may reach.
function makeFixture() {
  const base = fs.mkdtempSync(path.join(os.tmpdir(), 'tessera-serve-'));
  const root = path.join(base, 'root');
  fs.mkdirSync(path.join(root, 'sub'), { recursive: true });
  fs.writeFileSync(path.join(base, 'secret.txt'), 'secret');
  fs.writeFileSync(path.join(root, 'index.html'), '<!doctype html><title>t</title>');
  fs.writeFileSync(path.join(root, 'index.js'), 'console.log(1);');
  fs.writeFileSync(path.join(root, 'index.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
  fs.writeFileSync(path.join(root, 'index.data'), Buffer.alloc(1000, 7));
  fs.writeFileSync(path.join(root, 'levels.json'), '{}');
  fs.writeFileSync(path.join(root, 'sub', 'index.html'), 'sub');
  fs.writeFileSync(path.join(root, 'a b.txt'), 'spaced');
  fs.symlinkSync(path.join(root, 'index.js'), path.join(root, 'alias.js'));
  fs.symlinkSync(path.join(base, 'secret.txt'), path.join(root, 'leak.txt'));
  fs.symlinkSync(base, path.join(root, 'up'));
  return { base, root };
}

describe('static server', () => {
  let fixture;
  let served;
  before(async () => {
    fixture = makeFixture();
    served = await startServer(fixture.root);
  });
  after(async () => {
    await served.close();
    fs.rmSync(fixture.base, { recursive: true, force: true });
  });

  test('serves files with their MIME types and no-cache', async () => {
    const cases = [
      ['/', 'text/html; charset=utf-8', '<!doctype html><title>t</title>'],
      ['/index.html?demo', 'text/html; charset=utf-8', '<!doctype html><title>t</title>'],
      ['/index.js', 'text/javascript; charset=utf-8', 'console.log(1);'],
      ['/index.wasm', 'application/wasm', null],
      ['/index.data', 'application/octet-stream', null],
      ['/levels.json', 'application/json; charset=utf-8', '{}'],
      ['/sub/', 'text/html; charset=utf-8', 'sub'],
      ['/a%20b.txt', 'text/plain; charset=utf-8', 'spaced'],
      ['/alias.js', 'text/javascript; charset=utf-8', 'console.log(1);'],
    ];
    for (const [p, type, body] of cases) {
      const res = await request(served.port, p);
      assert.equal(res.status, 200, p);
      assert.equal(res.headers['content-type'], type, p);
      assert.equal(res.headers['cache-control'], 'no-cache', p);
      assert.equal(Number(res.headers['content-length']), res.body.length, p);
      if (body !== null) assert.equal(res.body.toString(), body, p);
    }
    const data = await request(served.port, '/index.data');
    assert.deepEqual(data.body, Buffer.alloc(1000, 7));
  });

  test('refuses paths that leave the root or are malformed', async () => {
    const cases = [
      ['/../secret.txt', 403],
      ['/sub/../../secret.txt', 403],
      ['/%2e%2e/secret.txt', 403],
      ['/%2E%2E%2Fsecret.txt', 403],
      ['/sub/%2e%2e/%2e%2e/secret.txt', 403],
      ['/..%5csecret.txt', 400],
      ['/leak.txt', 403],
      ['/up/secret.txt', 403],
      ['/index.js%00.html', 400],
      ['/%zz', 400],
      ['http://127.0.0.1/index.js', 400],
    ];
    for (const [p, status] of cases) {
      const res = await request(served.port, p);
      assert.equal(res.status, status, p);
      assert.ok(!res.body.toString().includes('secret'), p);
    }
  });

  test('a missing file is a plain 404, the optional remote config too', async () => {
    for (const p of ['/remote_config.json', '/nothing.wasm', '/sub/nothing/']) {
      const res = await request(served.port, p);
      assert.equal(res.status, 404, p);
      assert.equal(res.headers['content-type'], 'text/plain; charset=utf-8', p);
      assert.equal(res.headers['cache-control'], 'no-cache', p);
    }
  });

  test('a folder without its slash redirects to it, on this host', async () => {
    for (const [p, location] of [
      ['/sub', '/sub/'],
      ['/sub?x=1', '/sub/?x=1'],
      ['//sub', '/sub/'],
    ]) {
      const res = await request(served.port, p);
      assert.equal(res.status, 301, p);
      assert.equal(res.headers.location, location, p);
    }
  });

  test('HEAD has headers and no body; other methods are refused', async () => {
    const head = await request(served.port, '/index.data', 'HEAD');
    assert.equal(head.status, 200);
    assert.equal(head.headers['content-length'], '1000');
    assert.equal(head.body.length, 0);
    for (const method of ['POST', 'PUT', 'DELETE', 'OPTIONS']) {
      const res = await request(served.port, '/index.html', method);
      assert.equal(res.status, 405, method);
      assert.equal(res.headers.allow, 'GET, HEAD', method);
    }
  });

  test('listens on the loopback address only', () => {
    assert.equal(served.server.address().address, '127.0.0.1');
    assert.ok(served.port > 0);
    assert.equal(served.url, `http://127.0.0.1:${served.port}/`);
  });
});

describe('command line', () => {
  test('arguments', () => {
    assert.deepEqual(parseArgs(['build-web']), { root: 'build-web', port: 0 });
    assert.deepEqual(parseArgs(['build-web', '--port', '8080']), { root: 'build-web', port: 8080 });
    assert.deepEqual(parseArgs(['--port=0', 'x']), { root: 'x', port: 0 });
    for (const bad of [
      [],
      ['--port', '80'],
      ['a', '--port'],
      ['a', '--port', 'x'],
      ['a', '--port', '70000'],
      ['a', 'b'],
      ['a', '--verbose'],
    ]) {
      assert.throws(() => parseArgs(bad), /usage|--port|one ROOT|unknown option/, bad.join(' '));
    }
  });

  test('prints its one line when listening, serves, and stops on SIGTERM', async () => {
    const fixture = makeFixture();
    const child = spawn(process.execPath, [SERVE, fixture.root], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    try {
      const line = await new Promise((resolve, reject) => {
        let out = '';
        child.stdout.on('data', (d) => {
          out += d;
          if (out.includes('\n')) resolve(out);
        });
        child.on('exit', (code) => reject(new Error(`exited ${code} before listening`)));
      });
      const m = /^Serving (.+) at http:\/\/127\.0\.0\.1:(\d+)\/\n$/.exec(line);
      assert.ok(m, line);
      assert.equal(m[1], fixture.root);
      const res = await request(Number(m[2]), '/index.js');
      assert.equal(res.status, 200);
      const exited = new Promise((resolve) => child.on('exit', resolve));
      child.kill('SIGTERM');
      assert.equal(await exited, 0);
    } finally {
      child.kill('SIGKILL');
      fs.rmSync(fixture.base, { recursive: true, force: true });
    }
  });

  test('a root that is not there is a clear error', async () => {
    const child = spawn(process.execPath, [SERVE, '/nonexistent/tessera-web'], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let err = '';
    child.stderr.on('data', (d) => (err += d));
    const code = await new Promise((resolve) => child.on('exit', resolve));
    assert.equal(code, 1);
    assert.match(err, /no such folder: \/nonexistent\/tessera-web/);
  });
});
