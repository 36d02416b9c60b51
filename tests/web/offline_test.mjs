// The browser game installed and offline, served as scripts/web.sh --serve serves it
// (scripts/web_server.py): the web app manifest and its icons, the HTTPS server's types,
// compression and cache headers, the service worker's start with no network and its take-up of
// a newly served build, the catalogue's own cache offline, and the canvas's size on a phone.
// Run by scripts/test.sh after scripts/web.sh; prints "N passed, N failed".
//
//   node tests/web/offline_test.mjs [BUILD_DIR] [--only NAME]
//
// Each case serves its own copy of the build from 127.0.0.1 (a secure context, so the service
// worker registers over plain HTTP too), so a case may change or stop it.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import http from 'node:http';
import https from 'node:https';
import zlib from 'node:zlib';
import { execFileSync, spawn } from 'node:child_process';
import { launch, openPage, waitFor, sleep, root, suite, screenshotPixels } from './browser.mjs';

const { buildDir, shots, test, check, run } = suite();

// What the service worker keeps, as the build writes it.
const kept = ['index.html', 'index.js', 'index.wasm', 'index.data', 'manifest.webmanifest', 'sw.js',
              'icons/192x192.png', 'icons/512x512.png'];

// A copy of the served files in a new folder.
function copyBuild() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorland-site-'));
  for (const f of kept) {
    fs.mkdirSync(path.dirname(path.join(dir, f)), { recursive: true });
    fs.copyFileSync(path.join(buildDir, f), path.join(dir, f));
  }
  return dir;
}

// scripts/web_server.py on a free loopback port; resolves once it prints its address.
function startServer(dir, { secure = false } = {}) {
  const args = [path.join(root, 'scripts/web_server.py'), dir, '0'];
  if (secure) args.push('--https');
  const child = spawn('/usr/bin/python3', args, { stdio: ['ignore', 'pipe', 'pipe'] });
  const log = [];
  child.stderr.on('data', (d) => log.push(String(d)));
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error('the server did not start: ' + log.join(''))), 20000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = /(https?:\/\/127\.0\.0\.1:\d+)\//.exec(out);
      if (!m) return;
      clearTimeout(timer);
      const stop = () => new Promise((r) => {
        if (child.exitCode !== null || child.signalCode !== null) { r(); return; }
        child.once('exit', r);
        child.kill('SIGTERM');
      });
      resolve({ url: m[1], log, stop });
    });
    child.once('exit', (code) => reject(new Error('the server stopped (' + code + '): ' + log.join(''))));
  });
}

// A GET answered by the server: status, headers and the body as sent (compressed or not).
function get(url, headers = {}) {
  const lib = url.startsWith('https:') ? https : http;
  return new Promise((resolve, reject) => {
    const req = lib.get(url, { headers, rejectUnauthorized: false }, (res) => {
      const chunks = [];
      const certificate = res.socket && res.socket.getPeerCertificate ? res.socket.getPeerCertificate() : null;
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks), certificate }));
    });
    req.on('error', reject);
  });
}

// A PNG's size, colour type and decoded rows (its IDAT inflated and unfiltered row count checked).
function decodePng(buf) {
  check(buf.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])), 'not a PNG signature');
  let at = 8, width = 0, height = 0, depth = 0, colour = 0;
  const idat = [];
  let ended = false;
  while (at < buf.length) {
    const len = buf.readUInt32BE(at), type = buf.toString('latin1', at + 4, at + 8);
    const data = buf.subarray(at + 8, at + 8 + len);
    check(zlib.crc32 ? zlib.crc32(buf.subarray(at + 4, at + 8 + len)) === buf.readUInt32BE(at + 8 + len) : true,
          'bad CRC in ' + type);
    if (type === 'IHDR') { width = data.readUInt32BE(0); height = data.readUInt32BE(4); depth = data[8]; colour = data[9]; }
    if (type === 'IDAT') idat.push(data);
    if (type === 'IEND') { ended = true; break; }
    at += 12 + len;
  }
  check(ended, 'no IEND chunk');
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[colour];
  check(depth === 8 && channels, 'unexpected PNG format: depth ' + depth + ', colour type ' + colour);
  const data = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  check(data.length === height * (1 + stride), 'the image data is ' + data.length + ' bytes for ' + width + 'x' + height);
  // The rows' filters undone (PNG's five: none, sub, up, average, Paeth).
  const px = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const f = data[y * (1 + stride)];
    check(f <= 4, 'bad filter type in row ' + y);
    for (let i = 0; i < stride; ++i) {
      const x = data[y * (1 + stride) + 1 + i];
      const a = i >= channels ? px[y * stride + i - channels] : 0;
      const b = y > 0 ? px[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? px[(y - 1) * stride + i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][f];
      px[y * stride + i] = (x + pred) & 255;
    }
  }
  return { width, height, channels, pixels: px };
}

