// Runs inside the game's module before it starts: the data folder (saved progress, reminders,
// analytics) lives in the browser's IndexedDB, read before main() and written back after each
// completed save. IDBFS writes a sync as one IndexedDB transaction, so a tab closed in the
// middle of one keeps everything the previous sync stored.
//
// One tab writes at a time. The tab that holds the "huddle-data" Web Lock is the writer; a tab
// opened while another holds it waits behind the page's "Huddle is open in another tab" screen
// until the other goes or the player takes over, which moves the lock and stops the other
// tab's writing. Every
// sync also carries a generation number (/data/huddle-generation): a tab never writes over a
// store whose generation is newer than the one it read, so a copy older than what is stored is
// never written back, even where the browser has no Web Locks.
var HUDDLE_DATA = '/data';
var HUDDLE_GENERATION = HUDDLE_DATA + '/huddle-generation';

Module.huddleStorage = {
  writer: false,     // this tab may write the store
  generation: 0,     // the store's generation this tab's copy belongs to
  syncing: false,
  again: false,
  failed: false      // a failure was shown on screen already
};

// The page's messages (web/index.html shows them); quiet when the page offers none.
function huddleNotice(kind, text) {
  if (Module.huddleShowNotice) Module.huddleShowNotice(kind, text);
}

function huddleSaveFailed(reason) {
  var st = Module.huddleStorage;
  console.error('huddle:save-failed ' + JSON.stringify({ reason: String(reason) }));
  if (!st.failed) {
    st.failed = true;
    var why = String(reason) === 'QuotaExceededError' ? 'the browser\u2019s storage for this site is full'
                                                       : String(reason);
    huddleNotice('failed', 'Your progress could not be saved (' + why + '). ' +
                 'It is kept while this page stays open; free some storage and it is saved again.');
  }
}

// The generation the store holds now, read straight from the database (0 when none).
function huddleStoredGeneration(done) {
  IDBFS.getDB(HUDDLE_DATA, function (err, db) {
    if (err) return done(err);
    try {
      var request = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').get(HUDDLE_GENERATION);
      request.onsuccess = function () {
        var entry = request.result;
        var text = entry && entry.contents ? new TextDecoder().decode(entry.contents) : '0';
        done(null, parseInt(text, 10) || 0);
      };
      request.onerror = function () { done(request.error); };
    } catch (e) {
      done(e);
    }
  });
}

// A database deleted under the game (the browser's settings, another tab, a test) waits for our
// open connection and would take every later save with it once it went through. The connection
// is closed at once instead, and the folder written again into the new database, so what the
// game says is saved is saved. (IDBFS exists only once the module runs: called from preRun.)
function huddleWatchDatabase() {
  var open = IDBFS.getDB;
  IDBFS.getDB = function (name, callback) {
    open(name, function (err, db) {
      if (db && !db.huddleWatched) {
        db.huddleWatched = true;
        var dropped = function () {
          if (IDBFS.dbs[name] === db) delete IDBFS.dbs[name];
          try { db.close(); } catch (e) {}
          if (!Module.huddleStorage.writer) return;
          console.warn('huddle:storage-cleared {}');
          huddleNotice('cleared', 'The browser cleared Huddle\u2019s saved data; your progress was stored again.');
          Module.huddlePersist();
        };
        db.onversionchange = dropped;
        db.onclose = dropped;
      }
      callback(err, db);
    });
  };
}

