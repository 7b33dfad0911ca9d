// The level studio: a form for one level, laid out from the level file's schema, beside the real
// game (index.html?preview in a frame) playing it. Every change is checked by the game's own
// validator in that frame; a sound level is played there from its start, an unsound one is
// not, and its problems are shown beside the fields they name. The level being edited, with its
// undo and redo, is kept in local storage; Share puts it in a link, Download and Open save and
// read level files.
(function () {
  'use strict';

  var STORE_KEY = 'huddle-studio';
  var MAX_UNDO = 200;
  // Typing in one field within this long is one step of undo.
  var COALESCE_MS = 1000;
  // A change waits this long for the next keystroke before it is checked and played.
  var SETTLE_MS = 120;
  var SCHEMA_FILE = 'level.schema.json';
  var PLAIN_NAME = /^[A-Za-z0-9_-]{1,128}$/;
  // The board's fields in the order a designer reaches for them; any other field of the schema
  // follows in the schema's order.
  var ORDER = ['maxMoveCount', 'boardCardCount', 'levelEnvironmentTemplate', 'mirror', 'delayBeforeInitialSpawn', 'seed',
               'spawnChance', 'maxSpawnCount', 'targetAmount'];
  function ordered(keys) {
    keys = keys.filter(function (k) { return k !== '$schema'; });
    return keys.slice().sort(function (a, b) {
      var ia = ORDER.indexOf(a), ib = ORDER.indexOf(b);
      return (ia < 0 ? ORDER.length + keys.indexOf(a) : ia) - (ib < 0 ? ORDER.length + keys.indexOf(b) : ib);
    });
  }

  // The players' words for the level file's fields; a field the schema gains later shows under
  // its own name until it gets one here.
  var LABELS = {
    seed: 'Seed',
    boardCardCount: 'Cards at the start',
    mirror: 'Mirror the board',
    delayBeforeInitialSpawn: 'Pause before the cards fall (s)',
    levelEnvironmentTemplate: 'Board',
    maxMoveCount: 'Moves',
    cardSpawnDatas: 'Cards that spawn',
    objectives: 'Objectives',
    spawnChance: 'Chance',
    maxSpawnCount: 'At most',
    targetAmount: 'How many',
    type: 'Kind',
    value: 'Colour'
  };

  var form = document.getElementById('form');
  var summary = document.getElementById('summary');
  var notice = document.getElementById('notice');
  var frame = document.getElementById('preview');
  var previewStatus = document.getElementById('preview-status');

  // ------------------------------------------------------------------ the game in the frame

  var frameReady = false;
  var asked = {}, nextAsk = 1;
  function ask(what, fields) {
    return new Promise(function (resolve) {
      var id = nextAsk++;
      asked[id] = resolve;
      var message = { ask: what, id: id };
      Object.keys(fields || {}).forEach(function (k) { message[k] = fields[k]; });
      frame.contentWindow.postMessage(message, location.origin);
    });
  }
  window.addEventListener('message', function (e) {
    if (e.source !== frame.contentWindow || e.origin !== location.origin) return;
    var m = e.data || {};
    if (m.type === 'huddle-preview-ready') {
      // A frame loaded again answers nothing it was asked before.
      Object.keys(asked).forEach(function (id) {
        asked[id]({ error: 'the game was loaded again' });
        delete asked[id];
      });
      frameReady = true;
      lastPlayed = null;  // a frame loaded again plays the level again
      if (!catalogue) ask('catalogue').then(gotCatalogue);
      else check();
    } else if (m.type === 'huddle-preview' && asked[m.id]) {
      var resolve = asked[m.id];
      delete asked[m.id];
      resolve(m.result || {});
    }
  });

  // ------------------------------------------------------------------ the schema

  var schemas = null;
  function pointer(doc, path) {
    var node = doc;
    String(path || '').split('/').filter(Boolean).forEach(function (part) { node = node && node[part]; });
    return node;
  }
  // A schema node with its $ref followed, and the file it was found in.
  function resolve(node, file) {
    for (var guard = 0; node && node.$ref && guard < 16; guard++) {
      var at = node.$ref.indexOf('#');
      var target = at < 0 ? node.$ref : node.$ref.slice(0, at);
      if (target) file = target;
      node = pointer(schemas[file], at < 0 ? '' : node.$ref.slice(at + 1));
    }
    return { node: node || {}, file: file };
  }
  // What an input for this property is: a number (integer or not, with its range), a switch,
  // a name from a list, a list of entries, or the card kind and colour pair.
  function describe(prop, file) {
    var r = resolve(prop, file);
    var node = r.node;
    if (node.oneOf) {
      var alternatives = node.oneOf.map(function (o) { return resolve(o, r.file); });
      var object = alternatives.filter(function (a) { return a.node.type === 'object'; })[0];
      var nullable = alternatives.some(function (a) { return a.node.type === 'null'; });
      if (nullable) return { kind: 'name', nullable: true, node: node, prop: prop };
      if (object) return { kind: 'entry', schema: object.node, file: object.file, prop: prop };
    }
    if (node.type === 'array') {
      return { kind: 'list', item: describe(node.items, r.file), max: node.maxItems, prop: prop };
    }
    if (node.type === 'boolean') return { kind: 'boolean', prop: prop };
    if (node.type === 'integer' || node.type === 'number')
      return { kind: 'number', integer: node.type === 'integer', min: node.minimum, max: node.maximum, prop: prop,
               what: node.description };
    if (node.type === 'object' && node.properties && node.properties.type && node.properties.value)
      return { kind: 'cardData', node: node, file: r.file, prop: prop };
    return { kind: 'text', prop: prop };
  }
  function enumOf(cardDataNode, key, file) {
    var choice = (cardDataNode.properties[key].oneOf || [])[0];
    return resolve(choice, file).node.enum || [];
  }

  // ------------------------------------------------------------------ the state

  var catalogue = null;       // the game's own levels, from the frame
  var state = null;           // {name, level, slot}: what is edited
  var undo = [], redo = [];
  var lastEdit = { key: null, at: 0 };

  function snapshot() { return JSON.stringify(state); }
  function restore(text) { state = JSON.parse(text); }
  function save() {
    try {
      localStorage.setItem(STORE_KEY, JSON.stringify({ version: 1, state: state, undo: undo, redo: redo }));
    } catch (e) {
      say('The studio could not keep this level in the browser\u2019s storage (' + e.name + '); download it to keep it.');
    }
  }
  function load() {
    try {
      var kept = JSON.parse(localStorage.getItem(STORE_KEY) || 'null');
      if (kept && kept.version === 1 && kept.state && kept.state.level && typeof kept.state.level === 'object') {
        state = kept.state;
        undo = Array.isArray(kept.undo) ? kept.undo : [];
        redo = Array.isArray(kept.redo) ? kept.redo : [];
        return true;
      }
    } catch (e) {
      say('The level kept in this browser could not be read, so the studio starts from the first level.');
    }
    return false;
  }

  // A change to the level: `key` names what was changed, so typing on in one field is one
  // step of undo. `structural` changes (rows added, removed, moved) lay the form out again.
  function change(key, mutate, structural) {
    var before = snapshot();
    mutate(state);
    if (snapshot() === before) return;
    var now = Date.now();
    if (!(key && key === lastEdit.key && now - lastEdit.at < COALESCE_MS && undo.length)) {
      undo.push(before);
      if (undo.length > MAX_UNDO) undo.shift();
    }
    lastEdit = { key: key, at: now };
    redo = [];
    changed(structural);
  }
  function changed(structural) {
    save();
    if (structural) render();
    else refreshComputed();
    updateButtons();
    scheduleCheck();
  }
  function stepBack(from, to) {
    if (!from.length) return;
    to.push(snapshot());
    restore(from.pop());
    lastEdit = { key: null, at: 0 };
    changed(true);
  }
  function replaceLevel(next, why) {
    change(null, function (s) {
      s.level = next.level;
      s.name = next.name;
      s.slot = next.slot;
    }, true);
    if (why) say(why, 'ok');
  }

  // The level as the game reads it.
  function levelForGame() {
    var copy = JSON.parse(JSON.stringify(state.level));
    delete copy.$schema;
    return copy;
  }
  // The level file, as the catalogue's files are written.
  function fileText() {
    var out = { $schema: '../schema/level.schema.json' };
    Object.keys(state.level).forEach(function (k) { if (k !== '$schema') out[k] = state.level[k]; });
    return JSON.stringify(out, null, 2) + '\n';
  }

  // ------------------------------------------------------------------ the form

  function el(tag, attrs, children) {
    var node = document.createElement(tag);
    Object.keys(attrs || {}).forEach(function (k) {
      if (k === 'text') node.textContent = attrs[k];
      else if (k === 'className') node.className = attrs[k];
      else if (attrs[k] !== undefined && attrs[k] !== null && attrs[k] !== false) node.setAttribute(k, attrs[k]);
    });
    (children || []).forEach(function (c) { if (c) node.appendChild(c); });
    return node;
  }
  var fieldCount = 0;
  function field(label, input, path, hint) {
    var id = 'f' + (++fieldCount);
    input.id = id;
    input.setAttribute('data-field', path);
    var wrap = el('div', { className: 'field' + (input.type === 'checkbox' ? ' check' : '') }, []);
    var caption = el('label', { for: id, text: label });
    if (input.type === 'checkbox') {
      wrap.appendChild(input);
      wrap.appendChild(caption);
    } else {
      wrap.appendChild(caption);
      wrap.appendChild(input);
    }
    if (hint) wrap.appendChild(el('span', { className: 'hint', text: hint }));
    return wrap;
  }
  function show(value) { return value === undefined || value === null ? '' : String(value); }
  // Text to a number where it reads as one; anything else stays text, for the validator to name.
  function parseNumber(text) {
    var t = text.trim();
    if (t === '') return undefined;
    return /^-?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i.test(t) ? Number(t) : t;
  }
  function setKey(object, key, value) {
    if (value === undefined) delete object[key];
    else object[key] = value;
  }
  function numberInput(desc, value, fallback, onValue) {
    var input = el('input', { type: 'text', inputmode: desc.integer ? 'numeric' : 'decimal',
                              placeholder: fallback === undefined ? '' : show(fallback) + ' (default)' });
    input.value = show(value);
    input.addEventListener('input', function () { onValue(parseNumber(input.value)); });
    return input;
  }
  function rangeHint(desc, key) {
    if (desc.min === undefined && desc.max === undefined) return '';
    return desc.min + ' to ' + desc.max + (key === 'maxSpawnCount' ? ', 0: no cap' : '');
  }

  function render() {
    var focused = document.activeElement && document.activeElement.getAttribute('data-field');
    var caret = focused && document.activeElement.selectionStart;
    form.textContent = '';
    if (!schemas || !state) return;
    form.appendChild(renderLevelPart());
    var level = schemas[SCHEMA_FILE];
    var grid = el('div', { className: 'grid' });
    var lists = [];
    ordered(Object.keys(level.properties)).forEach(function (key) {
      var prop = level.properties[key];
      var desc = describe(prop, SCHEMA_FILE);
      var label = LABELS[key] || key;
      var value = state.level[key];
      if (desc.kind === 'list') lists.push(renderList(key, desc));
      else grid.appendChild(renderScalar(state.level, key, key, desc, label, prop['default'], prop.description));
    });
    form.appendChild(el('fieldset', { 'data-field': '' }, [el('legend', { text: 'The board' }), grid]));
    lists.forEach(function (l) { form.appendChild(l); });
    if (focused) {
      var again = form.querySelector('[data-field="' + CSS.escape(focused) + '"]');
      if (again) {
        again.focus();
        if (typeof caret === 'number' && again.setSelectionRange) try { again.setSelectionRange(caret, caret); } catch (e) {}
      }
    }
    refreshComputed();
    showProblems(problems);
  }

  function renderLevelPart() {
    var name = el('input', { type: 'text', spellcheck: 'false' });
    name.value = state.name;
    name.addEventListener('input', function () {
      change('name', function (s) { s.name = name.value; });
    });
    var from = el('select', {});
    from.appendChild(el('option', { value: '', text: 'Choose a level\u2026' }));
    (catalogue ? catalogue.levels : []).forEach(function (l, i) {
      from.appendChild(el('option', { value: String(i), text: (i + 1) + ' \u00B7 ' + l.name + ' \u00B7 ' +
        (l.level.maxMoveCount || 50) + ' moves' }));
    });
    from.addEventListener('change', function () {
      if (from.value === '') return;
      var i = Number(from.value);
      var source = catalogue.levels[i];
      replaceLevel({ name: source.name, level: JSON.parse(JSON.stringify(source.level)), slot: i });
    });
    var slot = el('select', {});
    slot.appendChild(el('option', { value: '', text: 'None' }));
    (catalogue ? catalogue.levels : []).forEach(function (l, i) {
      slot.appendChild(el('option', { value: String(i), text: 'Level ' + (i + 1) + bandText(i) }));
    });
    slot.value = state.slot === null || state.slot === undefined ? '' : String(state.slot);
    slot.addEventListener('change', function () {
      change(null, function (s) { s.slot = slot.value === '' ? null : Number(slot.value); });
    });
    return el('fieldset', {}, [
      el('legend', { text: 'The level' }),
      el('div', { className: 'grid' }, [
        field('File name', name, 'name', 'The level file is ' + (PLAIN_NAME.test(state.name) ? state.name : 'NAME') + '.json'),
        field('Start from', from, 'from'),
        field('Its place in the game', slot, 'slot', 'Balance holds it to that place\u2019s band')
      ])
    ]);
  }

  // The cards an environment puts on the board itself, in words: "Places 3 HardBox cards".
  function placedCards(environment) {
    var cards = catalogue && catalogue.environmentCards && catalogue.environmentCards[environment];
    if (!cards) return '';
    if (!cards.length) return 'Places no cards of its own';
    var counts = {};
    cards.forEach(function (c) {
      var what = c.type + (c.value && c.value !== 'None' ? ' ' + c.value : '');
      counts[what] = (counts[what] || 0) + 1;
    });
    return 'Places ' + Object.keys(counts).map(function (k) { return counts[k] + ' ' + k; }).join(', ') +
      (cards.length === 1 ? ' card' : ' cards') + ' of its own';
  }

  function bandText(index) {
    var band = (catalogue && catalogue.bands || []).filter(function (b) {
      return b.levels && index + 1 >= b.levels[0] && index + 1 <= b.levels[1];
    })[0];
    if (!band) return '';
    var r = band.randomWinBand || [0, 1];
    return ' (random wins ' + Math.round(r[0] * 100) + '\u2013' + Math.round(r[1] * 100) + '%, greedy \u2265 ' +
      Math.round((band.greedyWinMin || 0) * 100) + '%)';
  }

  // One value of `object` at `key` (the level's, or an entry's), its field path `path`.
  function renderScalar(object, key, path, desc, label, fallback, help, onEdit) {
    // The level's own fields are changed on the level edited now, not on the one the form was
    // laid out from (a level put in its place with the same values keeps the same form).
    var edit = onEdit || function (mutate, structural) {
      change(path, function (st) { mutate(st.level); }, structural);
    };
    var input;
    if (desc.kind === 'number') {
      input = numberInput(desc, object[key], fallback, function (v) { edit(function (o) { setKey(o, key, v); }); });
      var made = field(label, input, path, rangeHint(desc, key));
      if (path === 'seed') {
        // Another board from the same level: a new seed draws other cards at other places.
        var dice = el('button', { type: 'button', text: 'New', title: 'A new random seed' });
        dice.addEventListener('click', function () {
          var seed = Math.floor(Math.random() * 2147483647);
          edit(function (o) { o.seed = seed; }, true);
        });
        var holder = el('div', { className: 'with-button' });
        made.replaceChild(holder, input);
        holder.appendChild(input);
        holder.appendChild(dice);
      }
      return made;
    }
    if (desc.kind === 'boolean') {
      input = el('input', { type: 'checkbox' });
      input.checked = object[key] === true;
      input.addEventListener('change', function () {
        var on = input.checked;
        edit(function (o) { setKey(o, key, on ? true : (fallback === false ? undefined : false)); });
      });
      return field(label, input, path);
    }
    if (desc.kind === 'name') {
      input = el('select', {});
      input.appendChild(el('option', { value: '', text: 'None (an open floor)' }));
      var names = (catalogue ? catalogue.environments : []).slice();
      if (typeof object[key] === 'string' && names.indexOf(object[key]) < 0) names.push(object[key]);
      names.forEach(function (n) { input.appendChild(el('option', { value: n, text: n })); });
      input.value = typeof object[key] === 'string' ? object[key] : '';
      input.addEventListener('change', function () {
        var v = input.value;
        edit(function (o) { setKey(o, key, v === '' ? null : v); }, true);
      });
      return field(label, input, path, placedCards(object[key]));
    }
    input = el('input', { type: 'text' });
    input.value = typeof object[key] === 'string' ? object[key] : show(object[key] && JSON.stringify(object[key]));
    input.addEventListener('input', function () {
      var v = input.value;
      edit(function (o) { setKey(o, key, v === '' ? undefined : v); });
    });
    return field(label, input, path, help);
  }

  // A kind or colour: one name of the schema's list (a file may combine several: they show
  // joined by "+", and may be edited so).
  function cardPart(cardData, part, path, names, edit) {
    var current = cardData ? cardData[part] : undefined;
    var input;
    if (Array.isArray(current)) {
      input = el('input', { type: 'text' });
      input.value = current.join(' + ');
      input.addEventListener('input', function () {
        var v = input.value.split('+').map(function (s) { return s.trim(); }).filter(Boolean);
        edit(function (c) { c[part] = v.length === 1 ? v[0] : v; });
      });
    } else {
      input = el('select', {});
      var all = names.slice();
      if (typeof current === 'string' && all.indexOf(current) < 0) all.push(current);
      all.forEach(function (n) { input.appendChild(el('option', { value: n, text: n })); });
      input.value = show(current);
      input.addEventListener('change', function () {
        var v = input.value;
        edit(function (c) { c[part] = v; });
      });
    }
    return field(LABELS[part], input, path + '.cardData.' + part);
  }

  function renderList(key, desc) {
    var list = Array.isArray(state.level[key]) ? state.level[key] : [];
    var item = desc.item;
    var shared = key === 'cardSpawnDatas' ? 'spawns' : 'objectives';
    var rows = el('div', { className: 'rows' });
    list.forEach(function (entry, i) {
      var path = key + '[' + i + ']';
      var sharedName = typeof entry === 'string' ? entry : null;
      var known = sharedName !== null ? (catalogue && catalogue[shared][sharedName]) : entry;
      // An edit to a shared entry gives this level a copy of its own to change.
      var edit = function (mutate, structural) {
        change(path, function (s) {
          var arr = s.level[key];
          if (typeof arr[i] === 'string') arr[i] = JSON.parse(JSON.stringify(known || {}));
          if (!arr[i] || typeof arr[i] !== 'object') arr[i] = {};
          mutate(arr[i]);
        }, structural || sharedName !== null);
      };
      var top = el('div', { className: 'row-top' });
      var data = (known && known.cardData) || {};
      var cardNode = item.kind === 'entry' ? resolve(item.schema.properties.cardData, item.file) : null;
      var cardEdit = function (mutate) {
        edit(function (o) {
          if (!o.cardData || typeof o.cardData !== 'object') o.cardData = {};
          mutate(o.cardData);
        });
      };
      if (cardNode) {
        top.appendChild(cardPart(data, 'type', path, enumOf(cardNode.node, 'type', cardNode.file), cardEdit));
        top.appendChild(cardPart(data, 'value', path, enumOf(cardNode.node, 'value', cardNode.file), cardEdit));
        ordered(Object.keys(item.schema.properties)).forEach(function (p) {
          if (p === 'cardData') return;
          var pd = describe(item.schema.properties[p], item.file);
          var holder = known && typeof known === 'object' ? known : {};
          top.appendChild(renderScalar(holder, p, path + '.' + p, pd, LABELS[p] || p,
                                       item.schema.properties[p]['default'], null, edit));
        });
      }
      var tools = el('div', { className: 'row-tools' }, [
        toolButton('\u2191', 'Move up', i === 0, function () { move(key, i, -1); }),
        toolButton('\u2193', 'Move down', i === list.length - 1, function () { move(key, i, 1); }),
        toolButton('\u2715', 'Remove', false, function () {
          change(null, function (s) { s.level[key].splice(i, 1); }, true);
        })
      ]);
      top.appendChild(tools);
      var row = el('div', { className: 'row', 'data-field': path }, [top]);
      var note = el('div', { className: 'row-note' });
      if (sharedName !== null) {
        note.appendChild(el('span', { className: 'tag', text: 'shared: ' + sharedName }));
        note.appendChild(document.createTextNode(known ? ' levels/' + shared + '/' + sharedName +
          '.json, which other levels use too; a change here gives this level its own copy.' :
          ' (the game has no shared entry of that name)'));
      }
      if (key === 'cardSpawnDatas') note.appendChild(el('span', { className: 'share-of', 'data-share': String(i) }));
      row.appendChild(note);
      rows.appendChild(row);
    });
    var add = el('button', { type: 'button', className: 'add',
                             text: key === 'cardSpawnDatas' ? 'Add a card kind' : 'Add an objective' });
    add.disabled = desc.max !== undefined && list.length >= desc.max;
    add.addEventListener('click', function () {
      change(null, function (s) {
        if (!Array.isArray(s.level[key])) s.level[key] = [];
        s.level[key].push(newEntry(key, s.level[key]));
      }, true);
    });
    return el('fieldset', { className: key === 'objectives' ? 'objectives' : 'spawns', 'data-field': key }, [
      el('legend', { text: LABELS[key] || key }), rows, add
    ]);
  }

  function toolButton(text, label, disabled, onClick) {
    var b = el('button', { type: 'button', className: 'small', 'aria-label': label, title: label, text: text });
    b.disabled = disabled;
    b.addEventListener('click', onClick);
    return b;
  }
  function move(key, i, by) {
    change(null, function (s) {
      var arr = s.level[key];
      var moved = arr.splice(i, 1)[0];
      arr.splice(i + by, 0, moved);
    }, true);
  }
  function newEntry(key, existing) {
    if (key === 'objectives') return { cardData: { type: 'Default', value: 'None' }, targetAmount: 20 };
    var used = existing.map(function (e) {
      var d = typeof e === 'string' ? (catalogue.spawns[e] || {}).cardData : e && e.cardData;
      return d && d.value;
    });
    var cardNode = resolve(resolve(schemas[SCHEMA_FILE].properties.cardSpawnDatas, SCHEMA_FILE).node.items.oneOf[1],
                           SCHEMA_FILE);
    var colours = enumOf(resolve(cardNode.node.properties.cardData, cardNode.file).node, 'value',
                         resolve(cardNode.node.properties.cardData, cardNode.file).file)
      .filter(function (c) { return ['None', 'Special', 'All'].indexOf(c) < 0; });
    var colour = colours.filter(function (c) { return used.indexOf(c) < 0; })[0] || colours[0];
    return { cardData: { type: 'Default', value: colour }, spawnChance: 100 };
  }

  // What follows from the values and needs no new layout: each kind's share of the spawns.
  function refreshComputed() {
    var list = Array.isArray(state.level.cardSpawnDatas) ? state.level.cardSpawnDatas : [];
    var chances = list.map(function (e) {
      var known = typeof e === 'string' ? (catalogue && catalogue.spawns[e]) : e;
      var c = known && typeof known.spawnChance === 'number' ? known.spawnChance : (known ? 100 : 0);
      return c > 0 ? c : 0;
    });
    var total = chances.reduce(function (a, b) { return a + b; }, 0);
    Array.prototype.forEach.call(form.querySelectorAll('[data-share]'), function (span) {
      var c = chances[Number(span.getAttribute('data-share'))] || 0;
      span.textContent = total > 0 ? ' ' + (100 * c / total).toFixed(1) + '% of the cards that spawn' : '';
    });
  }

  // ------------------------------------------------------------------ checking and playing

  var problems = [];
  var lastPlayed = null;  // {text, name} of the level playing in the frame
  var checkTimer = 0, checking = false, checkAgain = false, forcePlay = false;
  var changedAt = null;  // when the designer last changed the level (none before the first change)

  function scheduleCheck() {
    changedAt = performance.now();
    clearTimeout(checkTimer);
    checkTimer = setTimeout(check, SETTLE_MS);
  }

  function check() {
    if (!frameReady || !state) return;
    if (checking) {
      checkAgain = true;
      return;
    }
    var name = state.name;
    if (!PLAIN_NAME.test(name)) {
      problems = [{ field: 'name', text: 'must be a plain name of 1 to 128 letters, digits, \u2019_\u2019 or ' +
                    '\u2019-\u2019: it names the level file', local: true }];
      showProblems(problems);
      return;
    }
    var text = JSON.stringify(levelForGame());
    var since = changedAt;
    checking = true;
    ask('validate', { level: text, name: name }).then(function (result) {
      if (result.error) return [{ field: '', text: result.error, line: result.error }];
      return result.problems || [];
    }).then(function (found) {
      // A later change is checked next; what this one found is already out of date.
      if (text !== JSON.stringify(levelForGame()) || name !== state.name) return null;
      problems = found;
      showProblems(problems);
      if (problems.length) {
        previewStatus.textContent = 'Not played: the level has ' + plural(problems.length, 'problem') +
          '. The game plays the last sound version.';
        previewStatus.className = 'bad';
        return null;
      }
      if (!forcePlay && lastPlayed && lastPlayed.text === text && lastPlayed.name === name) {
        previewStatus.textContent = 'Playing ' + name + '.';
        previewStatus.className = '';
        return null;
      }
      forcePlay = false;
      return ask('play', { level: text, name: name }).then(function (played) {
        if (played.error) {
          problems = [{ field: '', text: 'the game could not start it: ' + played.error }];
          showProblems(problems);
          return;
        }
        lastPlayed = { text: text, name: name };
        var ms = since === null ? null : Math.round(performance.now() - since);
        previewStatus.textContent = 'Playing ' + name + (ms === null ? '.' : ' (started ' + ms + ' ms after the change).');
        previewStatus.className = '';
        console.log('huddle-studio:played ' + JSON.stringify({ name: name, ms: ms }));
      });
    }).then(function () {
      checking = false;
      if (checkAgain) {
        checkAgain = false;
        check();
      }
    });
  }

  function plural(n, word) { return n + ' ' + word + (n === 1 ? '' : 's'); }

  // Each problem beside the field it names (or the nearest part of the form that holds that
  // field), the rest in the summary above the form.
  function showProblems(list) {
    Array.prototype.forEach.call(form.querySelectorAll('.msg'), function (m) { m.remove(); });
    Array.prototype.forEach.call(form.querySelectorAll('[aria-invalid]'), function (n) {
      n.removeAttribute('aria-invalid');
      n.removeAttribute('aria-describedby');
    });
    Array.prototype.forEach.call(form.querySelectorAll('.row.invalid'), function (n) { n.classList.remove('invalid'); });
    var loose = [];
    var placed = [];
    list.forEach(function (p, i) {
      var target = p.field ? placeOf(p.field) : null;
      if (!target) {
        loose.push(p);
        return;
      }
      placed.push({ problem: p, target: target });
      var id = 'problem-' + i;
      var msg = el('div', { className: 'msg', id: id, 'data-problem': p.field, text: p.text });
      if (target.tagName === 'FIELDSET' || target.classList.contains('row')) {
        if (target.classList.contains('row')) target.classList.add('invalid');
        target.appendChild(msg);
      } else {
        target.setAttribute('aria-invalid', 'true');
        target.setAttribute('aria-describedby', id);
        target.closest('.field').appendChild(msg);
      }
    });
    summary.textContent = '';
    summary.className = 'summary ' + (list.length ? 'bad' : 'ok');
    if (!list.length) {
      summary.textContent = 'The level passes the game\u2019s checks.';
      return;
    }
    summary.appendChild(document.createTextNode(plural(list.length, 'problem') +
      (loose.length < list.length ? ', shown beside ' + (list.length - loose.length === 1 ? 'its field' : 'their fields') : '') +
      '. The game keeps playing the last sound version.'));
    // Every problem listed here too: the whole file-and-field line, and for one shown beside
    // its field a way to it (the form is long).
    var ul = el('ul', {});
    loose.forEach(function (p) { ul.appendChild(el('li', { 'data-problem': p.field || '', text: p.line || p.text })); });
    placed.forEach(function (at) {
      var go = el('button', { type: 'button', text: at.problem.line || (at.problem.field + ': ' + at.problem.text) });
      go.addEventListener('click', function () {
        at.target.scrollIntoView({ block: 'center' });
        var input = at.target.matches('input, select') ? at.target : at.target.querySelector('input, select');
        if (input) input.focus({ preventScroll: true });
      });
      ul.appendChild(el('li', {}, [go]));
    });
    summary.appendChild(ul);
  }
  // The form's element for a field path, or for the nearest path that holds it
  // ("cardSpawnDatas[2].cardData" -> the row "cardSpawnDatas[2]").
  function placeOf(path) {
    for (var p = path; p; p = p.replace(/(\.[^.[\]]*|\[\d+\])$/, '')) {
      var found = form.querySelector('[data-field="' + CSS.escape(p) + '"]');
      if (found) return found;
      if (!/(\.[^.[\]]*|\[\d+\])$/.test(p)) break;
    }
    return null;
  }

  // ------------------------------------------------------------------ notices, buttons

  var noticeTimer = 0;
  function say(text, kind) {
    notice.textContent = text;
    notice.classList.remove('hidden');
    notice.style.background = kind === 'ok' ? '#e8f5ec' : '';
    notice.style.color = kind === 'ok' ? '#1e6b3a' : '';
    notice.style.borderColor = kind === 'ok' ? '#b9dfc5' : '';
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(function () { notice.classList.add('hidden'); }, 12000);
  }
  notice.addEventListener('click', function () { notice.classList.add('hidden'); });

  function updateButtons() {
    document.getElementById('undo').disabled = !undo.length;
    document.getElementById('redo').disabled = !redo.length;
  }
  document.getElementById('undo').addEventListener('click', function () { stepBack(undo, redo); });
  document.getElementById('redo').addEventListener('click', function () { stepBack(redo, undo); });
  document.addEventListener('keydown', function (e) {
    if (!(e.ctrlKey || e.metaKey) || e.altKey) return;
    var k = e.key.toLowerCase();
    if (k === 'z' && !e.shiftKey) { e.preventDefault(); stepBack(undo, redo); }
    else if ((k === 'z' && e.shiftKey) || k === 'y') { e.preventDefault(); stepBack(redo, undo); }
  });
  document.getElementById('restart').addEventListener('click', function () {
    forcePlay = true;
    scheduleCheck();
  });

  // Share: the level in both links; the play link is copied.
  var lastShare = null;
  document.getElementById('share').addEventListener('click', function () {
    if (!state) return;
    HuddleLink.encode(levelForGame()).then(function (payload) {
      var base = location.href.replace(/[#?].*$/, '').replace(/[^/]*$/, '');
      var play = base + 'index.html#play=' + payload;
      var studio = base + 'studio.html#level=' + payload + '&name=' + encodeURIComponent(state.name);
      lastShare = { play: play, studio: studio };
      document.getElementById('share-play').value = play;
      document.getElementById('share-studio').value = studio;
      document.getElementById('share-panel').classList.remove('hidden');
      var said = document.getElementById('share-said');
      said.textContent = problems.length ? 'The level has problems: a phone opening the link is told so and ' +
        'cannot play it until they are fixed.' : 'Anyone who opens the play link plays this level; it never ' +
        'touches their own progress.';
      return copy(play).then(function (ok) {
        said.textContent = (ok ? 'The play link is copied. ' : 'Copy the play link below. ') + said.textContent;
        console.log('huddle-studio:shared ' + JSON.stringify({ copied: ok, chars: payload.length }));
      });
    }).catch(function (e) {
      say('The level could not be shared: ' + (e && e.message || e) + '.');
    });
  });
  function copy(text) {
    if (!navigator.clipboard || !navigator.clipboard.writeText) return Promise.resolve(false);
    return navigator.clipboard.writeText(text).then(function () { return true; }, function () { return false; });
  }
  Array.prototype.forEach.call(document.querySelectorAll('[data-copy]'), function (b) {
    b.addEventListener('click', function () {
      var input = document.getElementById(b.getAttribute('data-copy'));
      copy(input.value).then(function (ok) {
        if (!ok) { input.select(); document.execCommand && document.execCommand('copy'); }
        b.textContent = 'Copied';
        setTimeout(function () { b.textContent = 'Copy'; }, 1500);
      });
    });
  });

  document.getElementById('download').addEventListener('click', function () {
    if (!state) return;
    var url = URL.createObjectURL(new Blob([fileText()], { type: 'application/json' }));
    var a = el('a', { href: url, download: (PLAIN_NAME.test(state.name) ? state.name : 'level') + '.json' });
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
  });

  var openFile = document.getElementById('open-file');
  document.getElementById('open').addEventListener('click', function () { openFile.click(); });
  openFile.addEventListener('change', function () {
    var file = openFile.files && openFile.files[0];
    openFile.value = '';
    if (!file) return;
    if (file.size > HuddleLink.MAX_LEVEL_BYTES) {
      say(file.name + ' is too large for a level file (' + Math.round(file.size / 1024) + ' KB).');
      return;
    }
    file.text().then(function (text) {
      var level;
      try {
        level = JSON.parse(text);
      } catch (e) {
        say(file.name + ' is not a level file: it is not JSON (' + e.message + ').');
        return;
      }
      if (!level || typeof level !== 'object' || Array.isArray(level)) {
        say(file.name + ' is not a level file: it holds no JSON object.');
        return;
      }
      var stem = file.name.replace(/\.json$/i, '');
      replaceLevel({ name: PLAIN_NAME.test(stem) ? stem : state.name, level: level, slot: state.slot },
                   'Opened ' + file.name + '.');
    });
  });

  // A studio link (studio.html#level=...&name=...): its level replaces the one edited (Undo
  // brings that back), and the address loses the level so a reload keeps later edits.
  function openLink() {
    var payload = HuddleLink.hashValue(location.hash, 'level');
    if (payload === null || !state) return;
    var name = decodeURIComponent(HuddleLink.hashValue(location.hash, 'name') || '');
    history.replaceState(null, '', location.pathname + location.search);
    HuddleLink.decode(payload).then(function (level) {
      replaceLevel({ name: PLAIN_NAME.test(name) ? name : 'Shared', level: level, slot: state.slot },
                   'Opened the level from the link; Undo goes back to the one you had.');
    }, function (e) {
      say('This level link ' + (e && e.kind === 'too-large' ? 'is too large: ' : 'is broken: ') +
          (e && e.message || e) + '. The studio keeps the level you had.');
      console.log('huddle-studio:link-refused ' + JSON.stringify({ why: String(e && e.message || e) }));
    });
  }
  window.addEventListener('hashchange', openLink);

  // ------------------------------------------------------------------ tabs (a phone)

  function showTab(which) {
    document.body.classList.toggle('tab-editor', which === 'editor');
    document.body.classList.toggle('tab-stage', which === 'stage');
    document.getElementById('tab-editor').setAttribute('aria-selected', String(which === 'editor'));
    document.getElementById('tab-stage').setAttribute('aria-selected', String(which === 'stage'));
  }
  document.getElementById('tab-editor').addEventListener('click', function () { showTab('editor'); });
  document.getElementById('tab-stage').addEventListener('click', function () { showTab('stage'); });

  // ------------------------------------------------------------------ start

  function gotCatalogue(result) {
    if (!result || result.error || !result.schemas || !result.schemas[SCHEMA_FILE]) {
      summary.textContent = 'The game gave no levels to start from (' + (result && result.error || 'no schema') + ').';
      summary.className = 'summary bad';
      return;
    }
    catalogue = result;
    schemas = result.schemas;
    if (!state) {
      var first = catalogue.levels[0];
      state = { name: first ? first.name : 'NewLevel', level: first ? JSON.parse(JSON.stringify(first.level)) : {}, slot: first ? 0 : null };
      save();
    }
    render();
    updateButtons();
    openLink();
    check();
    window.HuddleStudio.ready = true;
  }

  load();
  updateButtons();

  function mountBalance() {
    if (!window.HuddleBalance || typeof window.HuddleBalance.mount !== 'function') {
      document.getElementById('balance-section').classList.add('hidden');
      return;
    }
    window.HuddleBalance.mount(document.getElementById('balance'), {
      getLevel: function () { return state ? levelForGame() : null; },
      getSlot: function () { return state && typeof state.slot === 'number' ? state.slot : null; },
      getName: function () { return state && PLAIN_NAME.test(state.name) ? state.name : 'Draft'; }
    });
  }
  // The balance script is deferred: it has run by the time the document is parsed.
  if (document.readyState !== 'loading') mountBalance();
  else document.addEventListener('DOMContentLoaded', mountBalance);

  // For the page's tests and the console: what is edited, and the file Download saves.
  window.HuddleStudio = {
    ready: false,
    state: function () { return state; },
    problems: function () { return problems; },
    fileText: fileText,
    levelForGame: levelForGame,
    lastShare: function () { return lastShare; },
    catalogue: function () { return catalogue; }
  };
})();
