// The page side of the browser build, run before the game's own code (emcc --pre-js). It
// mounts the save folder on IndexedDB before main runs, names the backend (the page's own
// origin), keeps the facts the engine reads up to date (safe-area insets, visibility), does
// what needs a user gesture (sound, full screen) and offers the automation console as
// window.skidlark.command(line). See docs/web.md.

// A browser without WebGL 2 has been told so by the page (shell.html): nothing is loaded.
if (Module['skidlarkWebGL2'] === false) throw new Error('Skidlark needs WebGL 2');

Module['preRun'] = Module['preRun'] || [];
Module['arguments'] = Module['arguments'] || [];

(function () {
  var params;
  try {
    params = new URLSearchParams(location.search);
  } catch (e) {
    params = new URLSearchParams('');
  }

  // Log lines of this script go to the game's log once it runs (and to the console before).
  var early = [];
  function gameLog(level, text) {
    if (Module['calledRun'] && Module['_skidlark_web_log']) {
      var n = lengthBytesUTF8(text) + 1;
      var p = _malloc(n);
      stringToUTF8(text, p, n);
      Module['_skidlark_web_log'](level, p);
      _free(p);
    } else {
      early.push([level, text]);
      (level ? console.warn : console.log)('[Skidlark] ' + text);
    }
  }
  Module['skidlarkLog'] = gameLog;

  // ---- saved data: /profile on IndexedDB
  // 0: kept; 1: storage full; 2: storage refused or missing.
  Module['skidlarkStorageCode'] = 0;
  var storage = { mounted: false, busy: false, again: false };
  function storageCode(err) {
    var name = err && (err.name || (err.target && err.target.error && err.target.error.name)) || '';
    return /Quota/i.test(String(name)) || /quota/i.test(String(err && err.message)) ? 1 : 2;
  }
  // One copy at a time; copies asked for meanwhile become one more copy afterwards.
  Module['skidlarkSyncStorage'] = function () {
    if (!storage.mounted) return;
    if (storage.busy) {
      storage.again = true;
      return;
    }
    storage.busy = true;
    FS.syncfs(false, function (err) {
      storage.busy = false;
      var code = err ? storageCode(err) : 0;
      if (err) gameLog(1, 'Copying the saves into IndexedDB failed: ' + (err.name || err.message || err));
      Module['skidlarkStorageCode'] = code;
      if (Module['_skidlark_web_storage']) Module['_skidlark_web_storage'](code);
      if (storage.again) {
        storage.again = false;
        Module['skidlarkSyncStorage']();
      } else {
        storedNow();
      }
    });
  };

  // Runs fn once no copy is running or due (at once when none is, or when nothing is mounted).
  var whenStored = [];
  Module['skidlarkWhenStored'] = function (fn) {
    if (!storage.mounted || (!storage.busy && !storage.again)) fn();
    else whenStored.push(fn);
  };
  function storedNow() {
    var fns = whenStored;
    whenStored = [];
    fns.forEach(function (fn) { fn(); });
  }

  Module['preRun'].push(function () {
    FS.mkdir('/profile');
    var idb = false;
    try {
      idb = typeof indexedDB !== 'undefined' && indexedDB !== null;
    } catch (e) {
      idb = false;
    }
    if (!idb) {
      Module['skidlarkStorageCode'] = 2;
      gameLog(1, 'This browser gives no IndexedDB: saves last only until the page is closed');
      return;
    }
    try {
      FS.mount(IDBFS, {}, '/profile');
    } catch (e) {
      Module['skidlarkStorageCode'] = 2;
      gameLog(1, 'IndexedDB could not be mounted: ' + e);
      return;
    }
    addRunDependency('skidlark-profile');
    FS.syncfs(true, function (err) {
      if (err) {
        Module['skidlarkStorageCode'] = storageCode(err);
        gameLog(1, 'The saves could not be read from IndexedDB: ' + (err.name || err.message || err));
      } else {
        storage.mounted = true;
      }
      removeRunDependency('skidlark-profile');
    });
    // Ask the browser not to evict the saves under storage pressure.
    try {
      if (navigator.storage && navigator.storage.persist) {
        navigator.storage.persist().then(function (granted) {
          gameLog(0, granted ? 'Persistent storage granted' : 'Persistent storage not granted: the browser may evict saves under storage pressure');
        }, function () {});
      }
    } catch (e) {}
  });

  // ---- the backend: the page's own origin; its token and key from backend.json beside the
  // page (written by the server that serves the game). Without them the game plays offline.
  Module['preRun'].push(function () {
    try {
      ENV['SKIDLARK_BACKEND_URL'] = location.origin;
    } catch (e) {}
    if (typeof fetch !== 'function') return;
    addRunDependency('skidlark-backend');
    var done = false;
    function finish() {
      if (done) return;
      done = true;
      removeRunDependency('skidlark-backend');
    }
    var timer = setTimeout(function () {
      gameLog(1, 'backend.json did not come in time: playing offline');
      finish();
    }, 4000);
    fetch('backend.json', { cache: 'no-store', credentials: 'same-origin' }).then(function (r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.json();
    }).then(function (c) {
      if (done) return;
      if (c && typeof c.token === 'string') ENV['SKIDLARK_BACKEND_TOKEN'] = c.token;
      if (c && typeof c.key === 'string') ENV['SKIDLARK_BACKEND_KEY'] = c.key;
      if (c && typeof c.url === 'string' && c.url) ENV['SKIDLARK_BACKEND_URL'] = c.url;
    }).catch(function (e) {
      gameLog(1, 'No backend settings from the server (backend.json: ' + (e && e.message || e) + '): playing offline');
    }).then(function () {
      clearTimeout(timer);
      finish();
    });
  });

  // ---- safe-area insets (CSS px), read from the page's probe element
  var insetOverride = null;
  var given = params.get('insets');
  if (given && /^[0-9.]+(,[0-9.]+){3}$/.test(given) && given.length < 64) {
    insetOverride = given.split(',').map(function (v) {
      return Math.min(200, Math.max(0, parseFloat(v) || 0));
    });
  }
  function readInsets() {
    if (insetOverride) {
      Module['skidlarkInsets'] = insetOverride;
      return;
    }
    var probe = document.getElementById('safe-area');
    if (!probe) return;
    var cs = getComputedStyle(probe);
    Module['skidlarkInsets'] = [cs.paddingTop, cs.paddingRight, cs.paddingBottom, cs.paddingLeft].map(function (v) {
      return parseFloat(v) || 0;
    });
  }
  readInsets();
  window.addEventListener('resize', readInsets);
  window.addEventListener('orientationchange', readInsets);

  // ---- page hidden / shown: focus lost (pause, flush) and back
  function visibility() {
    if (Module['_skidlark_web_visibility'] && Module['calledRun']) Module['_skidlark_web_visibility'](document.hidden ? 0 : 1);
  }
  document.addEventListener('visibilitychange', visibility);
  window.addEventListener('pagehide', function () {
    if (Module['_skidlark_web_visibility'] && Module['calledRun']) Module['_skidlark_web_visibility'](0);
  });

  // ---- touches the browser sends as uncancelable (in full screen while a frame is slow):
  // the page's CSS already keeps them from scrolling or zooming, so SDL's preventDefault on
  // them is left out instead of being refused with a console error.
  if (typeof TouchEvent !== 'undefined' && TouchEvent.prototype.preventDefault) {
    var touchPreventDefault = TouchEvent.prototype.preventDefault;
    TouchEvent.prototype.preventDefault = function () {
      if (this.cancelable) touchPreventDefault.call(this);
    };
  }

  // ---- the first touch: sound unlocked (the browsers' autoplay rule), full screen, portrait
  var wantFullscreen = params.get('fullscreen') !== '0';
  var askedFullscreen = false;
  function resumeAudio() {
    try {
      if (typeof AL !== 'undefined' && AL.contexts) {
        for (var id in AL.contexts) {
          var c = AL.contexts[id];
          if (c && c.audioCtx && c.audioCtx.state !== 'running') c.audioCtx.resume();
        }
      }
    } catch (e) {}
  }
  function gesture(ev) {
    resumeAudio();
    var touch = ev.type === 'touchend' || (ev.pointerType && ev.pointerType === 'touch');
    if (!touch || !wantFullscreen || askedFullscreen) return;
    askedFullscreen = true;
    var root = document.documentElement;
    var req = root.requestFullscreen || root.webkitRequestFullscreen;
    if (!req || document.fullscreenElement) return;
    try {
      var p = req.call(root, { navigationUI: 'hide' });
      if (p && p.then) {
        p.then(function () {
          if (screen.orientation && screen.orientation.lock) screen.orientation.lock('portrait').catch(function () {});
        }).catch(function () {});
      }
    } catch (e) {}
  }
  ['touchend', 'pointerup', 'mouseup', 'keydown'].forEach(function (t) {
    window.addEventListener(t, gesture, { capture: true, passive: true });
  });

  // ---- the WebGL context: lost -> saved, then the page is reloaded once it is back
  Module['preRun'].push(function () {
    var canvas = Module['canvas'];
    if (!canvas) return;
    canvas.addEventListener('webglcontextlost', function (e) {
      e.preventDefault(); // lets the browser restore it
      if (Module['_skidlark_web_context_lost'] && Module['calledRun']) Module['_skidlark_web_context_lost']();
      if (Module['skidlarkMessage']) Module['skidlarkMessage']('The graphics were interrupted. Restoring the game\u2026', false);
    }, false);
    canvas.addEventListener('webglcontextrestored', function () {
      // Every GL object went with the old context: a fresh start rebuilds them, from the saves
      // flushed when the context went.
      gameLog(0, 'The WebGL context is back; reloading the page');
      setTimeout(function () { location.reload(); }, 300);
    }, false);
  });

  // ---- the automation console
  window.skidlark = {
    ready: false,
    // One command (a JSON line or an object) -> the same JSON answer line as --control -.
    command: function (line) {
      if (typeof line !== 'string') line = JSON.stringify(line);
      if (!Module['calledRun'] || !Module['_skidlark_command']) return '{"ok":false,"error":"the game is still loading"}';
      var n = lengthBytesUTF8(line) + 1;
      var p = _malloc(n);
      stringToUTF8(line, p, n);
      var out = Module['_skidlark_command'](p);
      _free(p);
      var s = UTF8ToString(out);
      Module['_skidlark_free'](out);
      return s;
    },
    // The same, parsed.
    json: function (line) {
      return JSON.parse(window.skidlark.command(line));
    },
    log: []
  };

  Module['skidlarkStarted'] = function () {
    window.skidlark.ready = true;
    early.forEach(function (l) { gameLog(l[0], l[1]); });
    early = [];
    if (Module['skidlarkHideLoading']) Module['skidlarkHideLoading']();
  };
})();
