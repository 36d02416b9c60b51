// The page's start-up, run before the game's main() (emscripten's --pre-js). See web_page.h.
//
// In order: this tab takes the game's lock (Web Locks API) or says that the game is open in
// another tab; the data folder is mounted (IDBFS) and loaded from IndexedDB; the input script of
// the address is fetched; then main() runs with a command line made from the address:
//   ?seed=N  ?frames=N  ?scene=NAME  ?autopilot=1  ?script=URL  ?dump=1  (and ?fixed=1, ?moreapps=URL,
//   which the game reads itself)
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

  V.pageRunning = function() {
    V.state = 'running';
    message(null);
    const loading = document.getElementById('vorland-loading');
    if (loading) loading.hidden = true;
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

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function() {
    FS.mkdirTree('/automation');
    if (params.get('moreapps')) ENV.VORLAND_MOREAPPS_URL = params.get('moreapps');
    addRunDependency('vorland-page');
    takeLock(function() {
      V.state = 'loading';
      loadStore(function() { fetchScript(function() { removeRunDependency('vorland-page'); }); });
    });
  });
})();
