// The browser test: the built page (build-web/) served on a free loopback port and played in
// headless Chromium on a phone-sized portrait screen with touch.
//
//   node web/test/browser_test.mjs [BUILD_WEB_DIR]      (default: build-web/ of this tree,
//                                                         or TESSERA_WEB_DIR when set)
//
// Checks, each in a fresh browser context (an empty IndexedDB: a new player):
//   load     the page loads without a console error and draws a frame that is not blank;
//   drag     a touch drag on the floor moves the character;
//   persist  the autopilot (?demo) paints cells and earns coins; after a reload without ?demo
//            the painted cells and the coins are still there;
//   settings a tap on the settings gear opens its panel;
//   import   a PNG picked in the page's file picker, at the size tapped on the game's card,
//            becomes a block of the player's own on the map, still there after a reload.
// Any console error or uncaught page error fails the check it happens in. Screenshots go to
// BUILD_WEB_DIR/screenshots/. The benchmark lines give the page's gzipped size and the time
// from navigation to the first game frame; they are printed, not checked. The last line reads
// "browser: N passed, N failed"; the exit status is 0 only when nothing failed.
//
// The page's test hook, window.tesseraTest, is the only thing waited on: every wait polls it
// with a time limit (scaled by TESSERA_BROWSER_TIME_SCALE, default 1, on a slow machine) and
// says what it was waiting for when the limit passes.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import { chromium } from 'playwright-core';

import { startServer } from '../serve.mjs';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const CHROMIUM = process.env.TESSERA_CHROMIUM || '/usr/bin/chromium';
// Headless Chromium draws WebGL 2 through SwiftShader with these; the rest keep it off the
// network and out of /dev/shm (small in containers).
const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--enable-unsafe-swiftshader',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-quic',
  '--disable-dev-shm-usage',
];
// A phone held upright.
const PHONE = {
  viewport: { width: 390, height: 844 },
  deviceScaleFactor: 2,
  isMobile: true,
  hasTouch: true,
};
// Files that may be missing: their 404 is not an error. The page always asks for its remote
// config, which a build need not have; Chromium may ask for favicon.ico by itself.
const OPTIONAL_FILES = ['remote_config.json', 'favicon.ico'];
const PAGE_FILES = ['index.html', 'index.js', 'index.wasm', 'index.data'];
const SIZE_BUDGET = 1_500_000; // bytes, gzipped, the whole page
const FIRST_FRAME_TARGET_MS = 1500;

const TIME_SCALE =
  Number(process.env.TESSERA_BROWSER_TIME_SCALE) > 0
    ? Number(process.env.TESSERA_BROWSER_TIME_SCALE)
    : 1;
const seconds = (s) => s * 1000 * TIME_SCALE;
const POLL_MS = 50;

// How often the page keeps what was played, in seconds of the game's clock.
const CHECKPOINT_SECONDS = 2;
// The longest frame the game's clock counts (a longer stall counts as this much).
const MAX_FRAME_SECONDS = 0.1;

