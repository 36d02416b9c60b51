// The browser game in Debian's Chromium (headless, WebGL 2 on SwiftShader), driven by
// puppeteer-core. Run by scripts/test.sh after scripts/web.sh; prints "N passed, N failed".
//
//   node tests/web/web_test.mjs [BUILD_DIR] [--only NAME]
//
// Each case loads the page from a loopback server. Automated cases use the headless runner's
// controls from the address (?fixed=1&seed=N&script=URL&frames=N&dump=1) and the desktop's own
// input scripts (tests/web/scripts), with Chromium's frame cap lifted so fixed frames run as fast
// as the machine draws them.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync, spawn } from 'node:child_process';
import { serve, launch, openPage, waitFor, sleep, root, suite, screenshotPixels } from './browser.mjs';

const { buildDir, shots, test, check, run } = suite();

const server = await serve(buildDir);
const base = server.url + '/';
const crashRun = 'fixed=1&seed=0&script=/scripts/menu_to_crash.jsonl&frames=2400&dump=1';

// Runs an automated page to its end; returns the page, what it said, the log and the dump.
async function automated(browser, query, { timeout = 180000 } = {}) {
  const { page, seen } = await openPage(browser, base + '?' + query);
  const state = await waitFor(page, () => ['done', 'failed'].includes(window.vorland.state) && window.vorland.state,
                              { timeout });
  check(state === 'done', 'the run ended as "' + state + '": ' + seen.console.slice(-3).join(' | '));
  const { log, dump } = await page.evaluate(() => ({ log: window.vorland.log, dump: window.vorland.dump }));
  return { page, seen, log, dump, close: () => page.close() };
}

// Errors a page may show that are not the game's: none but the failed fetch of the unreachable
// default catalogue host (no network here), which the game logs as one line itself.
const realErrors = (seen) => seen.errors.filter((e) => !/Failed to load resource: net::ERR_(NAME_NOT_RESOLVED|CONNECTION_REFUSED)/.test(e));

// The picture's pixels: the spread of their brightness and the colours at the menu's places.
async function pixels(page) {
  const { width, height, data: d, at } = await screenshotPixels(page);
  let sum = 0, sum2 = 0;
  for (let i = 0; i < d.length; i += 4) { const l = d[i] + d[i + 1] + d[i + 2]; sum += l; sum2 += l * l; }
  const n = d.length / 4;
  return { width, height, deviation: Math.sqrt(sum2 / n - (sum / n) ** 2),
           play: at(470, 270), store: at(175, 415), options: at(515, 530), background: at(40, 300), more: at(40, 590), install: at(850, 210) };
}

test('the page loads with no error and the menu is drawn, its buttons where the layout puts them', async () => {
  const { browser } = await launch();
  try {
    const { page, seen } = await openPage(browser, base);
    await waitFor(page, () => window.vorland.log.includes('MainMenuPanel'));
    await sleep(1500);  // the menu's slide-in
    await page.screenshot({ path: path.join(shots, 'menu.png') });
    const p = await pixels(page);
    check(p.width === 1280 && p.height === 720, 'screenshot is ' + p.width + 'x' + p.height);
    check(p.deviation > 20, 'the picture is nearly blank (deviation ' + p.deviation.toFixed(1) + ')');
    // The button faces are blue (the main menu's layout: PLAY in the middle above a row of three).
    for (const [name, c] of Object.entries({ play: p.play, store: p.store, options: p.options }))
      check(c[2] > 150 && c[2] > c[0] + 60, name + ' is not a blue button face: ' + c);
    check(p.background[2] < 150, 'the backdrop is bright at the side: ' + p.background);
    // A real click where PLAY is drawn reaches PLAY.
    await page.mouse.click(640, 305);
    await waitFor(page, () => window.vorland.log.includes('mouse hit on Play'), { timeout: 10000 });
    await waitFor(page, () => window.vorland.log.includes('CarSelection'), { timeout: 10000 });
    await sleep(1000);
    await page.screenshot({ path: path.join(shots, 'garage.png') });
    // On as a player goes: the garage's PLAY, the highway card, the run.
    await page.mouse.click(1093, 622);
    await sleep(1200);
    await page.screenshot({ path: path.join(shots, 'levels.png') });
    await page.mouse.click(330, 510);
    await sleep(5000);  // the loading panel's second, then a few seconds of driving
    await page.screenshot({ path: path.join(shots, 'run.png') });
    const errors = realErrors(seen);
    check(errors.length === 0, errors.join('\n'));
  } finally {
    await browser.close();
  }
});

