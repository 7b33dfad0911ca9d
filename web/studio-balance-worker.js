// One of the studio's bots (web/studio-balance.js): the game's own build, loaded headless in a
// web worker (no canvas, no sound, no saved progress, main() never run), playing the runs the
// page hands it one request at a time through huddle_web_autoplay.
//
// The page sends {kind: 'start', wasm: WebAssembly.Module, data: ArrayBuffer} first (the game's
// compiled code and its packed files, fetched once for every worker); the worker answers
// {kind: 'ready', catalogue: text of assets/levels/catalogue.json} or {kind: 'failed', error}.
// Then each {kind: 'play', id, request: text} is answered {kind: 'played', id, text}: the
// report, the part or {"error": ...}, as `huddle autoplay --request` prints it.
'use strict';

var wasmModule = null;
var packedFiles = null;

function fail(what) {
  self.postMessage({ kind: 'failed', error: String(what) });
}

self.Module = {
  huddleHeadless: true,
  noInitialRun: true,
  print: function (text) { console.log('huddle bot: ' + text); },
  printErr: function (text) { console.warn('huddle bot: ' + text); },
  instantiateWasm: function (imports, receive) {
    WebAssembly.instantiate(wasmModule, imports).then(function (instance) {
      receive(instance, wasmModule);
    }, fail);
    return {};
  },
  getPreloadedPackage: function () {
    var files = packedFiles;
    packedFiles = null;  // the module copies it into its own files
    return files;
  },
  onRuntimeInitialized: function () {
    var catalogue = null;
    try {
      catalogue = Module.huddleReadText('/assets/levels/catalogue.json');
    } catch (e) {
      fail('the catalogue could not be read (' + e + ')');
      return;
    }
    self.postMessage({ kind: 'ready', catalogue: catalogue });
  },
  onAbort: function (what) { fail('the bot stopped: ' + what); }
};

function play(request) {
  var ptr = Module.ccall('huddle_web_autoplay', 'number', ['string'], [request]);
  var text = Module.UTF8ToString(ptr);
  Module._free(ptr);
  return text;
}

self.onmessage = function (event) {
  var message = event.data;
  if (message.kind === 'start') {
    wasmModule = message.wasm;
    packedFiles = message.data;
    try {
      importScripts('huddle.js');
    } catch (e) {
      fail('the game could not be loaded (' + e + ')');
    }
  } else if (message.kind === 'play') {
    var text;
    try {
      text = play(message.request);
    } catch (e) {
      text = JSON.stringify({ error: 'the bot stopped: ' + e });
    }
    self.postMessage({ kind: 'played', id: message.id, text: text });
  }
};