// How far the character must go for a drag to count, in world units.
const MIN_MOVE = 0.5;

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// promise, or an error naming what took too long once ms have passed.
async function within(ms, what, promise) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${ms / 1000} s ${what}`)), ms);
  });
  try {
    return await Promise.race([promise, limit]);
  } finally {
    clearTimeout(timer);
  }
}

function fmtBytes(n) {
  return n.toLocaleString('en-US');
}

// One check's page: a fresh context on a phone screen, its console and errors recorded.
class PhonePage {
  constructor(browser, name, baseUrl, shotsDir) {
    this.browser = browser;
    this.name = name;
    this.baseUrl = baseUrl;
    this.shotsDir = shotsDir;
    this.errors = [];
    this.logs = [];
  }

  async open() {
    this.context = await this.browser.newContext(PHONE);
    this.page = await this.context.newPage();
    this.page.on('console', (msg) => {
      const url = msg.location()?.url ?? '';
      const isError = msg.type() === 'error';
      this.logs.push(`[${msg.type()}] ${msg.text()}${isError && url ? ` (${url})` : ''}`);
      if (!isError) return;
      const optional404 =
        /status of 404/.test(msg.text()) && OPTIONAL_FILES.some((f) => url.endsWith('/' + f));
      if (!optional404) this.errors.push(`console error: ${msg.text()}${url ? ` (${url})` : ''}`);
    });
    this.page.on('pageerror', (err) => {
      this.logs.push(`[pageerror] ${err.message}`);
      this.errors.push(`page error: ${err.stack || err.message}`);
    });
    this.page.on('crash', () => this.errors.push('the page crashed'));
    return this;
  }

  async close() {
    await within(seconds(30), 'closing the context', this.context?.close()).catch(() => {});
  }

  throwIfErrors(when) {
    if (this.errors.length) {
      throw new Error(`${when}:\n    ${this.errors.join('\n    ')}`);
    }
  }

  async goto(query = '') {
    const url = this.baseUrl + query;
    await within(seconds(60), `loading ${url}`, this.page.goto(url, { waitUntil: 'load' }));
  }

  // The hook's state and first frame time, or null while there is none yet (the page or the
  // game still loading, or between two documents).
  async hook() {
    try {
      return await this.page.evaluate(() => {
        const t = window.tesseraTest;
        if (!t || typeof t.state !== 'function') return null;
        const state = t.state(); // null until the game runs
        return state
          ? { state, firstFrameMs: t.firstFrameMs, gameSeconds: window.gameSeconds }
          : null;
      });
    } catch (e) {
      if (/context was destroyed|navigat|Target closed/i.test(e.message)) return null;
      throw e;
    }
  }

  // Counts game time from now on as the game's clock does: animation frames, each at most
  // MAX_FRAME_SECONDS long. hook().gameSeconds reads it.
  async startGameClock() {
    await this.page.evaluate((maxFrame) => {
      window.gameSeconds = 0;
      let last;
      const tick = (now) => {
        if (last !== undefined) window.gameSeconds += Math.min((now - last) / 1000, maxFrame);
        last = now;
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    }, MAX_FRAME_SECONDS);
  }

  // Polls the hook until pred(state, hook) holds; fails on a console error meanwhile, or after
  // limitMs, naming what it waited for and the last state seen (with orNull: null then).
  async waitFor(what, pred, limitMs = seconds(30), { orNull = false } = {}) {
    const deadline = Date.now() + limitMs;
    let last = null;
    for (;;) {
      this.throwIfErrors(`while waiting for ${what}`);
      const left = deadline - Date.now();
      if (left <= 0) {
        if (orNull) return null;
        throw new Error(
          `timed out after ${(limitMs / 1000).toFixed(0)} s waiting for ${what}; ` +
            `last seen: ${last ? JSON.stringify(last.state) : 'no window.tesseraTest hook'}`,
        );
      }
      last =
        (await within(left + 1000, `asking the page's hook (waiting for ${what})`, this.hook())) ??
        last;
      if (last && pred(last.state, last)) return last.state;
      await delay(POLL_MS);
    }
  }

  // Waits until the page has drawn n more frames than in `since`.
  async waitFrames(since, n, what) {
    return this.waitFor(`${n} more frames ${what}`, (s) => s.frame >= since.frame + n);
  }

  async screenshot(label) {
    const file = path.join(this.shotsDir, `${label}.png`);
    const png = await within(
      seconds(30),
      `taking screenshot ${label}`,
      this.page.screenshot({ path: file }),
    );
    return { file, png };
  }

  async touch(type, points) {
    this.cdp ??= await this.context.newCDPSession(this.page);
    await this.cdp.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: points.map(([x, y]) => ({ x, y, id: 1, radiusX: 5, radiusY: 5, force: 1 })),
    });
  }
}

// Colour statistics of a PNG, decoded by the browser in a page of its own.
async function imageStats(browser, png) {
  const page = await browser.newPage();
  try {
    return await page.evaluate(async (b64) => {
      const img = new Image();
      img.src = `data:image/png;base64,${b64}`;
      await img.decode();
      const canvas = new OffscreenCanvas(img.width, img.height);
      const g = canvas.getContext('2d');
      g.drawImage(img, 0, 0);
      const data = g.getImageData(0, 0, img.width, img.height).data;
      const counts = new Map();
      for (let i = 0; i < data.length; i += 4) {
        const key = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        counts.set(key, (counts.get(key) ?? 0) + 1);
      }
      const pixels = data.length / 4;
      const top = Math.max(...counts.values());
      return { width: img.width, height: img.height, colours: counts.size, topShare: top / pixels };
    }, png.toString('base64'));
  } finally {
    await page.close();
  }
}

const inLevel = (s) => s.scene === 'level' && s.character !== null;
const distance = (a, b) => Math.hypot(a.x - b.x, a.z - b.z);

// ---- the checks ----

const checks = [];
const check = (name, limitSeconds, run) => checks.push({ name, limitSeconds, run });
const firstFrames = [];
const tally = { passed: 0, failed: 0 };