test('a script taps through the garage and the level selection into a highway run, whose crash credits coins; a reload and a killed browser keep them', async () => {
  const { browser, userDataDir } = await launch({ uncapped: true });
  let coins;
  let chromium;
  try {
    const { page, log, dump } = await automated(browser, crashRun);
    for (const line of ['mouse hit on Play', 'CarSelection', 'mouse hit on play', 'traffic collision detected '])
      check(log.includes(line), 'no log line "' + line + '"');
    check(dump.scene === 'highWayGameplay', 'the run ended in ' + dump.scene);
    coins = dump.settings.TotalCoins;
    check(coins > 0, 'the crash credited no coins: ' + JSON.stringify(dump.settings));
    await page.close();
    // A reload reads the coins back from IndexedDB.
    const again = await automated(browser, 'fixed=1&frames=5&dump=1');
    check(again.dump.settings.TotalCoins === coins, 'after a reload: ' + again.dump.settings.TotalCoins + ', not ' + coins);
  } finally {
    await browser.close();
  }
  // A second run credits more; the browser is killed half a second after the crash's credit.
  {
    const { browser: b } = await launch({ userDataDir, uncapped: true });
    chromium = b.process();
    const { page } = await openPage(b, base + '?fixed=1&seed=0&script=/scripts/menu_to_crash.jsonl');
    await waitFor(page, () => window.vorland.log.includes('traffic collision detected '), { timeout: 180000 });
    await waitFor(page, () => window.vorland.log.includes('********Call Show Buttons') || window.vorland.frames > 0, { timeout: 5000 });
    await sleep(500);
    process.kill(chromium.pid, 'SIGKILL');
    await new Promise((r) => (chromium.exitCode !== null ? r() : chromium.once('exit', r)));
  }
  {
    // The lock and the profile of the killed browser are left behind as a crash leaves them.
    try { fs.rmSync(path.join(userDataDir, 'SingletonLock')); } catch {}
    const { browser: b } = await launch({ userDataDir, uncapped: true });
    try {
      const { dump } = await automated(b, 'fixed=1&frames=5&dump=1');
      check(dump.settings.TotalCoins === 2 * coins,
            'after the kill: ' + dump.settings.TotalCoins + ' coins, not ' + 2 * coins);
    } finally {
      await b.close();
    }
  }
});

test('the same script and seed give the same log lines as a desktop headless run', async () => {
  const exe = process.env.VORLAND_EXE || path.join(root, 'build', 'vorland');
  if (!fs.existsSync(exe)) throw new Error('no desktop build at ' + exe + ' (set VORLAND_EXE)');
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'vorland-desktop-'));
  const desktop = execFileSync(exe, ['--headless', '--seed', '0', '--frames', '2400', '--data-dir', data, '--script',
                                     path.join(root, 'tests/web/scripts/menu_to_crash.jsonl')], { encoding: 'utf8' })
                    .split('\n').filter((l) => l.length);
  fs.rmSync(data, { recursive: true, force: true });
  const { browser } = await launch({ uncapped: true });
  try {
    const { log } = await automated(browser, crashRun);
    // Lines the browser's backends write themselves (the mixer's channels) are not the game's.
    const game = log.filter((l) => !l.startsWith('audio: '));
    check(JSON.stringify(game) === JSON.stringify(desktop),
          'logs differ:\ndesktop: ' + desktop.join(' | ') + '\nbrowser: ' + game.join(' | '));
  } finally {
    await browser.close();
  }
});

test('a replay from a link plays the run to its crash frame and credits nothing, downloads as the same bytes; a bad one is refused in one line', async () => {
  const exe = process.env.VORLAND_EXE || path.join(root, 'build', 'vorland');
  if (!fs.existsSync(exe)) throw new Error('no desktop build at ' + exe + ' (set VORLAND_EXE)');
  // The desktop records a run started from the menu, as a player's is; the page plays it.
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'vorland-desktop-'));
  const record = path.join(buildDir, 'test-run.vlreplay');
  execFileSync(exe, ['--headless', '--seed', '0', '--frames', '2400', '--data-dir', data, '--script',
                     path.join(root, 'tests/web/scripts/menu_to_crash.jsonl'), '--record', record], { encoding: 'utf8' });
  fs.rmSync(data, { recursive: true, force: true });
  fs.writeFileSync(path.join(buildDir, 'test-bad.vlreplay'), fs.readFileSync(record).subarray(0, 40));
  const { browser } = await launch({ uncapped: true });
  try {
    const { log, dump } = await automated(browser, 'fixed=1&replay=/test-run.vlreplay&frames=700&dump=1');
    check(log.some((l) => /^replay: the crash came at frame \d+, as recorded$/.test(l)), 'no crash as recorded: ' + log.join(' | '));
    check(!log.some((l) => l.includes('drifted')), 'the replay drifted: ' + log.join(' | '));
    check(!('TotalCoins' in dump.settings) && !('bestDistance' in dump.settings), 'the replay credited: ' + JSON.stringify(dump.settings));
    check(dump.objects.some((o) => o.path === 'UI/ReplayMark/ReplayMarkBoard/ReplayMarkLabel' && o.text === 'REPLAY'), 'no REPLAY mark');
    // S while it plays: the replay comes down as a file, the same bytes as the link's.
    const saving = await openPage(browser, base + '?fixed=1&replay=/test-run.vlreplay');
    await waitFor(saving.page, () => window.vorland.frames > 30);
    await saving.page.focus('canvas');  // the keys go to the canvas, as after a tap
    await saving.page.keyboard.press('KeyS');
    const saved = await waitFor(saving.page, () => window.vorland.download, { timeout: 20000 });
    check(saved.name === 'vorland-run.vlreplay', 'downloaded as ' + saved.name);
    check(Buffer.from(saved.bytes).equals(fs.readFileSync(record)), 'the download is not the replay');
    await saving.page.close();
    const { page, seen } = await openPage(browser, base + '?fixed=1&replay=/test-bad.vlreplay');
    const state = await waitFor(page, () => ['done', 'failed'].includes(window.vorland.state) && window.vorland.state);
    check(state === 'failed', 'a cut replay was played: ' + state);
    const refused = seen.console.filter((l) => l.includes('refused'));
    check(refused.length === 1 && refused[0].includes('replay /automation/replay.vlreplay refused: '), 'not one line: ' + refused.join(' | '));
  } finally {
    await browser.close();
    fs.rmSync(record, { force: true });
    fs.rmSync(path.join(buildDir, 'test-bad.vlreplay'), { force: true });
  }
});

