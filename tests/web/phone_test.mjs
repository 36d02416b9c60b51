// The browser game on a phone, in Debian's Chromium (headless, WebGL 2 on SwiftShader) driven by
// puppeteer-core: a phone's viewport (390x844 or 844x390 CSS pixels, pixel ratio 3, touch), its
// motion sensor overridden through the DevTools protocol before the page loads, real touches, and
// the page hidden by another tab in front. Run by scripts/test.sh after web_test.mjs; prints
// "N passed, N failed".
//
//   node tests/web/phone_test.mjs [BUILD_DIR] [--only NAME]
//
// Runs that need the road use the headless runner's controls from the address (?fixed=1&seed=0
// &scene=highWayGameplay&script=/scripts/phone_run.jsonl&dump=1: a highway run from its first
// frame, a dump every 30 frames) with Chromium's frame cap lifted; the car's place comes from
// those dumps.
import fs from 'node:fs';
import path from 'node:path';
import { serve, launch, waitFor, sleep, root } from './browser.mjs';

const argv = process.argv.slice(2);
const only = argv.includes('--only') ? argv[argv.indexOf('--only') + 1] : null;
const buildDir = path.resolve(argv.find((a, i) => !a.startsWith('--') && argv[i - 1] !== '--only') ||
                              path.join(root, 'build-web'));
const shots = process.env.WEB_SHOTS_DIR || path.join(buildDir, 'screenshots');
fs.mkdirSync(shots, { recursive: true });

const cases = [];
const test = (name, fn) => cases.push({ name, fn });
const check = (cond, what) => { if (!cond) throw new Error(what); };

const server = await serve(buildDir);
const base = server.url + '/';
const runQuery = 'fixed=1&seed=0&scene=highWayGameplay&script=/scripts/phone_run.jsonl&dump=1';
const calibrateQuery = 'fixed=1&seed=0&script=/scripts/phone_calibrate.jsonl&dump=1';

const portrait = { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const landscape = { ...portrait, width: 844, height: 390, isLandscape: true };
// Where the in-run buttons are drawn, in CSS pixels (the run's layout keeps them in the corners).
const brakeAt = { portrait: { x: 36, y: 806 }, landscape: { x: 63, y: 323 } };

// A device tilted by `degrees` (> 0 right) as the player holds it: the picture's right and up in
// the device's axes, and the accelerometer's reading (the reaction to gravity, m/s^2).
const g = 9.80665;
const holds = {
  portrait: { right: [1, 0, 0], up: [0, 1, 0], angle: 0, type: 'portraitPrimary' },
  landscape: { right: [0, -1, 0], up: [1, 0, 0], angle: 90, type: 'landscapePrimary' },
  'landscape the other way': { right: [0, 1, 0], up: [-1, 0, 0], angle: 270, type: 'landscapeSecondary' },
};
function reading(hold, degrees) {
  const s = Math.sin(degrees * Math.PI / 180), c = Math.cos(degrees * Math.PI / 180);
  const [x, y, z] = [0, 1, 2].map((i) => -(s * hold.right[i] - c * hold.up[i]) * g);
  return { x, y, z };
}

// A phone page: the viewport, the screen's turn, the sensor's reading (set before the page
// loads, as Chromium wants it) and whatever script must run before the page's own.
async function phonePage(browser, query, { viewport = portrait, hold = null, tilt = null, before = null } = {}) {
  const page = await browser.newPage();
  const seen = { errors: [], log: [] };
  page.on('pageerror', (e) => seen.errors.push('page error: ' + e.message));
  page.on('console', (m) => { if (m.type() === 'error') seen.errors.push('console error: ' + m.text()); });
  await page.setViewport(viewport);
  const cdp = await page.target().createCDPSession();
  if (hold) {
    await cdp.send('Emulation.setDeviceMetricsOverride', {
      width: viewport.width, height: viewport.height, deviceScaleFactor: viewport.deviceScaleFactor, mobile: true,
      screenOrientation: { type: hold.type, angle: hold.angle } });
  }
  if (tilt !== null) {
    await cdp.send('Emulation.setSensorOverrideEnabled', { enabled: true, type: 'accelerometer' });
    await setTilt(cdp, hold || holds.portrait, tilt);
  }
  if (before) await page.evaluateOnNewDocument(before);
  await page.goto(base + '?' + query);
  return { page, seen, cdp };
}
const setTilt = (cdp, hold, degrees) =>
  cdp.send('Emulation.setSensorOverrideReadings', { type: 'accelerometer', reading: { xyz: reading(hold, degrees) } });

const realErrors = (seen) => seen.errors.filter((e) => !/Failed to load resource: net::ERR_(NAME_NOT_RESOLVED|CONNECTION_REFUSED)/.test(e));

// The player's car in the script's dump of frame f: its position and the run's state.
async function carAt(page, f) {
  const name = '/automation/run-' + f + '.json';
  await waitFor(page, (n) => !!window.vorland.dumps[n], { arg: name, timeout: 120000 });
  return page.evaluate((n) => {
    const d = window.vorland.dumps[n];
    const nitro = d.objects.find((o) => o.path.endsWith('/NitroEffect'));
    const car = nitro && d.objects.find((o) => o.path === nitro.path.slice(0, -'/NitroEffect'.length));
    const shown = (p) => d.objects.some((o) => o.path === p && o.active);
    return { x: car ? car.position[0] : NaN, z: car ? car.position[2] : NaN, frame: d.frame, timeScale: d.timeScale,
             paused: shown('UI/PauseMenu'), settings: d.settings };
  }, name);
}
const framesNow = (page) => page.evaluate(() => window.vorland.frames);
// The first dump frame of the script at or after frame f. Tests that aim at a dump from the frame
// the page is at run paced (60 a second): uncapped, a busy machine can let the page run past the
// script's last dump while the test is between two steps.
const dumpAfter = (f) => Math.max(30, Math.ceil(f / 30) * 30);

async function touch(cdp, type, at) {
  await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x: at.x, y: at.y, id: 1 }] });
}