check('load', 120, async (t) => {
  await t.goto();
  const s = await t.waitFor(
    'the first game frame (tesseraTest.firstFrameMs set, the first level on screen)',
    (s, h) => h.firstFrameMs !== undefined && inLevel(s),
    seconds(60),
  );
  const hook = await t.hook();
  firstFrames.push(hook.firstFrameMs);
  t.firstFrameMs = hook.firstFrameMs;
  if (!s.picture) throw new Error(`a new player's level has no picture id: ${JSON.stringify(s)}`);
  // A few frames on, so what is shot is a settled frame rather than the very first.
  await t.waitFrames(s, 10, 'after the first');
  const { png } = await t.screenshot('load-first-level');
  const stats = await imageStats(t.browser, png);
  // Blank: one colour all over (a cleared canvas, perhaps with a button or two on it).
  if (stats.colours < 4 || stats.topShare > 0.95) {
    throw new Error(
      `the frame looks blank: ${stats.colours} colours, the commonest covers ` +
        `${(stats.topShare * 100).toFixed(1)}% (load-first-level.png)`,
    );
  }
  const expected = [
    PHONE.viewport.width * PHONE.deviceScaleFactor,
    PHONE.viewport.height * PHONE.deviceScaleFactor,
  ];
  if (stats.width !== expected[0] || stats.height !== expected[1]) {
    throw new Error(
      `the screenshot is ${stats.width}x${stats.height}, not the phone's ${expected.join('x')}`,
    );
  }
  return (
    `picture ${s.picture}, ${s.cells} cells, ${stats.colours} colours on screen, ` +
    `the commonest over ${(stats.topShare * 100).toFixed(0)}%`
  );
});

check('drag', 150, async (t) => {
  await t.goto();
  let s = await t.waitFor('the first level with the character on its floor', inLevel, seconds(60));
  firstFrames.push((await t.hook()).firstFrameMs);
  s = await t.waitFrames(s, 5, 'before the drag');
  const start = s.character;
  await t.screenshot('drag-before');
  // Upwards across the middle of the screen, where the level's floor is: clear of the buttons
  // along the top and of the paint buckets below the picture.
  const { width, height } = PHONE.viewport;
  const from = [Math.round(width / 2), Math.round(height * 0.55)];
  const to = [from[0], Math.round(height * 0.42)];
  await t.touch('touchStart', [from]);
  const steps = 12;
  for (let i = 1; i <= steps; i++) {
    const p = [
      from[0] + ((to[0] - from[0]) * i) / steps,
      from[1] + ((to[1] - from[1]) * i) / steps,
    ];
    await t.touch('touchMove', [p]);
    s = await t.waitFrames(s, 1, `after touch move ${i} of ${steps}`);
  }
  // Held at the end until the character has gone far enough (or the limit passes).
  let moved = 0;
  try {
    await t.waitFor(
      `the character to move at least ${MIN_MOVE} from (${start.x.toFixed(2)}, ${start.z.toFixed(2)}) while the finger is down`,
      (now) => {
        moved = now.character ? distance(now.character, start) : 0;
        return moved >= MIN_MOVE;
      },
      seconds(30),
    );
  } finally {
    await t.touch('touchEnd', []);
  }
  s = await t.waitFrames(s, 3, 'after the finger lifted');
  await t.screenshot('drag-after');
  if (s.scene !== 'level') throw new Error(`the drag left the level: ${JSON.stringify(s)}`);
  return `moved ${distance(s.character, start).toFixed(2)} units`;
});