// Becomes the writer, then reads the folder. A tab that finds the lock held waits for it in
// the queue (a tab just closed lets go of it a moment later) and, when it has not come within
// a second, shows the "open in another tab" screen, whose button takes the lock over.
function huddleTakeData(steal, ready) {
  var st = Module.huddleStorage;
  var started = false;
  var held = function () {
    if (!started) {
      started = true;
      st.writer = true;
      ready();
    }
    // Held until another tab takes it over.
    return new Promise(function () {});
  };
  if (!navigator.locks) {
    held();
    return;
  }
  var lost = function (e) {
    // Taken over: this tab's copy is no longer the one to keep.
    if (!e || e.name !== 'AbortError' || !st.writer) return;
    st.writer = false;
    console.log('huddle:taken-over {}');
    if (Module.huddleTakenOver) Module.huddleTakenOver();
  };
  if (steal) {
    navigator.locks.request('huddle-data', { steal: true }, held).catch(lost);
    return;
  }
  var queue = new AbortController();
  var waiting = setTimeout(function () {
    console.log('huddle:elsewhere {}');
    if (Module.huddleOpenElsewhere) Module.huddleOpenElsewhere(function () {
      queue.abort();
      huddleTakeData(true, ready);
    });
  }, 1000);
  navigator.locks.request('huddle-data', { signal: queue.signal }, function () {
    clearTimeout(waiting);
    if (Module.huddleCloseElsewhere) Module.huddleCloseElsewhere();
    return held();
  }).catch(lost);
}

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  // A headless copy of the game (the studio's bots, one in each web worker) plays throwaway
  // games only: it neither reads nor writes the player's progress, so it takes no lock either,
  // and never runs main(), which would have told it where the assets are.
  if (Module.huddleHeadless) {
    ENV.HUDDLE_ASSETS_DIR = '/assets';
    return;
  }
  // A page that plays a level it was given (the level studio's preview, a shared level) keeps
  // nothing: its data folder lives in memory, it takes no lock (the player's own game may be
  // open in another tab) and never writes the browser's storage.
  if (Module.huddleScratch) {
    FS.mkdir(HUDDLE_DATA);
    return;
  }
  huddleWatchDatabase();
  FS.mkdir(HUDDLE_DATA);
  FS.mount(IDBFS, {}, HUDDLE_DATA);
  addRunDependency('huddle-data');
  var steal = false;
  try {
    steal = sessionStorage.getItem('huddle-take-over') === '1';
    sessionStorage.removeItem('huddle-take-over');
  } catch (e) {}
  huddleTakeData(steal, function () {
    FS.syncfs(true, function (err) {
      if (err) console.error('huddle: the saved progress could not be read (' + err + '); starting afresh');
      try {
        Module.huddleStorage.generation = parseInt(FS.readFile(HUDDLE_GENERATION, { encoding: 'utf8' }), 10) || 0;
      } catch (e) {
        Module.huddleStorage.generation = 0;
      }
      removeRunDependency('huddle-data');
    });
  });
});

// Settings the desktop game takes from its environment, for measuring in a browser: the page's
// address gives them as ?env=NAME=VALUE (?env=HUDDLE_KEEP_STILL_LAYER=0 draws the floor and
// walls every frame instead of keeping their picture).
Module.preRun.push(function () {
  if (typeof location === 'undefined' || !location.search) return;
  new URLSearchParams(location.search).getAll('env').forEach(function (pair) {
    var i = pair.indexOf('=');
    if (i > 0) ENV[pair.slice(0, i)] = pair.slice(i + 1);
  });
});

// Called by the game after every completed write in /data; writes that come while a sync runs
// are carried by one more sync after it. "huddle:saved" only once the browser has stored it.
Module.huddlePersist = function () {
  var st = Module.huddleStorage;
  if (!st.writer) return;
  if (st.syncing) {
    st.again = true;
    return;
  }
  st.syncing = true;
  var finish = function () {
    st.syncing = false;
    if (st.again) {
      st.again = false;
      Module.huddlePersist();
    }
  };
  huddleStoredGeneration(function (err, stored) {
    if (err) {
      huddleSaveFailed(err.name || err);
      return finish();
    }
    if (stored > st.generation) {
      // Another tab saved since this one read the store: writing now would put older progress
      // back. This tab stops writing and says so.
      st.writer = false;
      st.again = false;
      console.error('huddle:save-refused ' + JSON.stringify({ stored: stored, ours: st.generation }));
      if (Module.huddleTakenOver) Module.huddleTakenOver();
      return finish();
    }
    st.generation = stored + 1;
    FS.writeFile(HUDDLE_GENERATION, String(st.generation));
    FS.syncfs(false, function (err) {
      if (err) huddleSaveFailed(err.name || err.message || err);
      else console.log('huddle:saved {}');
      finish();
    });
  });
};

// A file of the game's own (the assets at /assets) as text, for a headless copy's page.
Module.huddleReadText = function (path) {
  return FS.readFile(path, { encoding: 'utf8' });
};