test('options survive a reload', async () => {
  const { browser } = await launch({ uncapped: true });
  try {
    const before = await automated(browser, 'fixed=1&frames=5&dump=1');
    const key = Object.keys(before.dump.settings).find((k) => k.endsWith('invert'));
    check(!key || before.dump.settings[key] === 0, 'steering already inverted');
    const { log, dump } = await automated(browser, 'fixed=1&script=/scripts/invert_steering.jsonl&frames=300&dump=1');
    check(log.includes('mouse hit on Options') || log.some((l) => l.includes('Options')), 'the options did not open');
    const inverted = Object.keys(dump.settings).find((k) => k.endsWith('invert'));
    check(inverted && dump.settings[inverted] === 1, 'the option was not stored: ' + JSON.stringify(dump.settings));
    const after = await automated(browser, 'fixed=1&frames=5&dump=1');
    check(after.dump.settings[inverted] === 1, 'after a reload: ' + JSON.stringify(after.dump.settings));
  } finally {
    await browser.close();
  }
});

test('a second tab is refused in plain words and can take over without a lost coin', async () => {
  const { browser } = await launch({ uncapped: true });
  try {
    const first = await automated(browser, crashRun);
    const coins = first.dump.settings.TotalCoins;
    // The first tab plays on (no frame limit); the second is refused.
    const a = await openPage(browser, base + '?fixed=1&seed=0&script=/scripts/menu_to_crash.jsonl');
    await waitFor(a.page, () => window.vorland.log.includes('traffic collision detected '), { timeout: 180000 });
    await sleep(2500);  // the score counts up, the buttons slide in
    await a.page.screenshot({ path: path.join(shots, 'end.png') });
    await first.close();
    const b = await openPage(browser, base + '?dump=1');
    await waitFor(b.page, () => window.vorland.state === 'refused', { timeout: 20000 });
    const text = await b.page.$eval('#vorland-message p', (e) => e.textContent);
    check(/already open in another tab/.test(text), 'the refusal says: ' + text);
    await b.page.screenshot({ path: path.join(shots, 'second-tab.png') });
    await b.page.click('#vorland-message button');
    await waitFor(a.page, () => window.vorland.state === 'stopped', { timeout: 20000 });
    await waitFor(b.page, () => window.vorland.state === 'running', { timeout: 20000 });
    const stoppedText = await a.page.$eval('#vorland-message p', (e) => e.textContent);
    check(/another tab/.test(stoppedText), 'the first tab says: ' + stoppedText);
    // The second tab reads what the first one wrote: both runs' coins.
    await waitFor(b.page, () => window.vorland.log.includes('MainMenuPanel'), { timeout: 20000 });
    await b.page.close();
    await a.page.close();
    const c = await automated(browser, 'fixed=1&frames=5&dump=1');
    check(c.dump.settings.TotalCoins === 2 * coins, 'after the take-over: ' + c.dump.settings.TotalCoins + ', not ' + 2 * coins);
  } finally {
    await browser.close();
  }
});