check('persist', 300, async (t) => {
  await t.goto('?demo');
  const begin = await t.waitFor('the autopilot in a level', inLevel, seconds(60));
  firstFrames.push((await t.hook()).firstFrameMs);
  const startMoney = begin.money;
  // The autopilot paints and earns; wait until both happened.
  const seen = await t.waitFor(
    `painted cells and coins above the start's ${startMoney}`,
    (s) => s.scene === 'level' && s.painted > 0 && s.money > startMoney,
    seconds(180),
  );
  await t.screenshot('persist-demo-painted');
  // The page keeps what was played every CHECKPOINT_SECONDS of the game's clock; what it writes
  // as it is left may be dropped by the browser. So what the reload must bring back is what was
  // on screen a checkpoint before it: wait for that much game time, and for the store to have
  // nothing pending.
  await t.startGameClock();
  await t.waitFor(
    `${CHECKPOINT_SECONDS + 1} s of game time after the cells were seen, no store write pending`,
    (s, h) => h.gameSeconds >= CHECKPOINT_SECONDS + 1 && s.saved,
    seconds(120),
  );

  // A plain reload, without ?demo: the coins are back from the first frame on.
  await t.goto();
  let back = await t.waitFor(
    'the page back after the reload (past the loading screen)',
    (s) => s.scene !== 'loading' && s.frame > 0,
    seconds(60),
  );
  if (back.money < seen.money) {
    throw new Error(`coins after the reload: ${back.money}, before: ${seen.money}`);
  }
  // A level left unfinished comes back by itself; one that the autopilot finished before the
  // reload does not, and is opened by its id instead.
  const resumed = (s) => inLevel(s) && s.picture === seen.picture;
  let how = 'resumed by itself';
  let level = await t.waitFor(
    `picture ${seen.picture}'s level resumed after the reload`,
    resumed,
    seconds(20),
    { orNull: true },
  );
  if (!level) {
    how = 'opened by its id';
    back = await t.waitFrames(
      await t.waitFor('the page state', () => true),
      10,
      'after the reload',
    );
    await t.screenshot(`persist-reloaded-${back.scene}`);
    await t.goto(`?picture=${encodeURIComponent(seen.picture)}`);
    level = await t.waitFor(
      `picture ${seen.picture}'s level opened by its id`,
      resumed,
      seconds(60),
    );
  }
  back = await t.waitFrames(level, 10, 'in the reloaded level');
  await t.screenshot('persist-reloaded-level');
  if (back.painted < seen.painted) {
    throw new Error(`painted cells after the reload: ${back.painted}, before: ${seen.painted}`);
  }
  if (back.money < seen.money) {
    throw new Error(`coins in the reloaded level: ${back.money}, before: ${seen.money}`);
  }
  return (
    `picture ${seen.picture}: ${seen.painted}/${seen.cells} painted and ${seen.money} coins ` +
    `(from ${startMoney}) before, ${back.painted} painted and ${back.money} coins after ` +
    `(the level ${how})`
  );
});

check('settings', 120, async (t) => {
  await t.goto();
  let s = await t.waitFor(
    'the settings gear on screen, its panel closed',
    (s) => s.scene !== 'loading' && s.gear !== null && !s.settingsOpen,
    seconds(60),
  );
  firstFrames.push((await t.hook()).firstFrameMs);
  s = await t.waitFrames(s, 5, 'before the tap');
  await t.screenshot('settings-closed');
  const { x, y } = s.gear;
  const { width, height } = PHONE.viewport;
  if (!(x >= 0 && x < width && y >= 0 && y < height)) {
    throw new Error(`the gear is off screen at (${x}, ${y}) on a ${width}x${height} page`);
  }
  await t.page.touchscreen.tap(x, y);
  s = await t.waitFor(
    `the settings panel open after a tap at (${x}, ${y})`,
    (s) => s.settingsOpen,
    seconds(15),
  );
  s = await t.waitFrames(s, 3, 'with the panel open');
  await t.screenshot('settings-open');
  return `gear at (${x.toFixed(0)}, ${y.toFixed(0)})`;
});

// A width x height RGB PNG of a sky over green ground, made here.
function skyPng(width, height) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'ascii');
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, tail]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bits per channel
  header[9] = 2; // RGB
  const rows = [];
  for (let y = 0; y < height; y++) {
    const row = [0]; // no filter
    for (let x = 0; x < width; x++) {
      if (y > height * 0.7) row.push(50, 140, 40);
      else row.push(90 + (100 * y) / height, 150 + (80 * y) / height, 240);
    }
    rows.push(Buffer.from(row));
  }
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return Buffer.concat([
    signature,
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(rows))),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

check('import', 150, async (t) => {
  await t.goto();
  await t.waitFor('the game past its loading screen', (s) => s.scene !== 'loading', seconds(60));
  await t.page.setInputFiles('#picture-file', {
    name: 'sky.png',
    mimeType: 'image/png',
    buffer: skyPng(120, 90),
  });
  let s = await t.waitFor('the card asking the size', (s) => s.sizeChoice !== null, seconds(15));
  await t.screenshot('import-size');
  await t.page.touchscreen.tap(s.sizeChoice.x, s.sizeChoice.y);
  s = await t.waitFor(
    'a block of the picture on the map, stored',
    (s) => s.myPictures === 1 && s.sizeChoice === null && s.saved,
    seconds(15),
  );
  await t.screenshot('import-added');
  await t.goto();
  s = await t.waitFor(
    'the picture still on the map after the reload',
    (s) => s.scene !== 'loading' && s.myPictures === 1,
    seconds(60),
  );
  return `${s.myPictures} picture of the player's after the reload`;
});

// ---- the run ----

function pageSizes(root) {
  return ['index.wasm', 'index.data', 'index.js'].map((name) => {
    const raw = fs.readFileSync(path.join(root, name));
    return { name, raw: raw.length, gzipped: zlib.gzipSync(raw, { level: 9 }).length };
  });
}