test('a tap leaves the first screen, which asks for motion, fullscreen and the landscape lock; the menus then work by finger', async () => {
  const { browser } = await launch();
  try {
    const { page, seen } = await phonePage(browser, '', { tilt: 0 });
    await waitFor(page, () => window.vorland.state === 'running' && !document.getElementById('vorland-tap').hidden);
    await waitFor(page, () => window.vorland.log.includes('MainMenuPanel'));
    await sleep(1200);
    await page.screenshot({ path: path.join(shots, 'phone-first-screen.png') });
    // A tap on the menu's PLAY under the first screen does not reach the game.
    await page.touchscreen.tap(195, 422);
    await waitFor(page, () => document.getElementById('vorland-tap').hidden, { timeout: 5000 });
    await sleep(800);
    let log = await page.evaluate(() => window.vorland.log);
    check(!log.includes('mouse hit on Play'), 'the first tap went through to the menu');
    // With a sensor, no note about tilt.
    await sleep(2300);
    const state = await page.evaluate(() => ({ motion: window.vorland.motion, note: document.getElementById('vorland-note').hidden,
                                                sound: Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state }));
    check(state.motion.readings > 0 && state.motion.state === 'on', 'no motion after the tap: ' + JSON.stringify(state.motion));
    check(state.note, 'a note shows although the sensor reads');
    check(state.sound === 'running', 'the sound is ' + state.sound);
    log = await page.evaluate(() => window.vorland.log);
    check(log.filter((l) => l.startsWith('page: no fullscreen')).length <= 1, 'the refusals took more than one line');
    // The menus by finger: PLAY, then the garage's PLAY.
    const screen = await page.evaluate(() => [innerWidth, innerHeight]);
    await page.touchscreen.tap(screen[0] / 2, screen[1] / 2);
    await waitFor(page, () => window.vorland.log.includes('mouse hit on Play'), { timeout: 10000 });
    await waitFor(page, () => window.vorland.log.includes('CarSelection'), { timeout: 10000 });
    check(realErrors(seen).length === 0, realErrors(seen).join('\n'));
  } finally {
    await browser.close();
  }
});

