// The page's start-up, run before the game's main() (emscripten's --pre-js). See web_page.h.
//
// In order: this tab takes the game's lock (Web Locks API) or says that the game is open in
// another tab; the data folder is mounted (IDBFS) and loaded from IndexedDB; the input script of
// the address is fetched; then main() runs with a command line made from the address:
//   ?seed=N  ?frames=N  ?scene=NAME  ?autopilot=1  ?script=URL  ?replay=URL  ?dump=1  (and ?fixed=1, ?moreapps=URL,
//   which the game reads itself)
//
// On a touch screen the game, once started, waits behind a first screen ("TAP TO PLAY") for the
// player's tap, the gesture a browser wants before it plays sound, shows motion to the page
// (iOS asks the player: DeviceMotionEvent.requestPermission) or goes fullscreen. The tap starts
// the sound, asks for motion where the browser asks, then for fullscreen and a landscape lock where
// the browser has them (a refusal is one log line, nothing more). Automation (?frames, ?script,
// ?autopilot, ?fixed, ?dump) has no first screen; ?tap=1 shows it anywhere, ?tap=0 never.
// Without a motion sensor, or with motion refused, the game says so once (a log line and a short
// note on the screen) and plays on with its buttons and keys.
//
// Leaving the page (hidden, frozen, put away, out of focus) suspends the sound and tells the game
// at once (web_page.h's away handler); coming back resumes the sound if it played.
var vorland = window.vorland = window.vorland || {};
(function() {
  const params = new URLSearchParams(location.search);
  const lockName = 'vorland-highway-game';
  const channelName = 'vorland-highway-tabs';
  const V = vorland;
  V.log = [];
  V.dump = null;
  V.dumps = {};
  V.state = 'loading';
  V.frames = 0;
  V.stopHandler = 0;
  V.awayHandler = 0;
  V.releaseLock = null;
  Module.vorlandStore = { loaded: false, seen: {}, stamp: 0, copies: 0, copying: 0, errors: 0, error: null,
                          lastCopyMs: 0, lastCopyAt: 0 };
  V.store = Module.vorlandStore;

  Module.print = function(text) { V.log.push(text); console.log(text); };
  Module.printErr = function(text) { console.warn(text); };

  const message = function(text, button, action) {
    const box = document.getElementById('vorland-message');
    if (!box) return;
    const loading = document.getElementById('vorland-loading');
    if (loading && text) loading.hidden = true;
    box.hidden = !text;
    box.querySelector('p').textContent = text || '';
    const b = box.querySelector('button');
    b.hidden = !button;
    b.textContent = button || '';
    b.onclick = action || null;
  };
  V.message = message;

  // The command line, from the address.
  const args = [];
  const number = function(name) {
    const v = params.get(name);
    if (v !== null && /^[0-9]+$/.test(v)) args.push('--' + name, v);
  };
  number('seed');
  number('frames');
  if (params.get('scene')) args.push('--scene', params.get('scene'));
  if (params.get('autopilot') === '1') args.push('--autopilot');
  if (params.get('script')) args.push('--script', '/automation/script.jsonl');
  if (params.get('dump') === '1') args.push('--dump', '/automation/dump.json');
  Module.arguments = args;
  const automated = ['frames', 'script', 'autopilot', 'fixed', 'dump'].some(function(n) { return params.has(n); });
  const touchScreen = navigator.maxTouchPoints > 0 || 'ontouchstart' in window;
  V.firstScreen = params.get('tap') === '1' || (params.get('tap') !== '0' && !automated && touchScreen);
  V.motion = { readings: 0, state: 'unknown' };

  V.pageRunning = function() {
    V.state = 'running';
    message(null);
    const loading = document.getElementById('vorland-loading');
    if (loading) loading.hidden = true;
    const tap = document.getElementById('vorland-tap');
    if (tap && V.firstScreen) {
      tap.hidden = false;
      tap.onclick = leaveFirstScreen;
    }
    keepForOffline();
  };

  // The service worker (sw.js) keeps the game's files for a start with no network. It is
  // registered once the game runs, so its copies do not compete with the first download; pages
  // that cannot have one (not a secure context) play without it.
  V.worker = 'none';
  const keepForOffline = function() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    V.worker = 'registering';
    navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).then(function() {
      V.worker = 'registered';
    }).catch(function(e) {
      V.worker = 'failed';
      console.warn('vorland: no offline copy (the service worker did not register): ' + e);
    });
  };

  // A line of the game's log written by the page (the console and window.vorland.log).
  const logLine = function(text) { Module.print(text); };
  const audioContext = function() { return Module.SDL2 && Module.SDL2.audioContext; };

  // A short note over the game, gone after a few seconds.
  const note = function(text) {
    const box = document.getElementById('vorland-note');
    if (!box) return;
    box.textContent = text;
    box.hidden = false;
    setTimeout(function() { box.hidden = true; }, 6000);
  };

  // Tilt: said once when the page gets no motion (no sensor, or the player refused it).
  window.addEventListener('devicemotion', function(e) {
    const a = e.accelerationIncludingGravity;
    if (a && typeof a.x === 'number' && typeof a.y === 'number' && typeof a.z === 'number') V.motion.readings++;
  });
  const noMotion = function(why) {
    if (V.motion.state !== 'unknown') return;
    V.motion.state = why;
    logLine(why === 'refused' ? 'tilt: motion access was refused; steer with the keys or a gamepad'
                              : 'tilt: this browser gives no motion sensor; steer with the keys or a gamepad');
    note(why === 'refused' ? 'Tilt is off: motion access was refused. BRAKE and NITRO still work.'
                           : 'No tilt sensor here. BRAKE and NITRO still work.');
  };
  // A sensor sends readings many times a second; none within two seconds is no sensor.
  const watchMotion = function() {
    setTimeout(function() {
      if (V.motion.state !== 'unknown') return;
      if (V.motion.readings > 0) V.motion.state = 'on';
      else noMotion('absent');
    }, 2000);
  };
  const askMotion = function() {
    const M = window.DeviceMotionEvent;
    if (!M) { noMotion('absent'); return; }
    if (typeof M.requestPermission !== 'function') { watchMotion(); return; }
    let asked;
    try { asked = M.requestPermission(); } catch (e) { asked = Promise.reject(e); }
    Promise.resolve(asked).then(function(answer) {
      if (answer === 'granted') watchMotion(); else noMotion('refused');
    }, function() { noMotion('refused'); });
  };

  // The player's first tap: sound, motion, fullscreen and the landscape lock, each where the
  // browser allows it.
  const leaveFirstScreen = function() {
    const tap = document.getElementById('vorland-tap');
    if (!tap || tap.hidden) return;
    tap.hidden = true;
    tap.onclick = null;
    const ctx = audioContext();
    if (ctx && ctx.state === 'suspended') ctx.resume().catch(function() {});
    askMotion();
    let refused = false;
    const quiet = function(e) {
      if (refused) return;
      refused = true;
      logLine('page: no fullscreen or landscape lock here (' + ((e && e.name) || e) + '); the game plays in the page');
    };
    const root = document.documentElement;
    try {
      const full = root.requestFullscreen ? root.requestFullscreen({ navigationUI: 'hide' })
                                          : (root.webkitRequestFullscreen ? root.webkitRequestFullscreen() : undefined);
      Promise.resolve(full).then(function() {
        if (screen.orientation && screen.orientation.lock) return screen.orientation.lock('landscape');
      }).catch(quiet);
    } catch (e) {
      quiet(e);
    }
    if (Module.canvas) Module.canvas.focus();
  };

  // Leaving and coming back: each change once, however many events tell it.
  let away = false;
  let soundWasOn = false;
  const setAway = function(now) {
    if (now === away) return;
    away = now;
    const ctx = audioContext();
    if (now) {
      soundWasOn = !!ctx && ctx.state === 'running';
      if (soundWasOn) ctx.suspend().catch(function() {});
    } else if (soundWasOn && ctx) {
      ctx.resume().catch(function() {});
    }
    if (V.state === 'running' && V.awayHandler) _vl_web_away(V.awayHandler, now ? 1 : 0);
  };
  const leaving = function() { setAway(true); };
  const returning = function() { if (!document.hidden) setAway(false); };
  document.addEventListener('visibilitychange', function() { if (document.hidden) leaving(); else returning(); });
  window.addEventListener('pagehide', leaving);
  document.addEventListener('freeze', leaving);
  window.addEventListener('blur', leaving);
  window.addEventListener('pageshow', returning);
  window.addEventListener('focus', returning);
  // The game no longer plays here (taken over, ended, or it could not start): the lock goes, so
  // another tab may play.
  V.pageStopped = function(state, text) {
    V.state = state;
    if (state === 'stopped') message(text, 'Play here', function() { location.reload(); });
    else if (text) message(text);
    if (V.releaseLock) V.releaseLock();
    V.releaseLock = null;
  };

  // Another tab asks for the game: stop at once (also in the background, where no frame runs).
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(channelName) : null;
  const stopForOtherTab = function() {
    if (V.state === 'running' && V.stopHandler) _vl_web_stop(V.stopHandler);
  };
  if (channel) channel.onmessage = function(e) { if (e.data && e.data.type === 'take-over') stopForOtherTab(); };

  const holdLock = function(lock, then) {
    return new Promise(function(release) { V.releaseLock = release; then(); });
  };

  const takeLock = function(then) {
    if (!navigator.locks) { then(); return; }  // without Web Locks every tab plays
    navigator.locks.request(lockName, { ifAvailable: true }, function(lock) {
      if (lock) return holdLock(lock, then);
      V.state = 'refused';
      message('Vorland Highway is already open in another tab. Only one tab can play at a time, ' +
              'so that your coins and cars are saved in one place.', 'Play here instead', function() {
        message('Waiting for the other tab to save the game...');
        if (channel) channel.postMessage({ type: 'take-over' });
        // A tab that does not answer (frozen) loses the game after a while all the same.
        const steal = setTimeout(function() {
          navigator.locks.request(lockName, { steal: true }, function(l) { return holdLock(l, then); });
        }, 10000);
        navigator.locks.request(lockName, function(l) {
          clearTimeout(steal);
          if (V.state === 'loading' || V.state === 'refused') return holdLock(l, then);
        });
      });
    }).catch(function() {
      // The lock was taken from this tab by force: stop as for a take-over.
      stopForOtherTab();
    });
  };

  const loadStore = function(then) {
    const S = Module.vorlandStore;
    const dir = '/vorland';
    try {
      FS.mkdir(dir);
      FS.mount(IDBFS, {}, dir);
    } catch (e) {
      console.warn('vorland: no IndexedDB folder: ' + e);
      then();
      return;
    }
    FS.syncfs(true, function(err) {
      if (err) {
        console.warn('vorland: cannot load the saved game from IndexedDB: ' + err);
      } else {
        S.loaded = true;
        for (const name of FS.readdir(dir)) {
          if (name === '.' || name === '..') continue;
          const node = FS.lookupPath(dir + '/' + name).node;
          if (!FS.isFile(node.mode)) continue;
          S.seen[dir + '/' + name] = node.timestamp;
          if (node.timestamp < 1e11) S.stamp = Math.max(S.stamp, node.timestamp);
        }
      }
      then();
    });
  };

  const fetchScript = function(then) {
    const url = params.get('script');
    if (!url) { then(); return; }
    fetch(url, { cache: 'no-store' }).then(function(r) {
      if (!r.ok) throw new Error('status ' + r.status);
      return r.text();
    }).then(function(text) {
      FS.mkdirTree('/automation');
      FS.writeFile('/automation/script.jsonl', text);
      then();
    }).catch(function(e) {
      console.warn('vorland: cannot fetch the script ' + url + ': ' + e);
      then();
    });
  };

  // A replay from a link: fetched as the script is, and played with --replay (the game refuses a
  // bad one in one line).
  const fetchReplay = function(then) {
    const url = params.get('replay');
    if (!url) { then(); return; }
    fetch(url, { cache: 'no-store' }).then(function(r) {
      if (!r.ok) throw new Error('status ' + r.status);
      return r.arrayBuffer();
    }).then(function(buffer) {
      FS.mkdirTree('/automation');
      FS.writeFile('/automation/replay.vlreplay', new Uint8Array(buffer));
      args.push('--replay', '/automation/replay.vlreplay');
      then();
    }).catch(function(e) {
      console.warn('vorland: cannot fetch the replay ' + url + ': ' + e);
      then();
    });
  };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function() {
    FS.mkdirTree('/automation');
    if (params.get('moreapps')) ENV.VORLAND_MOREAPPS_URL = params.get('moreapps');
    addRunDependency('vorland-page');
    takeLock(function() {
      V.state = 'loading';
      loadStore(function() { fetchScript(function() { fetchReplay(function() { removeRunDependency('vorland-page'); }); }); });
    });
  });
})();