function printBenchmark(sizes) {
  console.log('benchmark: page size, gzipped (level 9), bytes:');
  for (const { name, raw, gzipped } of sizes) {
    console.log(
      `benchmark:   ${name.padEnd(11)} ${fmtBytes(gzipped).padStart(11)}   (raw ${fmtBytes(raw)})`,
    );
  }
  const total = sizes.reduce((sum, s) => sum + s.gzipped, 0);
  const verdict = total < SIZE_BUDGET ? 'within' : 'OVER';
  console.log(
    `benchmark:   ${'total'.padEnd(11)} ${fmtBytes(total).padStart(11)}   ` +
      `(${verdict} the ${fmtBytes(SIZE_BUDGET)} target)`,
  );
  const ms = firstFrames.filter((v) => typeof v === 'number');
  if (ms.length) {
    const shown = ms.map((v) => v.toFixed(0)).join(', ');
    const verdict = ms[0] < FIRST_FRAME_TARGET_MS ? 'within' : 'over';
    console.log(
      `benchmark: first game frame ${ms[0].toFixed(0)} ms after navigation ` +
        `(${verdict} the ${FIRST_FRAME_TARGET_MS} ms target; every fresh load: ${shown} ms)`,
    );
  } else {
    console.log('benchmark: first game frame: not reached');
  }
}

async function main() {
  const root = path.resolve(
    process.argv[2] || process.env.TESSERA_WEB_DIR || path.join(REPO, 'build-web'),
  );
  const missing = PAGE_FILES.filter((f) => !fs.existsSync(path.join(root, f)));
  if (missing.length) {
    console.error(
      `browser test: ${root} lacks ${missing.join(', ')}; build the page first (scripts/web --build-only)`,
    );
    process.exit(2);
  }
  if (!fs.existsSync(CHROMIUM)) {
    console.error(
      `browser test: no Chromium at ${CHROMIUM} (the chromium package of scripts/deps/debian.txt)`,
    );
    process.exit(2);
  }
  const shotsDir = path.join(root, 'screenshots');
  fs.mkdirSync(shotsDir, { recursive: true });
  for (const f of fs.readdirSync(shotsDir))
    if (f.endsWith('.png')) fs.rmSync(path.join(shotsDir, f));

  // However the browser hangs, the run ends: the checks' limits, plus time to start and stop.
  const runLimit = seconds(checks.reduce((sum, c) => sum + c.limitSeconds, 0) + 180);
  setTimeout(() => {
    console.log(`FAILED the whole run: still going after ${(runLimit / 1000).toFixed(0)} s`);
    console.log(`browser: ${tally.passed} passed, ${tally.failed + 1} failed`);
    process.exit(1);
  }, runLimit).unref();

  const served = await startServer(root);
  console.log(`browser test: serving ${root} at ${served.url}`);
  let browser;
  try {
    browser = await chromium.launch({
      executablePath: CHROMIUM,
      args: CHROMIUM_ARGS,
      timeout: seconds(60),
    });
    console.log(
      `browser test: Chromium ${browser.version()}, ${PHONE.viewport.width}x${PHONE.viewport.height} touch screen`,
    );
    for (const { name, limitSeconds, run } of checks) {
      const t = await new PhonePage(browser, name, served.url, shotsDir).open();
      const began = Date.now();
      try {
        const note = await within(seconds(limitSeconds), `in check ${name}`, run(t));
        t.throwIfErrors('at the end');
        tally.passed++;
        console.log(`ok     ${name} (${((Date.now() - began) / 1000).toFixed(1)} s): ${note}`);
      } catch (e) {
        tally.failed++;
        console.log(`FAILED ${name} (${((Date.now() - began) / 1000).toFixed(1)} s): ${e.message}`);
        await t.page
          .screenshot({ path: path.join(shotsDir, `failed-${name}.png`), timeout: 10000 })
          .catch(() => {});
        const tail = t.logs.slice(-30);
        if (tail.length)
          console.log(`  the page's last console lines:\n    ${tail.join('\n    ')}`);
      } finally {
        await t.close();
      }
    }
  } catch (e) {
    tally.failed++;
    console.log(`FAILED setup: ${e.message}`);
  } finally {
    await browser?.close().catch(() => {});
    await served.close();
  }
  printBenchmark(pageSizes(root));
  console.log(`browser test: screenshots in ${shotsDir}`);
  console.log(`browser: ${tally.passed} passed, ${tally.failed} failed`);
  process.exitCode = tally.failed ? 1 : 0;
}

await main();
