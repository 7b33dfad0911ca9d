// Runs inside the game's module before it starts: the data folder (saved progress, reminders,
// analytics) lives in the browser's IndexedDB, read before main() and written back after each
// completed save. IDBFS writes a sync as one IndexedDB transaction, so a tab closed in the
// middle of one keeps everything the previous sync stored.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('huddle-data');
  FS.syncfs(true, function (err) {
    if (err) console.error('huddle: the saved progress could not be read (' + err + '); starting afresh');
    removeRunDependency('huddle-data');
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

(function () {
  var syncing = false;
  var again = false;
  // Called by the game after every completed write in /data; writes that come while a sync
  // runs are carried by one more sync after it.
  Module.huddlePersist = function () {
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error('huddle: progress could not be stored in the browser (' + err + ')');
      else console.log('huddle:saved {}');
      if (again) {
        again = false;
        Module.huddlePersist();
      }
    });
  };
})();
