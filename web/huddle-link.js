// A level in a link: the level file's JSON, compact, compressed (raw deflate) and written in
// base64url, after "#play=" on the game page and "#level=" in the level studio. Read back with
// limits, so a link cut short, changed by hand or made enormous gives one clear message and
// never reaches the game. Used by index.html and studio.html.
(function () {
  'use strict';

  // Longer links than this are refused before anything is decoded (a level of the catalogue
  // takes a few hundred characters), and a level that inflates past MAX_LEVEL_BYTES is
  // refused while it inflates (a small link can hold a huge level).
  var MAX_LINK_CHARS = 16384;
  var MAX_LEVEL_BYTES = 65536;

  function LinkError(kind, message) {
    this.kind = kind;        // "malformed" or "too-large"
    this.message = message;
  }
  LinkError.prototype = Object.create(Error.prototype);
  LinkError.prototype.name = 'LinkError';

  function supported() {
    return typeof CompressionStream === 'function' && typeof DecompressionStream === 'function';
  }

  // The level as the game reads it, without the editor's "$schema" pointer.
  function compact(level) {
    var copy = {};
    Object.keys(level).forEach(function (key) { if (key !== '$schema') copy[key] = level[key]; });
    return JSON.stringify(copy);
  }

  function toBase64Url(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64Url(text) {
    var plain = text.replace(/-/g, '+').replace(/_/g, '/');
    while (plain.length % 4) plain += '=';
    var binary = atob(plain);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // Reads a stream whole, giving up past `limit` bytes.
  function readAll(stream, limit) {
    var reader = stream.getReader();
    var chunks = [], total = 0;
    function next() {
      return reader.read().then(function (part) {
        if (part.done) {
          var all = new Uint8Array(total), at = 0;
          chunks.forEach(function (c) { all.set(c, at); at += c.length; });
          return all;
        }
        total += part.value.length;
        if (total > limit) {
          reader.cancel().catch(function () {});
          throw new LinkError('too-large', 'the level in it is larger than ' + Math.round(limit / 1024) +
                              ' KB');
        }
        chunks.push(part.value);
        return next();
      });
    }
    return next();
  }

  function pipe(bytes, transform) {
    return new Blob([bytes]).stream().pipeThrough(transform);
  }

  // The link's text for a level (a promise).
  function encode(level) {
    var bytes = new TextEncoder().encode(compact(level));
    return readAll(pipe(bytes, new CompressionStream('deflate-raw')), Infinity).then(function (packed) {
      var text = toBase64Url(packed);
      if (text.length > MAX_LINK_CHARS)
        throw new LinkError('too-large', 'the level needs a link of ' + text.length + ' characters, more than ' +
                            'the ' + MAX_LINK_CHARS + ' a link may have');
      return text;
    });
  }

  // The level a link's text holds (a promise of an object); a LinkError says what is wrong.
  function decode(text) {
    return Promise.resolve().then(function () {
      if (!supported()) throw new LinkError('malformed', 'this browser cannot read level links');
      if (typeof text !== 'string' || text.length === 0)
        throw new LinkError('malformed', 'it holds no level');
      if (text.length > MAX_LINK_CHARS)
        throw new LinkError('too-large', 'it is ' + text.length + ' characters long, more than the ' +
                            MAX_LINK_CHARS + ' a level link may have');
      if (!/^[A-Za-z0-9_-]+$/.test(text))
        throw new LinkError('malformed', 'it holds characters a level link never has (was it cut short or changed?)');
      var packed;
      try {
        packed = fromBase64Url(text);
      } catch (e) {
        throw new LinkError('malformed', 'it is not a level link (was it cut short or changed?)');
      }
      return readAll(pipe(packed, new DecompressionStream('deflate-raw')), MAX_LEVEL_BYTES).catch(function (e) {
        if (e instanceof LinkError) throw e;
        throw new LinkError('malformed', 'it was cut short or changed, so the level in it cannot be read');
      });
    }).then(function (bytes) {
      var json;
      try {
        json = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
      } catch (e) {
        throw new LinkError('malformed', 'the level in it is not a level file (' + e.message + ')');
      }
      if (!json || typeof json !== 'object' || Array.isArray(json))
        throw new LinkError('malformed', 'the level in it is not a level file (not a JSON object)');
      return json;
    });
  }

  // The value of `key` in a page address's "#a=1&b=2" part, or null.
  function hashValue(hash, key) {
    var parts = String(hash || '').replace(/^#/, '').split('&');
    for (var i = 0; i < parts.length; i++) {
      var at = parts[i].indexOf('=');
      if (at > 0 && parts[i].slice(0, at) === key) return parts[i].slice(at + 1);
    }
    return null;
  }

  window.HuddleLink = {
    MAX_LINK_CHARS: MAX_LINK_CHARS,
    MAX_LEVEL_BYTES: MAX_LEVEL_BYTES,
    LinkError: LinkError,
    supported: supported,
    compact: compact,
    encode: encode,
    decode: decode,
    hashValue: hashValue
  };
})();
