// The studio's "Balance" button: the greedy and the random bot play the level being edited on
// N seeds, in web workers (one per core the browser offers, each a headless copy of the game,
// web/studio-balance-worker.js), and the page shows both win rates with their 95% intervals
// against the band of the catalogue slot the level is meant for, and the moves left at the win.
//
// Each run is a job of its own: run k of a player is slice k of N of that player's plan, which
// a free worker plays as soon as it is free, so long and short runs even out over the workers.
// The parts are then joined by the game's own merge into the very report
// `huddle autoplay --level-file LEVEL --runs N --seed 1 --policy P --json` prints for the same
// level (its timing fields, "jobs", "wall_seconds" and "sim_speed", and the levels'
// "wall_seconds" and "sim_speed", say how this page's workers did).
//
//   HuddleBalance.mount(element, {getLevel: () => level JSON, getSlot: () => catalogue index or
//                                 null, getName: () => the level's name (optional)})
//   HuddleBalance.run({level, seeds, slot, name, onProgress(done, total), signal}) → Promise of
//     {greedy, random (the reports), texts: {greedy, random} (their JSON lines), band, slot,
//      seeds, workers, wallSeconds}
(function () {
  'use strict';

  // The game's files sit beside this script.
  var here = document.currentScript && document.currentScript.src ? document.currentScript.src : location.href;
  function near(name) { return new URL(name, here).href; }

  var POLICIES = ['greedy', 'random'];
  var MAX_SEEDS = 1000;

  // The game's compiled code and packed files, fetched once for every worker of every run.
  var gameFiles = null;
  function loadGame() {
    if (!gameFiles) {
      var take = function (name) {
        return fetch(near(name)).then(function (response) {
          if (!response.ok) throw new Error(name + ' could not be downloaded (HTTP ' + response.status + ')');
          return response.arrayBuffer();
        });
      };
      gameFiles = Promise.all([take('huddle.wasm').then(function (b) { return WebAssembly.compile(b); }),
                               take('huddle.data')])
        .then(function (both) { return { wasm: both[0], data: both[1] }; });
      gameFiles.catch(function () { gameFiles = null; });  // tried again next time
    }
    return gameFiles;
  }

  // `count` workers with the game loaded; resolves with them and the catalogue's text.
  function startWorkers(count, game) {
    var workers = [];
    var started = [];
    for (var i = 0; i < count; ++i) {
      var worker = new Worker(near('studio-balance-worker.js'));
      workers.push(worker);
      started.push(new Promise(function (resolve, reject) {
        worker.onmessage = function (event) {
          if (event.data.kind === 'ready') resolve(event.data.catalogue);
          else reject(new Error(event.data.error));
        };
        worker.onerror = function (event) { reject(new Error(event.message || 'a bot could not start')); };
      }));
      worker.postMessage({ kind: 'start', wasm: game.wasm, data: game.data });
    }
    return Promise.all(started).then(function (catalogues) {
      return { workers: workers, catalogue: catalogues[0] };
    }, function (e) {
      workers.forEach(function (w) { w.terminate(); });
      throw e;
    });
  }

  // The band of catalogue slot `slot` (from 0) in the catalogue's bands, or null.
  function bandOf(catalogueText, slot) {
    if (slot === null || slot === undefined || !(slot >= 0)) return null;
    var bands;
    try {
      bands = JSON.parse(catalogueText).bands || [];
    } catch (e) {
      return null;
    }
    for (var i = 0; i < bands.length; ++i) {
      var levels = bands[i].levels;
      if (levels && slot + 1 >= levels[0] && slot + 1 <= levels[1]) return bands[i];
    }
    return null;
  }

  // The Wilson score interval of `wins` in `runs` at 95%, as the autoplayer's page draws it.
  function wilson(wins, runs) {
    if (!(runs > 0)) return { low: 0, high: 1 };
    var z = 1.96, n = runs, p = Math.min(1, Math.max(0, wins / n)), z2 = z * z;
    var centre = (p + z2 / (2 * n)) / (1 + z2 / n);
    var half = z * Math.sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / (1 + z2 / n);
    return { low: Math.max(0, centre - half), high: Math.min(1, centre + half) };
  }

  // Where the rates stand against the band: 'outside' (with which player), 'more' (an interval
  // across an edge: these seeds cannot tell on which side) or 'inside'; as the autoplayer's page.
  function verdict(greedy, random, band) {
    if (!band) return null;
    var g = wilson(greedy.wins, greedy.runs), r = wilson(random.wins, random.runs);
    var holds = function (w, share) { return share > w.low && share < w.high; };
    var lo = band.randomWinBand[0], hi = band.randomWinBand[1], min = band.greedyWinMin;
    var greedyOut = g.high < min, randomOut = r.high < lo || r.low > hi;
    if (greedyOut || randomOut)
      return { kind: 'outside', text: 'Outside the band' + (greedyOut ? ' (greedy)' : '') + (randomOut ? ' (random)' : '') };
    if ((greedy.win_rate < min && holds(g, min)) || holds(r, lo) || holds(r, hi))
      return { kind: 'more', text: 'Run more seeds: an interval lies across an edge of the band' };
    return { kind: 'inside', text: 'Inside the band' };
  }

  function request(fields) { return JSON.stringify(fields); }

  // Plays the level on `seeds` seeds (1 to seeds) with both bots and gives both reports.
  function run(options) {
    var level = options.level, seeds = options.seeds === undefined ? 40 : options.seeds;
    var name = options.name || 'Draft', slot = options.slot === undefined ? null : options.slot;
    var onProgress = options.onProgress || function () {};
    var signal = options.signal;
    if (!level || typeof level !== 'object' || Array.isArray(level))
      return Promise.reject(new Error('There is no valid level to balance.'));
    if (!(Number.isInteger(seeds) && seeds >= 1 && seeds <= MAX_SEEDS))
      return Promise.reject(new Error('The number of seeds must be a whole number from 1 to ' + MAX_SEEDS + '.'));

    var jobs = [];
    POLICIES.forEach(function (policy) {
      for (var k = 1; k <= seeds; ++k)
        jobs.push({ policy: policy, k: k,
                    text: request({ level: level, name: name, runs: seeds, seed: 1, policy: policy,
                                    shard: k + '/' + seeds }) });
    });
    var cores = Math.max(1, navigator.hardwareConcurrency || 1);
    var count = Math.min(cores, jobs.length);
    var startTime = performance.now();
    var pool = null;
    var finished = false;

    return new Promise(function (resolve, reject) {
      var stop = function (e) {
        if (finished) return;
        finished = true;
        if (pool) pool.workers.forEach(function (w) { w.terminate(); });
        reject(e);
      };
      var stopped = function () {
        var e = new Error('Stopped.');
        e.stopped = true;
        stop(e);
      };
      if (signal) {
        if (signal.aborted) return stopped();
        signal.addEventListener('abort', stopped);
      }
      onProgress(0, jobs.length, { phase: 'starting', workers: count });
      loadGame().then(function (game) {
        if (finished) return null;
        return startWorkers(count, game);
      }).then(function (ready) {
        if (!ready) return;
        if (finished) {
          ready.workers.forEach(function (w) { w.terminate(); });
          return;
        }
        pool = ready;
        var parts = { greedy: new Array(seeds), random: new Array(seeds) };
        var next = 0, done = 0;
        var give = function (worker) {
          if (next >= jobs.length) return;
          var id = next++;
          worker.postMessage({ kind: 'play', id: id, request: jobs[id].text });
        };
        onProgress(0, jobs.length, { phase: 'playing', workers: count });
        pool.workers.forEach(function (worker) {
          worker.onmessage = function (event) {
            var m = event.data;
            if (finished) return;
            if (m.kind !== 'played') return stop(new Error(m.error || 'a bot stopped'));
            if (m.text.lastIndexOf('{"error"', 0) === 0) return stop(new Error(JSON.parse(m.text).error));
            var job = jobs[m.id];
            parts[job.policy][job.k - 1] = m.text;
            ++done;
            onProgress(done, jobs.length, { phase: 'playing', workers: count });
            if (done === jobs.length) merge(worker, parts);
            else give(worker);
          };
          worker.onerror = function (event) { stop(new Error('A bot stopped: ' + (event.message || 'no reason given'))); };
          give(worker);
        });
      }).catch(stop);

      // Both players' parts joined by the first worker into their reports.
      function merge(worker, parts) {
        var seconds = (performance.now() - startTime) / 1000;
        var texts = {};
        onProgress(jobs.length, jobs.length, { phase: 'merging', workers: count });
        worker.onmessage = function (event) {
          var m = event.data;
          if (finished) return;
          if (m.kind !== 'played') return stop(new Error(m.error || 'a bot stopped'));
          if (m.text.lastIndexOf('{"error"', 0) === 0) return stop(new Error(JSON.parse(m.text).error));
          texts[POLICIES[m.id]] = m.text;
          if (Object.keys(texts).length < POLICIES.length) return;
          finished = true;
          pool.workers.forEach(function (w) { w.terminate(); });
          var result = { texts: texts, seeds: seeds, slot: slot, workers: count, wallSeconds: seconds,
                         band: bandOf(pool.catalogue, slot) };
          POLICIES.forEach(function (p) { result[p] = JSON.parse(texts[p]); });
          onProgress(jobs.length, jobs.length, { phase: 'done', workers: count });
          resolve(result);
        };
        POLICIES.forEach(function (policy, id) {
          // The parts as the workers wrote them, never parsed and written again.
          var text = '{"level":' + JSON.stringify(level) + ',"name":' + JSON.stringify(name) +
                     ',"parts":[' + parts[policy].join(',') + '],"workers":' + count +
                     ',"wall_seconds":' + seconds + '}';
          worker.postMessage({ kind: 'play', id: id, request: text });
        });
      }
    });
  }

  // ------------------------------------------------------------------ the button and results

  var STYLE = [
    '.huddle-balance{font:inherit;color:inherit;display:flex;flex-direction:column;gap:10px;',
    'container-type:inline-size;container-name:huddle-balance}',
    '.huddle-balance .hb-controls{display:flex;flex-wrap:wrap;align-items:center;gap:10px}',
    '.huddle-balance button{min-height:44px;min-width:112px;padding:8px 18px;border:0;border-radius:22px;',
    'background:#ffd24a;color:#2b1d4e;font:inherit;font-weight:700;cursor:pointer}',
    '.huddle-balance button:disabled{opacity:.5;cursor:default}',
    '.huddle-balance label{display:flex;align-items:center;gap:6px}',
    '.huddle-balance input{width:5.5em;min-height:44px;box-sizing:border-box;padding:4px 8px;font:inherit;',
    'border:1px solid #b9bdd0;border-radius:8px}',
    '.huddle-balance .hb-bar{height:10px;border-radius:5px;background:rgba(127,127,160,.25);overflow:hidden}',
    '.huddle-balance .hb-fill{height:100%;width:0;background:#4a7dff;transition:width .15s}',
    '.huddle-balance .hb-status{font-size:.9em;opacity:.85;min-height:1.3em}',
    '.huddle-balance .hb-error{color:#c62828;font-weight:600}',
    '.huddle-balance table{border-collapse:collapse;width:100%;font-size:.92em}',
    '.huddle-balance th,.huddle-balance td{text-align:left;padding:5px 6px;border-bottom:1px solid rgba(127,127,160,.3);',
    'vertical-align:top}',
    '.huddle-balance td.n{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}',
    '.huddle-balance .hb-verdict{font-weight:700;padding:6px 10px;border-radius:8px}',
    '.huddle-balance .hb-inside{background:rgba(46,160,67,.15);color:#1b7a33}',
    '.huddle-balance .hb-outside{background:rgba(198,40,40,.12);color:#c62828}',
    '.huddle-balance .hb-more{background:rgba(200,140,0,.15);color:#8a5a00}',
    '.huddle-balance .hb-low{color:#c62828;font-weight:700}',
    '.huddle-balance .hb-spread{display:flex;align-items:flex-end;gap:1px;height:28px}',
    '.huddle-balance .hb-spread span{display:block;width:7px;min-height:1px;border-radius:1px 1px 0 0}',
    '.huddle-balance .hb-chart-box{display:inline-flex;flex-direction:column;min-width:3em}',
    '.huddle-balance .hb-axis{display:flex;justify-content:space-between;gap:4px;font-size:.75em;opacity:.7}',
    '.huddle-balance .hb-note{font-size:.88em;opacity:.85;margin:0}',
    '.huddle-balance .hb-json summary{cursor:pointer;font-size:.88em;min-height:28px}',
    '.huddle-balance .hb-json pre{font-size:11px;white-space:pre-wrap;word-break:break-all;max-height:16em;',
    'overflow:auto;margin:4px 0 0}',
    // Narrow (a phone, a side column): each player's figures as a list of their own.
    '@container huddle-balance (max-width: 560px){',
    '.huddle-balance table,.huddle-balance tbody,.huddle-balance tr,.huddle-balance th,.huddle-balance td{display:block}',
    '.huddle-balance thead{display:none}',
    '.huddle-balance tr{padding:6px 0;border-bottom:1px solid rgba(127,127,160,.3)}',
    '.huddle-balance th,.huddle-balance td{border:0;padding:2px 4px}',
    '.huddle-balance td{display:flex;flex-wrap:wrap;justify-content:space-between;column-gap:12px;text-align:right}',
    '.huddle-balance td::before{content:attr(data-label);opacity:.75;text-align:left}',
    '.huddle-balance td.hb-chart{display:block}.huddle-balance td.hb-chart::before{display:block}}'
  ].join('');
  var COLOURS = { greedy: '#4a7dff', random: '#e8863a' };

  function addStyle() {
    if (document.getElementById('huddle-balance-style')) return;
    var style = document.createElement('style');
    style.id = 'huddle-balance-style';
    style.textContent = STYLE;
    document.head.appendChild(style);
  }

  function make(tag, attributes, text) {
    var e = document.createElement(tag);
    for (var key in attributes || {}) e.setAttribute(key, attributes[key]);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function percent(share) { return Math.round(100 * share) + '%'; }

  // The moves left at the win over the won runs: mean, standard deviation, least and most.
  function movesLeft(report) {
    var n = 0, sum = 0, squares = 0, least = null, most = null;
    for (var key in report.moves_left) {
      var moves = Number(key), count = report.moves_left[key];
      n += count;
      sum += moves * count;
      squares += moves * moves * count;
      least = least === null ? moves : Math.min(least, moves);
      most = most === null ? moves : Math.max(most, moves);
    }
    var mean = n > 0 ? sum / n : null;
    return { n: n, mean: mean, sd: n > 0 ? Math.sqrt(Math.max(0, squares / n - mean * mean)) : null,
             least: least, most: most };
  }

  // A small bar per count of moves left, from the least to the most any player had.
  function spreadChart(report, policy, least, most) {
    var chart = make('div', { class: 'hb-spread', role: 'img' });
    var peak = 1, words = [];
    for (var key in report.moves_left) peak = Math.max(peak, report.moves_left[key]);
    for (var m = least; m <= most; ++m) {
      var count = report.moves_left[String(m)] || 0;
      var bar = make('span', { title: m + ' moves left: ' + count + (count === 1 ? ' run' : ' runs') });
      bar.style.height = (count ? Math.max(3, Math.round(28 * count / peak)) : 1) + 'px';
      bar.style.background = count ? COLOURS[policy] : 'rgba(127,127,160,.3)';
      chart.appendChild(bar);
      if (count) words.push(m + ' moves left ' + count + '×');
    }
    chart.setAttribute('aria-label', words.length ? words.join(', ') : 'no wins');
    return chart;
  }

  function showResults(box, result) {
    box.textContent = '';
    var band = result.band;
    var g = result.greedy.levels[0], r = result.random.levels[0];
    var table = make('table');
    var head = make('tr');
    var columns = ['', 'wins', 'rate', '95% interval', 'band', 'moves left (mean ± sd)', 'moves left at the win'];
    columns.forEach(function (t) { head.appendChild(make('th', { scope: 'col' }, t)); });
    table.appendChild(make('thead')).appendChild(head);
    var body = table.appendChild(make('tbody'));
    var least = null, most = null;
    [g, r].forEach(function (level) {
      var s = movesLeft(level);
      if (s.n) {
        least = least === null ? s.least : Math.min(least, s.least);
        most = most === null ? s.most : Math.max(most, s.most);
      }
    });
    POLICIES.forEach(function (policy) {
      var level = policy === 'greedy' ? g : r;
      var w = wilson(level.wins, level.runs), s = movesLeft(level);
      var row = make('tr', { 'data-policy': policy });
      row.appendChild(make('th', { scope: 'row' }, policy === 'greedy' ? 'Greedy' : 'Random'));
      row.appendChild(make('td', { class: 'n' }, level.wins + '/' + level.runs));
      var rate = make('td', { class: 'n hb-rate' }, percent(level.win_rate));
      if (band && policy === 'greedy' && w.high < band.greedyWinMin) rate.classList.add('hb-low');
      if (band && policy === 'random' && (w.high < band.randomWinBand[0] || w.low > band.randomWinBand[1]))
        rate.classList.add('hb-low');
      row.appendChild(rate);
      row.appendChild(make('td', { class: 'n hb-interval' }, percent(w.low) + '–' + percent(w.high)));
      row.appendChild(make('td', { class: 'n' }, !band ? '–' : policy === 'greedy' ? 'at least ' + percent(band.greedyWinMin)
        : percent(band.randomWinBand[0]) + '–' + percent(band.randomWinBand[1])));
      row.appendChild(make('td', { class: 'n hb-moves' }, s.n ? s.mean.toFixed(1) + ' ± ' + s.sd.toFixed(1) +
        ' (' + s.least + '–' + s.most + ')' : '–'));
      var cell = row.appendChild(make('td', { class: 'hb-chart' }));
      if (s.n) {
        var box = cell.appendChild(make('div', { class: 'hb-chart-box' }));
        box.appendChild(spreadChart(level, policy, least, most));
        var axis = box.appendChild(make('div', { class: 'hb-axis', 'aria-hidden': 'true' }));
        axis.appendChild(make('span', {}, String(least)));
        axis.appendChild(make('span', {}, String(most)));
      }
      for (var c = 1; c < row.children.length; ++c) row.children[c].setAttribute('data-label', columns[c]);
      body.appendChild(row);
    });
    var v = verdict(g, r, band);
    if (v) box.appendChild(make('div', { class: 'hb-verdict hb-' + v.kind, role: 'status' },
      v.text + ' of slot ' + (result.slot + 1) + ' (levels ' + band.levels[0] + '–' + band.levels[1] + ').'));
    else box.appendChild(make('p', { class: 'hb-note' }, result.slot === null ? 'No catalogue slot chosen: no band to compare with.'
      : 'No band in the catalogue covers slot ' + (result.slot + 1) + '.'));
    box.appendChild(table);
    var notes = [];
    [g, r].forEach(function (level, i) {
      var who = POLICIES[i];
      if (level.stuck) notes.push(who + ': ' + level.stuck + ' stuck');
      if (level.timed_out) notes.push(who + ': ' + level.timed_out + ' timed out');
      if (level.failed) notes.push(who + ': ' + level.failed + ' failed (' +
        level.failures.map(function (f) { return 'seed ' + f.seed + ': ' + f.error; }).join('; ') + ')');
    });
    [g, r].forEach(function (level, i) {
      if (level.lost_seeds.length)
        notes.push('Not won by the ' + POLICIES[i] + ' player: seed' + (level.lost_seeds.length === 1 ? ' ' : 's ') +
                   level.lost_seeds.join(', ') + '.');
    });
    (g.before_first_move || []).forEach(function (line) { notes.push('Before the first move: ' + line); });
    notes.forEach(function (n) { box.appendChild(make('p', { class: 'hb-note' }, n)); });
    box.appendChild(make('p', { class: 'hb-note' }, 'Seeds 1 to ' + result.seeds + ', ' + result.workers +
      (result.workers === 1 ? ' worker, ' : ' workers, ') + result.wallSeconds.toFixed(1) + ' s; the same as ' +
      'huddle autoplay --level-file LEVEL --runs ' + result.seeds + ' --policy greedy|random --json.'));
    // The reports themselves, to keep or to set beside a desktop run's.
    var details = box.appendChild(make('details', { class: 'hb-json' }));
    details.appendChild(make('summary', {}, 'The reports (JSON)'));
    details.appendChild(make('pre', {}, result.texts.greedy + result.texts.random));
  }

  function mount(element, hooks) {
    addStyle();
    hooks = hooks || {};
    element.classList.add('huddle-balance');
    element.textContent = '';
    var controls = element.appendChild(make('div', { class: 'hb-controls' }));
    var button = controls.appendChild(make('button', { type: 'button', class: 'hb-run' }, 'Balance'));
    var label = controls.appendChild(make('label', {}, 'Seeds'));
    var seeds = label.appendChild(make('input', { type: 'number', min: '1', max: String(MAX_SEEDS), step: '1',
                                                  value: '40', class: 'hb-seeds', inputmode: 'numeric' }));
    var bar = element.appendChild(make('div', { class: 'hb-bar', role: 'progressbar', 'aria-label': 'Balance runs',
                                                'aria-valuemin': '0', 'aria-valuemax': '1', 'aria-valuenow': '0' }));
    var fill = bar.appendChild(make('div', { class: 'hb-fill' }));
    var status = element.appendChild(make('div', { class: 'hb-status', 'aria-live': 'polite' }));
    var results = element.appendChild(make('div', { class: 'hb-results' }));
    var running = null;

    var progress = function (done, total, info) {
      bar.setAttribute('aria-valuemax', String(total));
      bar.setAttribute('aria-valuenow', String(done));
      fill.style.width = (total > 0 ? 100 * done / total : 0) + '%';
      var workers = info.workers + (info.workers === 1 ? ' worker' : ' workers');
      status.textContent = info.phase === 'starting' ? 'Starting ' + workers + '…'
        : info.phase === 'playing' ? done + ' of ' + total + ' runs played on ' + workers
        : info.phase === 'merging' ? 'Adding up ' + total + ' runs…' : total + ' runs played on ' + workers + '.';
    };

    button.addEventListener('click', function () {
      if (running) {
        running.abort();
        return;
      }
      var n = Number(seeds.value);
      var level = null;
      try {
        level = hooks.getLevel ? hooks.getLevel() : null;
      } catch (e) {
        level = null;
      }
      var slot = hooks.getSlot ? hooks.getSlot() : null;
      var name = hooks.getName ? hooks.getName() : undefined;
      running = new AbortController();
      button.textContent = 'Stop';
      seeds.disabled = true;
      element.classList.add('hb-running');
      run({ level: level, seeds: n, slot: slot === undefined ? null : slot, name: name, onProgress: progress,
            signal: running.signal })
        .then(function (result) {
          showResults(results, result);
          element.dispatchEvent(new CustomEvent('huddle-balance', { detail: result }));
        }, function (e) {
          results.textContent = '';
          if (e.stopped) {
            status.textContent = 'Stopped after ' + bar.getAttribute('aria-valuenow') + ' of ' +
                                 bar.getAttribute('aria-valuemax') + ' runs.';
            return;
          }
          status.textContent = '';
          results.appendChild(make('p', { class: 'hb-error', role: 'alert' }, e.message || String(e)));
        })
        .then(function () {
          running = null;
          button.textContent = 'Balance';
          seeds.disabled = false;
          element.classList.remove('hb-running');
        });
    });
    return { element: element };
  }

  window.HuddleBalance = { mount: mount, run: run, wilson: wilson, verdict: verdict, bandOf: bandOf };
})();
