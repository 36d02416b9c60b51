// What the browser test and the budget script share: a loopback server for the browser build
// and the scripts, and Debian's Chromium started headless on SwiftShader through puppeteer-core.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import os from 'node:os';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '..', '..');

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.jsonl': 'text/plain', '.json': 'application/json' };

// Serves buildDir at / and tests/web/scripts at /scripts/, on 127.0.0.1, gzip-compressed for a
// client that accepts it (as a web server would); counts the bytes it sent.
export function serve(buildDir) {
  const stats = { bytes: 0, requests: [] };
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let file = url.pathname === '/' ? '/index.html' : url.pathname;
    const base = file.startsWith('/scripts/') ? path.join(here, 'scripts') : buildDir;
    if (file.startsWith('/scripts/')) file = file.slice('/scripts'.length);
    const full = path.join(base, path.normalize(file));
    if (!full.startsWith(base) || !fs.existsSync(full) || !fs.statSync(full).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    let body = fs.readFileSync(full);
    const headers = { 'Content-Type': types[path.extname(full)] || 'application/octet-stream', 'Cache-Control': 'no-store' };
    if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      body = zlib.gzipSync(body, { level: 9 });
      headers['Content-Encoding'] = 'gzip';
    }
    stats.bytes += body.length;
    stats.requests.push({ path: url.pathname, bytes: body.length });
    res.writeHead(200, headers);
    res.end(body);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({ url: `http://127.0.0.1:${server.address().port}`, stats, close: () => server.close() });
    });
  });
}

export const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';

// Chromium headless with WebGL 2 on SwiftShader; uncapped frames when asked (automation runs
// then play their fixed 1/60 s frames as fast as the machine draws them).
export async function launch({ userDataDir, uncapped = false, extraArgs = [] } = {}) {
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--disable-default-apps', '--autoplay-policy=no-user-gesture-required', ...extraArgs];
  if (uncapped) args.push('--disable-gpu-vsync', '--disable-frame-rate-limit');
  // Chromium refuses to start as root with its sandbox; only then is it turned off.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const dir = userDataDir || fs.mkdtempSync(path.join(os.tmpdir(), 'vorland-chromium-'));
  const browser = await puppeteer.launch({ executablePath: chromiumPath, headless: true, args, userDataDir: dir,
                                           defaultViewport: { width: 1280, height: 720 }, protocolTimeout: 120000 });
  return { browser, userDataDir: dir };
}

// A page that records what the console and the page's errors said.
export async function openPage(browser, url) {
  const page = await browser.newPage();
  const seen = { errors: [], console: [] };
  page.on('pageerror', (e) => seen.errors.push('page error: ' + e.message));
  page.on('console', (m) => {
    seen.console.push(m.type() + ': ' + m.text());
    if (m.type() === 'error') seen.errors.push('console error: ' + m.text() + ' (' + (m.location().url || '') + ')');
  });
  await page.goto(url);
  return { page, seen };
}

export function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

// A screenshot of the page as pixels: { width, height, at(x, y) -> [r, g, b], data } with data the
// RGBA bytes, rows from the top (the PNG is decoded by the page's own image decoder).
export async function screenshotPixels(page) {
  const png = await page.screenshot({ encoding: 'base64' });
  const { width, height, rgba } = await page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width; c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let bytes = '';
    for (let i = 0; i < d.length; i += 0x8000) bytes += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return { width: c.width, height: c.height, rgba: btoa(bytes) };
  }, png);
  const data = Buffer.from(rgba, 'base64');
  const at = (x, y) => { const i = (y * width + x) * 4; return [data[i], data[i + 1], data[i + 2]]; };
  return { width, height, data, at };
}

// Waits until fn (evaluated in the page) is truthy; returns its value.
export async function waitFor(page, fn, { timeout = 60000, arg } = {}) {
  const handle = await page.waitForFunction(fn, { timeout, polling: 50 }, arg);
  return handle.jsonValue();
}

// A test file's frame: its command line (`[BUILD_DIR] [--only NAME]`), its screenshot folder
// (WEB_SHOTS_DIR or BUILD_DIR/screenshots), test(name, fn) to add a case, check(cond, what) to
// fail one, and run(cleanup) to run the cases in order, print "ok"/"FAIL" a case and "N passed,
// N failed", and exit with 1 when any failed.
export function suite() {
  const argv = process.argv.slice(2);
  const only = argv.includes('--only') ? argv[argv.indexOf('--only') + 1] : null;
  const buildDir = path.resolve(argv.find((a, i) => !a.startsWith('--') && argv[i - 1] !== '--only') ||
                                path.join(root, 'build-web'));
  const shots = process.env.WEB_SHOTS_DIR || path.join(buildDir, 'screenshots');
  fs.mkdirSync(shots, { recursive: true });
  const cases = [];
  const test = (name, fn) => cases.push({ name, fn });
  const check = (cond, what) => { if (!cond) throw new Error(what); };
  const run = async (cleanup) => {
    let passed = 0, failed = 0;
    for (const c of cases) {
      if (only && !c.name.includes(only)) continue;
      const t0 = Date.now();
      const took = () => ((Date.now() - t0) / 1000).toFixed(1) + ' s';
      try {
        await c.fn();
        passed++;
        console.log(`ok   ${c.name} (${took()})`);
      } catch (e) {
        failed++;
        console.log(`FAIL ${c.name} (${took()})\n     ${String((e && e.stack) || e).split('\n').join('\n     ')}`);
      }
    }
    if (cleanup) await cleanup();
    console.log(`${passed} passed, ${failed} failed`);
    process.exit(failed ? 1 : 0);
  };
  return { buildDir, shots, test, check, run };
}