test('without motion the game says so once, on the screen and in the log, and plays on', async () => {
  const { browser } = await launch();
  try {
    // iOS's way: motion only after the player allows it, here refused.
    const refuse = () => { window.DeviceMotionEvent.requestPermission = () => Promise.resolve('denied'); };
    const { page, seen } = await phonePage(browser, 'tap=1', { before: refuse });
    await waitFor(page, () => window.vorland.state === 'running' && !document.getElementById('vorland-tap').hidden);
    await page.touchscreen.tap(195, 422);
    await waitFor(page, () => window.vorland.motion.state === 'refused', { timeout: 5000 });
    const note = await page.evaluate(() => { const n = document.getElementById('vorland-note'); return n.hidden ? '' : n.textContent; });
    check(/refused/.test(note), 'the note says: "' + note + '"');
    await page.screenshot({ path: path.join(shots, 'phone-no-tilt.png') });
    await sleep(2500);
    const log = await page.evaluate(() => window.vorland.log);
    const lines = log.filter((l) => l.startsWith('tilt: '));
    check(lines.length === 1 && /refused/.test(lines[0]), 'the log says: ' + JSON.stringify(lines));
    await waitFor(page, () => window.vorland.log.includes('MainMenuPanel'));
    await sleep(1200);  // the menu's slide-in
    await page.touchscreen.tap(195, 422);
    await waitFor(page, () => window.vorland.log.includes('mouse hit on Play'), { timeout: 10000 });
    check(realErrors(seen).length === 0, realErrors(seen).join('\n'));
  } finally {
    await browser.close();
  }
  // A browser with no sensor at all: said once after the tap, as "no motion sensor".
  const { browser: b } = await launch();
  try {
    const { page } = await phonePage(b, 'tap=1');
    await waitFor(page, () => window.vorland.state === 'running' && !document.getElementById('vorland-tap').hidden);
    await page.touchscreen.tap(195, 422);
    await waitFor(page, () => window.vorland.motion.state === 'absent', { timeout: 8000 });
    await sleep(500);
    const lines = (await page.evaluate(() => window.vorland.log)).filter((l) => l.startsWith('tilt: '));
    check(lines.length === 1 && /no motion sensor/.test(lines[0]), 'the log says: ' + JSON.stringify(lines));
  } finally {
    await b.close();
  }
});

test('the device\'s tilt steers the car its way in portrait and in landscape either way', async () => {
  const { browser } = await launch();
  try {
    for (const [name, hold] of Object.entries(holds)) {
      const viewport = hold.angle % 180 ? landscape : portrait;
      const { page, seen, cdp } = await phonePage(browser, runQuery, { viewport, hold, tilt: 25 });
      const start = await carAt(page, 30);
      const right = await carAt(page, 60);
      check(await page.evaluate(() => document.getElementById('vorland-tap').hidden), 'automation waits behind the first screen');
      check(right.x - start.x > 2, `${name}, tilted right: the car went from x ${start.x} to ${right.x}`);
      await setTilt(cdp, hold, -25);
      const from = dumpAfter((await framesNow(page)) + 10);
      const a = await carAt(page, from);
      const b = await carAt(page, from + 30);
      check(b.x - a.x < -2, `${name}, tilted left: the car went from x ${a.x} to ${b.x} (frames ${from} to ${from + 30})`);
      check(realErrors(seen).length === 0, realErrors(seen).join('\n'));
      await page.close();
    }
  } finally {
    await browser.close();
  }
});

test('calibrating makes the tilt of the moment straight ahead', async () => {
  const { browser } = await launch({ uncapped: true });
  try {
    const { page } = await phonePage(browser, calibrateQuery, { tilt: 25 });
    const start = await carAt(page, 600);
    const later = await carAt(page, 690);
    check(start.settings['options.calibration'] > 350 && start.settings['options.calibration'] < 500,
          'the stored straight ahead is ' + start.settings['options.calibration']);
    check(Math.abs(later.x - start.x) < 0.5, 'the calibrated car drifted from x ' + start.x + ' to ' + later.x);
  } finally {
    await browser.close();
  }
});

