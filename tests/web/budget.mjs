// The browser game's budgets, measured in Debian's Chromium on SwiftShader from a loopback server
// (scripts/web-budget.sh runs it; figures, not pass or fail):
//   - everything downloaded, gzip-compressed as a web server sends it (at most 3 MiB);
//   - the first picture after navigation (at most 1.5 s): the first frame the game drew;
//   - a highway run at 1280x720 on autopilot: frames a second capped by vsync (60), and uncapped;
//   - the wasm heap after a long autopilot run (under 64 MiB).
//
//   node tests/web/budget.mjs [BUILD_DIR] [--minutes N]   (default 10 for the heap run)
import path from 'node:path';
import { serve, launch, openPage, waitFor, sleep, root } from './browser.mjs';

const argv = process.argv.slice(2);
const minutes = argv.includes('--minutes') ? Number(argv[argv.indexOf('--minutes') + 1]) : 10;
const buildDir = path.resolve(argv.find((a, i) => !a.startsWith('--') && argv[i - 1] !== '--minutes') ||
                              path.join(root, 'build-web'));
const server = await serve(buildDir);
const MiB = 1024 * 1024;

// Frames a second over `seconds` of a running page, and the heap at the end.
async function rate(page, seconds) {
  const f0 = await page.evaluate(() => window.vorland.frames);
  const t0 = Date.now();
  await sleep(seconds * 1000);
  const f1 = await page.evaluate(() => window.vorland.frames);
  return (f1 - f0) / ((Date.now() - t0) / 1000);
}
const heap = (page) => page.evaluate(() => (typeof HEAPU8 !== 'undefined' ? HEAPU8.length : 0));

{
  const { browser } = await launch();
  const startBytes = server.stats.bytes;
  const t0 = Date.now();
  const { page } = await openPage(browser, server.url + '/');
  // The first frame that drew: the splash's first picture.
  await waitFor(page, () => window.vorland.frames > 0, { timeout: 30000 });
  const firstPicture = Date.now() - t0;
  await sleep(3000);
  const bytes = server.stats.bytes - startBytes;
  console.log(`downloaded: ${(bytes / MiB).toFixed(2)} MiB compressed (budget 3 MiB): ` +
              server.stats.requests.map((r) => `${r.path} ${(r.bytes / 1024).toFixed(0)} KiB`).join(', '));
  console.log(`first picture: ${firstPicture} ms after navigation (budget 1500 ms)`);
  await browser.close();
}

for (const uncapped of [false, true]) {
  const { browser } = await launch({ uncapped });
  const { page } = await openPage(browser, server.url + '/?scene=highWayGameplay&autopilot=1&seed=1');
  await waitFor(page, () => window.vorland.frames > 120, { timeout: 30000 });
  const fps = await rate(page, 10);
  console.log(`highway run at 1280x720, ${uncapped ? 'uncapped' : 'vsync-capped'}: ${fps.toFixed(1)} frames a second` +
              (uncapped ? '' : ' (budget 60)'));
  await browser.close();
}

{
  const { browser } = await launch();
  const { page } = await openPage(browser, server.url + '/?scene=highWayGameplay&autopilot=1&seed=2');
  await waitFor(page, () => window.vorland.frames > 60, { timeout: 30000 });
  const h0 = await heap(page);
  let peak = h0;
  for (let s = 0; s < minutes * 60; s += 30) {
    await sleep(30000);
    peak = Math.max(peak, await heap(page));
  }
  const frames = await page.evaluate(() => window.vorland.frames);
  console.log(`wasm heap: ${(h0 / MiB).toFixed(1)} MiB at the start, ${(peak / MiB).toFixed(1)} MiB at most over a ` +
              `${minutes}-minute autopilot run of ${frames} frames (budget 64 MiB)`);
  await browser.close();
}
server.close();