// The game reached its main menu (the menu panel's line in its log).
const atMenu = (page, timeout = 60000) => waitFor(page, () => window.vorland.log.includes('MainMenuPanel'), { timeout });

// The service worker controls the page and its cache holds the whole build; returns the cache's
// name and the paths in it.
async function offlineReady(page) {
  await waitFor(page, async () => {
    if (!navigator.serviceWorker.controller) return false;
    const names = (await caches.keys()).filter((n) => n.startsWith('vorland-'));
    if (names.length !== 1) return false;
    return (await (await caches.open(names[0])).keys()).length >= 7;
  }, { timeout: 60000 });
  return page.evaluate(async () => {
    const names = (await caches.keys()).filter((n) => n.startsWith('vorland-'));
    const keys = await (await caches.open(names[0])).keys();
    return { names, paths: keys.map((k) => new URL(k.url).pathname).sort() };
  });
}

test('the manifest has its fields and its icons are PNGs of their stated sizes, the page links it', async () => {
  const dir = copyBuild();
  const server = await startServer(dir);
  const { browser } = await launch();
  try {
    const r = await get(server.url + '/manifest.webmanifest');
    check(r.status === 200 && r.headers['content-type'] === 'application/manifest+json', 'manifest served as ' + r.headers['content-type']);
    const m = JSON.parse(fs.readFileSync(path.join(dir, 'manifest.webmanifest'), 'utf8'));
    for (const [k, want] of Object.entries({ name: 'Vorland Highway', display: 'standalone', orientation: 'landscape',
                                             start_url: './', scope: './' }))
      check(m[k] === want, 'manifest ' + k + ' is ' + JSON.stringify(m[k]));
    check(typeof m.short_name === 'string' && m.short_name.length > 0 && m.short_name.length <= 12, 'short_name ' + m.short_name);
    check(/^#[0-9a-f]{6}$/i.test(m.theme_color) && /^#[0-9a-f]{6}$/i.test(m.background_color), 'colours ' + m.theme_color + ' ' + m.background_color);
    const sizes = m.icons.map((i) => i.sizes).sort();
    check(JSON.stringify(sizes) === JSON.stringify(['192x192', '512x512']), 'icon sizes ' + sizes);
    for (const icon of m.icons) {
      check(icon.type === 'image/png', icon.src + ' type ' + icon.type);
      const res = await get(new URL(icon.src, server.url + '/').href, { 'Accept-Encoding': 'gzip' });
      check(res.status === 200 && res.headers['content-type'] === 'image/png', icon.src + ': ' + res.status + ' ' + res.headers['content-type']);
      const png = decodePng(res.body);
      const [w, h] = icon.sizes.split('x').map(Number);
      check(png.width === w && png.height === h, icon.src + ' is ' + png.width + 'x' + png.height + ', not ' + icon.sizes);
      // The game's icon: opaque in the middle (the road), transparent in the corner.
      const alpha = (x, y) => png.pixels[(y * w + x) * 4 + 3];
      check(png.channels === 4 && alpha(w >> 1, h >> 1) === 255 && alpha(0, 0) === 0, icon.src + ' is not the rounded icon');
    }
    // Chromium reads the page's manifest link and finds nothing wrong in it.
    const { page } = await openPage(browser, server.url + '/');
    await atMenu(page);
    const cdp = await page.createCDPSession();
    const app = await cdp.send('Page.getAppManifest');
    check(app.url === server.url + '/manifest.webmanifest', 'the page links ' + app.url);
    check(app.errors.length === 0, 'manifest errors: ' + JSON.stringify(app.errors));
    const theme = await page.evaluate(() => document.querySelector('meta[name="theme-color"]').content);
    check(theme.toLowerCase() === m.theme_color.toLowerCase(), 'the page\'s theme colour ' + theme);
  } finally {
    await browser.close();
    await server.stop();
  }
});

test('the HTTPS server answers with a certificate for 127.0.0.1, the right types, gzip and cache headers', async () => {
  const dir = copyBuild();
  const server = await startServer(dir, { secure: true });
  try {
    check(server.url.startsWith('https://'), 'not HTTPS: ' + server.url);
    const types = { '/': 'text/html', '/index.html': 'text/html', '/index.js': 'text/javascript', '/index.wasm': 'application/wasm',
                    '/index.data': 'application/octet-stream', '/manifest.webmanifest': 'application/manifest+json',
                    '/sw.js': 'text/javascript', '/icons/192x192.png': 'image/png' };
    for (const [p, type] of Object.entries(types)) {
      const file = fs.readFileSync(path.join(dir, p === '/' ? 'index.html' : p.slice(1)));
      const zipped = await get(server.url + p, { 'Accept-Encoding': 'gzip, deflate' });
      check(zipped.status === 200, p + ': ' + zipped.status);
      check(zipped.headers['content-type'].split(';')[0] === type, p + ' served as ' + zipped.headers['content-type']);
      const png = p.endsWith('.png');
      check((zipped.headers['content-encoding'] === 'gzip') === !png, p + ' encoding ' + zipped.headers['content-encoding']);
      const body = png ? zipped.body : zlib.gunzipSync(zipped.body);
      check(body.equals(file), p + ': the body is not the file');
      if (!png) check(zipped.body.length < file.length, p + ' is not smaller compressed');
      const plain = await get(server.url + p);
      check(!plain.headers['content-encoding'] && plain.body.equals(file), p + ': a client without gzip gets it compressed');
      const cache = zipped.headers['cache-control'];
      if (['/', '/index.html', '/sw.js'].includes(p)) check(cache === 'no-cache', p + ' cache-control ' + cache);
      else check(/must-revalidate/.test(cache) && zipped.headers.etag, p + ' cache-control ' + cache);
      const again = await get(server.url + p, { 'Accept-Encoding': 'gzip', 'If-None-Match': zipped.headers.etag });
      check(again.status === 304 && again.body.length === 0, p + ': revalidation answered ' + again.status);
    }
    const cert = (await get(server.url + '/')).certificate;
    check(cert && /IP Address:127\.0\.0\.1/.test(cert.subjectaltname || ''), 'certificate names ' + (cert && cert.subjectaltname));
    check((await get(server.url + '/../../etc/passwd')).status === 404, 'a path outside the build is served');
    check((await get(server.url + '/missing.js')).status === 404, 'a missing file is not 404');
  } finally {
    await server.stop();
  }
});

test('after the first visit a reload with no network and no server reaches the main menu', async () => {
  const dir = copyBuild();
  const server = await startServer(dir);
  const { browser } = await launch();
  try {
    const { page, seen } = await openPage(browser, server.url + '/');
    await atMenu(page);
    const cached = await offlineReady(page);
    const stamp = /const STAMP = '([0-9a-f]+)'/.exec(fs.readFileSync(path.join(dir, 'sw.js'), 'utf8'))[1];
    check(cached.names[0] === 'vorland-' + stamp, 'the cache is ' + cached.names[0] + ', the build ' + stamp);
    for (const f of ['index.html', 'index.js', 'index.wasm', 'index.data', 'manifest.webmanifest', 'icons/192x192.png', 'icons/512x512.png'])
      check(cached.paths.includes('/' + f), f + ' is not kept: ' + cached.paths.join(' '));
    await server.stop();
    await page.setOfflineMode(true);
    await page.reload();
    await atMenu(page);
    await sleep(1500);
    await page.screenshot({ path: path.join(shots, 'offline-menu.png') });
    const state = await page.evaluate(() => ({ state: window.vorland.state, frames: window.vorland.frames,
                                               controlled: !!navigator.serviceWorker.controller }));
    check(state.state === 'running' && state.controlled, 'offline: ' + JSON.stringify(state));
    const errors = seen.errors.filter((e) => !/ERR_(INTERNET_DISCONNECTED|NAME_NOT_RESOLVED|CONNECTION_REFUSED)/.test(e));
    check(errors.length === 0, errors.join('\n'));
  } finally {
    await browser.close();
    await server.stop();  // already stopped unless the case failed before
  }
});

test('a newly served build is taken at the next start, and the old build\'s cache is deleted', async () => {
  const dir = copyBuild();
  const server = await startServer(dir);
  const { browser } = await launch();
  try {
    const { page } = await openPage(browser, server.url + '/');
    await atMenu(page);
    const first = await offlineReady(page);
    // A new build: its page differs, and so its stamp.
    const html = fs.readFileSync(path.join(dir, 'index.html'), 'utf8');
    fs.writeFileSync(path.join(dir, 'index.html'), html.replace('<head>', '<head>\n<meta name="vorland-build" content="next">'));
    const worker = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
    const next = worker.replace(/const STAMP = '[0-9a-f]+'/, "const STAMP = '00000000000000ff'");
    check(next !== worker, 'no stamp in sw.js');
    fs.writeFileSync(path.join(dir, 'sw.js'), next);
    // This start finds the new build and keeps it; the one after plays it.
    await page.reload();
    await atMenu(page);
    await waitFor(page, async () => {
      const names = (await caches.keys()).filter((n) => n.startsWith('vorland-'));
      return names.length === 1 && names[0] === 'vorland-00000000000000ff';
    }, { timeout: 60000 });
    await page.reload();
    await atMenu(page);
    const marker = await page.evaluate(() => !!document.querySelector('meta[name="vorland-build"]'));
    check(marker, 'the next start still shows the old page (caches were ' + first.names + ')');
    // And it is the one kept for a start with no network.
    await server.stop();
    await page.setOfflineMode(true);
    await page.reload();
    await atMenu(page);
    check(await page.evaluate(() => !!document.querySelector('meta[name="vorland-build"]')), 'offline, the old build came back');
  } finally {
    await browser.close();
    await server.stop();  // already stopped unless the case failed before
  }
});

test('with no network the more-apps screen shows the list the game cached on the first visit', async () => {
  const dir = copyBuild();
  const server = await startServer(dir);
  const cat = fs.mkdtempSync(path.join(os.tmpdir(), 'vorland-catalogue-'));
  const out = execFileSync(path.join(root, 'scripts/catalogue-server.sh'), ['--dir', cat, '--background', '--lifetime', '300'],
                           { encoding: 'utf8' });
  let catalogueUp = true;
  const url = /VORLAND_MOREAPPS_URL=(\S+)/.exec(out)[1];
  const spki = execFileSync('sh', ['-c', `openssl x509 -in "${cat}/ca.pem" -pubkey -noout | openssl pkey -pubin -outform der | openssl dgst -sha256 -binary | base64`],
                            { encoding: 'utf8' }).trim();
  const { browser } = await launch({ extraArgs: ['--ignore-certificate-errors-spki-list=' + spki] });
  try {
    const address = server.url + '/?moreapps=' + encodeURIComponent(url);
    const { page } = await openPage(browser, address);
    await atMenu(page);
    await waitFor(page, () => window.vorland.log.some((l) => l.startsWith('More Apps Synk Completed:')), { timeout: 30000 });
    await offlineReady(page);
    // The catalogue's requests are the page's own, not the worker's: none of them is in its cache.
    const inCache = await page.evaluate(async () => {
      const names = (await caches.keys()).filter((n) => n.startsWith('vorland-'));
      return (await (await caches.open(names[0])).keys()).map((k) => k.url);
    });
    check(!inCache.some((u) => u.includes('moreapps') || u.includes('/icons/') && !u.startsWith(server.url)),
          'the worker kept catalogue requests: ' + inCache.join(' '));
    // The store is written to IndexedDB a moment after it changed.
    await waitFor(page, () => window.vorland.store.copies > 0 && window.vorland.store.copying === 0);
    await sleep(500);
    execFileSync(path.join(root, 'scripts/catalogue-server.sh'), ['--stop', cat]);
    catalogueUp = false;
    await server.stop();
    await page.setOfflineMode(true);
    await page.reload();
    await atMenu(page);
    await waitFor(page, () => window.vorland.log.some((l) => l.startsWith('More Apps Synk Completed:')), { timeout: 30000 });
    await sleep(800);
    await page.screenshot({ path: path.join(shots, 'offline-catalogue-button.png') });
    const log = await page.evaluate(() => window.vorland.log);
    // The catalogue button (green, bottom left) and, clicked, the popup of cards.
    const at = async (x, y) => (await screenshotPixels(page)).at(x, y);
    const button = await at(40, 590);
    check(button[1] > 120 && button[1] > button[0] + 40 && button[1] > button[2] + 20,
          'no catalogue button offline: ' + button + ' | ' + log.filter((l) => /More Apps|asset loader/.test(l)).join(' | '));
    await page.mouse.click(165, 615);
    await sleep(1500);
    await page.screenshot({ path: path.join(shots, 'offline-catalogue-cards.png') });
    const install = await at(850, 210);
    check(install[1] > 120 && install[1] > install[0] + 60, 'no card in the popup offline: ' + install);
  } finally {
    await browser.close();
    if (catalogueUp) execFileSync(path.join(root, 'scripts/catalogue-server.sh'), ['--stop', cat]);
    await server.stop();
  }
});

test('the drawing buffer follows the pixel ratio within its cap: a phone at 3 draws at 2, a big tablet within 2560x1440', async () => {
  const dir = copyBuild();
  const server = await startServer(dir);
  const { browser } = await launch();
  try {
    const shapes = [
      { width: 390, height: 844, deviceScaleFactor: 3, want: [780, 1688] },
      { width: 844, height: 390, deviceScaleFactor: 3, want: [1688, 780] },
      { width: 1280, height: 720, deviceScaleFactor: 1, want: [1280, 720] },
      { width: 1366, height: 1024, deviceScaleFactor: 2, want: null },
    ];
    for (const s of shapes) {
      const page = await browser.newPage();
      await page.setViewport({ width: s.width, height: s.height, deviceScaleFactor: s.deviceScaleFactor,
                               isMobile: s.deviceScaleFactor > 1, hasTouch: s.deviceScaleFactor > 1 });
      await page.goto(server.url + '/');
      await atMenu(page);
      await sleep(300);
      const c = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
      const what = s.width + 'x' + s.height + ' at ' + s.deviceScaleFactor + ': ' + c.join('x');
      if (s.want) check(c[0] === s.want[0] && c[1] === s.want[1], what + ', not ' + s.want.join('x'));
      else check(c[0] * c[1] <= 2560 * 1440 && c[0] * c[1] > 0.95 * 2560 * 1440 && Math.abs(c[0] / c[1] - s.width / s.height) < 0.01, what);
      await page.close();
    }
  } finally {
    await browser.close();
    await server.stop();
  }
});

test('a phone\'s safe-area insets keep the run\'s thumb buttons clear of the notch and the home bar', async () => {
  const dir = copyBuild();
  const server = await startServer(dir);
  const { browser } = await launch();
  try {
    // A run on a landscape phone, without and with a notch at the left, rounded corners at the
    // right and a home bar below (the shell's stand-ins for env(safe-area-inset-*)); where the
    // red BRAKE and the blue NITRO are drawn, in device pixels.
    const place = async (insets) => {
      const page = await browser.newPage();
      await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
      await page.evaluateOnNewDocument((ins) => {
        const set = () => { for (const [k, v] of Object.entries(ins)) document.documentElement.style.setProperty('--vorland-inset-' + k, v + 'px'); };
        if (document.documentElement) set();
        document.addEventListener('DOMContentLoaded', set);
      }, insets);
      await page.goto(server.url + '/?fixed=1&seed=1&scene=highWayGameplay');
      await waitFor(page, () => window.vorland.frames >= 90, { timeout: 120000 });
      const { width, height, at } = await screenshotPixels(page);
      const box = () => ({ left: 1e9, right: -1, bottom: -1 });
      const red = box(), blue = box();
      // The thumbs' faces in the lower half: saturated red at the left, saturated blue at the right.
      for (let y = height >> 1; y < height; ++y)
        for (let x = 0; x < width; ++x) {
          const [r, gg, b] = at(x, y);
          const hit = x < width / 3 && r > 200 && gg < 90 && b < 90 ? red : x > 2 * width / 3 && b > 200 && r < 60 && gg > 120 ? blue : null;
          if (!hit) continue;
          hit.left = Math.min(hit.left, x); hit.right = Math.max(hit.right, x); hit.bottom = Math.max(hit.bottom, y);
        }
      const found = { width, height, red, blue };
      await page.close();
      check(found.red.right > 0 && found.blue.right > 0, 'no BRAKE or NITRO drawn: ' + JSON.stringify(found));
      return found;
    };
    const plain = await place({});
    const notched = await place({ left: 47, right: 47, bottom: 21 });
    const what = JSON.stringify({ plain, notched });
    const w = notched.width, h = notched.height;
    check(notched.red.left >= 47 * 3 && notched.red.bottom < h - 21 * 3, 'BRAKE under the notch or the home bar: ' + what);
    check(notched.blue.right < w - 47 * 3 && notched.blue.bottom < h - 21 * 3, 'NITRO under the corner or the home bar: ' + what);
    check(plain.red.left < 47 * 3 || plain.red.bottom >= h - 21 * 3, 'the fixture shows no move: ' + what);
  } finally {
    await browser.close();
    await server.stop();
  }
});

await run();