test('a finger on BRAKE brakes while the tilt steers, in portrait and in landscape', async () => {
  const { browser } = await launch();
  try {
    for (const [name, viewport] of Object.entries({ portrait, landscape })) {
      const hold = name === 'portrait' ? holds.portrait : holds.landscape;
      const { page, cdp } = await phonePage(browser, runQuery, { viewport, hold, tilt: 12 });
      const a = await carAt(page, 60);
      const b = await carAt(page, 90);
      const free = (b.z - a.z) / 30;
      await touch(cdp, 'touchStart', brakeAt[name]);
      // Two dumps wholly inside the hold.
      const from = dumpAfter((await framesNow(page)) + 1);
      const c = await carAt(page, from);
      const d = await carAt(page, from + 30);
      await page.screenshot({ path: path.join(shots, `phone-brake-${name}.png`) });
      await touch(cdp, 'touchEnd');
      const braking = (d.z - c.z) / 30;
      check(free > 0 && braking < 0.7 * free, `${name}: ${braking.toFixed(3)} a frame braking, ${free.toFixed(3)} before`);
      check(d.x > c.x, `${name}: the car stopped steering while braking (x ${c.x} to ${d.x})`);
      check(!d.paused, `${name}: the touch paused the run`);
      await page.close();
    }
  } finally {
    await browser.close();
  }
});

test('a hidden page pauses the run, writes the store at once and silences the sound; back, the pause panel shows', async () => {
  const { browser } = await launch();
  try {
    const { page } = await phonePage(browser, runQuery, { tilt: 0 });
    const running = await carAt(page, 120);
    check(!running.paused && running.timeScale === 1, 'the run is not running');
    // What the page held when it was hidden, seen before the game's own listeners.
    await page.evaluate(() => {
      window.addEventListener('visibilitychange', () => {
        window.atHide = { frames: window.vorland.frames, copies: window.vorland.store.copies };
      }, { capture: true, once: true });
    });
    // Another tab in front: the game's page is hidden and runs no frames.
    const other = await browser.newPage();
    await other.bringToFront();
    await waitFor(page, () => document.hidden && window.atHide, { timeout: 5000 });
    await sleep(600);
    const away = await page.evaluate(() => ({
      hidden: document.hidden, at: window.atHide, frames: window.vorland.frames, copies: window.vorland.store.copies,
      copying: window.vorland.store.copying, sound: Module.SDL2.audioContext.state }));
    check(away.hidden, 'the page is not hidden');
    check(away.frames - away.at.frames <= 1, 'frames ran while hidden: ' + (away.frames - away.at.frames));
    check(away.copies > away.at.copies && away.copying === 0, 'no copy to IndexedDB while hidden: ' + JSON.stringify(away));
    check(away.sound === 'suspended', 'the sound is ' + away.sound);
    // What IndexedDB holds is the store as the game holds it.
    const same = await page.evaluate(() => new Promise((resolve, reject) => {
      const open = indexedDB.open('/vorland');
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const get = open.result.transaction(['FILE_DATA']).objectStore('FILE_DATA').get('/vorland/settings.db');
        get.onsuccess = () => {
          const stored = get.result && get.result.contents;
          const held = FS.readFile('/vorland/settings.db');
          resolve(!!stored && stored.length === held.length && stored.every((v, i) => v === held[i]));
        };
        get.onerror = () => reject(get.error);
      };
    }));
    check(same, "IndexedDB's settings.db is not the game's");
    // Back: the run stands paused behind its panel, and the sound plays again.
    await other.close();
    await page.bringToFront();
    const after = await carAt(page, dumpAfter((await framesNow(page)) + 1));
    check(after.paused && after.timeScale === 0, 'back on the page the run is not paused: ' + JSON.stringify(after));
    const later = await carAt(page, after.frame + 30);
    check(later.paused && later.z === after.z, 'the run went on by itself: ' + JSON.stringify([after, later]));
    const sound = await page.evaluate(() => Module.SDL2.audioContext.state);
    check(sound === 'running', 'back on the page the sound is ' + sound);
    await page.screenshot({ path: path.join(shots, 'phone-back-paused.png') });
  } finally {
    await browser.close();
  }
});

let passed = 0, failed = 0;
for (const c of cases) {
  if (only && !c.name.includes(only)) continue;
  const t0 = Date.now();
  try {
    await c.fn();
    passed++;
    console.log(`ok   ${c.name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
  } catch (e) {
    failed++;
    console.log(`FAIL ${c.name} (${((Date.now() - t0) / 1000).toFixed(1)} s)\n     ${String(e.stack || e).split('\n').join('\n     ')}`);
  }
}
server.close();
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