test('the catalogue from the local server shows its button and cards', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorland-catalogue-'));
  const out = execFileSync(path.join(root, 'scripts/catalogue-server.sh'), ['--dir', dir, '--background', '--lifetime', '300'],
                           { encoding: 'utf8' });
  const url = /VORLAND_MOREAPPS_URL=(\S+)/.exec(out)[1];
  // Chromium trusts the server's self-signed certificate by its key alone.
  const spki = execFileSync('sh', ['-c', `openssl x509 -in "${dir}/ca.pem" -pubkey -noout | openssl pkey -pubin -outform der | openssl dgst -sha256 -binary | base64`],
                            { encoding: 'utf8' }).trim();
  const { browser } = await launch({ uncapped: true, extraArgs: ['--ignore-certificate-errors-spki-list=' + spki] });
  try {
    const { page, seen } = await openPage(browser, base + '?moreapps=' + encodeURIComponent(url));
    await waitFor(page, () => window.vorland.log.includes('MainMenuPanel'));
    // Once every icon arrived the catalogue is ready: its green button shows in the corner, and
    // a click on it opens the popup of cards.
    await waitFor(page, () => window.vorland.log.some((l) => l.startsWith('More Apps Synk Completed:')), { timeout: 30000 });
    await sleep(500);
    await page.screenshot({ path: path.join(shots, 'catalogue-button.png') });
    const button = (await pixels(page)).more;
    check(button[1] > 120 && button[1] > button[0] + 40 && button[1] > button[2] + 20, 'no green catalogue button: ' + button);
    await page.mouse.click(165, 615);
    await sleep(1500);
    await page.screenshot({ path: path.join(shots, 'catalogue-cards.png') });
    // The popup's first card: its INSTALL button (green) beside the first app's name.
    const install = (await pixels(page)).install;
    check(install[1] > 120 && install[1] > install[0] + 60, 'no card in the popup: ' + install);
    const log = await page.evaluate(() => window.vorland.log);
    check(!log.some((l) => l.startsWith('asset loader: request to') && l.includes('failed')),
          'a catalogue request failed: ' + log.filter((l) => l.startsWith('asset loader')).join(' | '));
    const requests = fs.readFileSync(path.join(dir, 'access.log'), 'utf8');
    check(/POST \/moreapps\/appList\/list/.test(requests), 'the server saw no catalogue request');
    check(/GET \/icons\//.test(requests), 'the server saw no icon request');
    check(realErrors(seen).length === 0, realErrors(seen).join('\n'));
  } finally {
    await browser.close();
    execFileSync(path.join(root, 'scripts/catalogue-server.sh'), ['--stop', dir]);
  }
});

test('a damaged database in IndexedDB is moved aside with one line, and the game plays on a new one', async () => {
  const { browser } = await launch({ uncapped: true });
  try {
    const first = await automated(browser, crashRun);
    check(first.dump.settings.TotalCoins > 0, 'no coins to lose');
    // What a broken disk or another program might leave: the file's bytes are not a database.
    await first.page.evaluate(() => new Promise((resolve, reject) => {
      const open = indexedDB.open('/vorland');
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const tx = open.result.transaction(['FILE_DATA'], 'readwrite');
        const store = tx.objectStore('FILE_DATA');
        const junk = new TextEncoder().encode('this is not a database '.repeat(200));
        store.put({ timestamp: new Date(), mode: 33188, contents: junk }, '/vorland/settings.db');
        store.delete('/vorland/settings.db-wal');
        store.delete('/vorland/settings.db-shm');
        tx.oncomplete = () => resolve();
        tx.onerror = () => reject(tx.error);
      };
    }));
    await first.close();
    const { log, dump } = await automated(browser, 'fixed=1&frames=5&dump=1');
    const lines = log.filter((l) => l.startsWith('settings: /vorland/settings.db is damaged'));
    check(lines.length === 1, 'the damage was told ' + lines.length + ' times: ' + log.slice(0, 5).join(' | '));
    check(/moved it to \/vorland\/settings\.db\.damaged-1/.test(lines[0]), lines[0]);
    check(dump.settings.TotalCoins === undefined || dump.settings.TotalCoins === 0, 'coins read from junk');
    const again = await automated(browser, 'fixed=1&frames=5&dump=1');
    check(!again.log.some((l) => l.includes('damaged')), 'the new database is damaged too');
  } finally {
    await browser.close();
  }
});

test("the services gallery's leaderboard screen opens and closes", async () => {
  const { browser } = await launch({ uncapped: true });
  try {
    const { dump, page } = await automated(browser, 'fixed=1&scene=servicesGallery&script=/scripts/leaderboard.jsonl&frames=330&dump=1');
    const open = await page.evaluate(() => window.vorland.dumps['/automation/leaderboard-open.json']);
    const shown = (d, p) => d.objects.some((o) => o.path === p && o.active);
    check(open && shown(open, 'LocalGameServices/LocalLeaderboards/Panel'), 'the leaderboard screen did not open');
    check(!shown(dump, 'LocalGameServices/LocalLeaderboards/Panel'), 'the leaderboard screen did not close');
  } finally {
    await browser.close();
  }
});

await run(() => server.close());
