// The key-value store's calls from C++ into the page (key_value_store_web.cpp), over the
// databases that key_value_store_pre.js keeps. Byte strings cross as length and bytes; what
// comes back is written into a block from malloc that the caller frees, its address and size
// in a TesseraKvBytes (two 32-bit words).
mergeInto(LibraryManager.library, {
  $TesseraKv__deps: ['malloc'],
  $TesseraKv: {
    // Bytes as a string of one character per byte.
    text: function(pointer, size) {
      var out = '';
      for (var at = pointer; at < pointer + size; at += 8192) {
        out += String.fromCharCode.apply(
            null, HEAPU8.subarray(at, Math.min(at + 8192, pointer + size)));
      }
      return out;
    },
    // The bytes of a string: one a character, or UTF-8 for text that did not come from the store.
    bytes: function(text) {
      var out = new Uint8Array(text.length);
      for (var i = 0; i < text.length; ++i) {
        var code = text.charCodeAt(i);
        if (code > 255) return new TextEncoder().encode(text);
        out[i] = code;
      }
      return out;
    },
    give: function(out, pointer, size) {
      HEAPU32[out >> 2] = pointer;
      HEAPU32[(out >> 2) + 1] = size;
    },
    giveText: function(out, text) {
      var size = lengthBytesUTF8(text);
      var pointer = _malloc(size + 1);
      stringToUTF8(text, pointer, size + 1);
      TesseraKv.give(out, pointer, size);
    },
    // [u32 count][u32 ignored] then per entry [u8 kind: 0 int, 1 string][u32 size][key bytes]
    // and an i32, or [u32 size][bytes]. Values of any other form are counted as ignored.
    encode: function(entries) {
      var parts = [];
      var total = 8;
      var ignored = 0;
      entries.forEach(function(value, key) {
        if (typeof key !== 'string') {
          ++ignored;
          return;
        }
        var isInt = typeof value === 'number' && Number.isInteger(value) && value >= -2147483648 &&
            value <= 2147483647;
        if (!isInt && typeof value !== 'string') {
          ++ignored;
          return;
        }
        var keyBytes = TesseraKv.bytes(key);
        var valueBytes = isInt ? null : TesseraKv.bytes(value);
        parts.push({key: keyBytes, number: isInt ? value : 0, text: valueBytes});
        total += 1 + 4 + keyBytes.length + 4 + (valueBytes ? valueBytes.length : 0);
      });
      var pointer = _malloc(total);
      var view = new DataView(HEAPU8.buffer, pointer, total);
      view.setUint32(0, parts.length, true);
      view.setUint32(4, ignored, true);
      var at = 8;
      parts.forEach(function(part) {
        view.setUint8(at, part.text ? 1 : 0);
        view.setUint32(at + 1, part.key.length, true);
        HEAPU8.set(part.key, pointer + at + 5);
        at += 5 + part.key.length;
        if (part.text) {
          view.setUint32(at, part.text.length, true);
          HEAPU8.set(part.text, pointer + at + 4);
          at += 4 + part.text.length;
        } else {
          view.setInt32(at, part.number, true);
          at += 4;
        }
      });
      return {pointer: pointer, size: total};
    },
    // The C++ side's batch: per operation [u8 what: 0 int, 1 string, 2 erase, 3 erase all], then
    // unless erase all [u32 size][key bytes], then an i32 (int) or [u32 size][bytes] (string).
    decode: function(pointer, size) {
      var view = new DataView(HEAPU8.buffer, pointer, size);
      var ops = [];
      var at = 0;
      while (at < size) {
        var what = view.getUint8(at++);
        if (what === 3) {
          ops.push({clear: true});
          continue;
        }
        var keySize = view.getUint32(at, true);
        var key = TesseraKv.text(pointer + at + 4, keySize);
        at += 4 + keySize;
        if (what === 0) {
          ops.push({key: key, value: view.getInt32(at, true)});
          at += 4;
        } else if (what === 1) {
          var valueSize = view.getUint32(at, true);
          ops.push({key: key, value: TesseraKv.text(pointer + at + 4, valueSize)});
          at += 4 + valueSize;
        } else {
          ops.push({key: key, erase: true});
        }
      }
      return ops;
    },
  },

  // A store on the database name: its handle (> 0) with its entries (encoded) in *out, or 0 with
  // the reason it must work in memory (UTF-8) in *out.
  tessera_kv_open__deps: ['$TesseraKv'],
  tessera_kv_open: function(name, nameSize, out) {
    var opened = TesseraStore.open(TesseraKv.text(name, nameSize));
    if (!opened.handle) {
      TesseraKv.giveText(out, opened.reason);
      return 0;
    }
    var encoded = TesseraKv.encode(opened.entries);
    TesseraKv.give(out, encoded.pointer, encoded.size);
    return opened.handle;
  },

  // Issues a batch as one readwrite transaction: its id (> 0), or 0 with the reason in *out.
  tessera_kv_write__deps: ['$TesseraKv'],
  tessera_kv_write: function(handle, ops, size, out) {
    var issued = TesseraStore.write(handle, TesseraKv.decode(ops, size));
    if (!issued.id) {
      TesseraKv.giveText(out, issued.reason);
      return 0;
    }
    return issued.id;
  },

  // 0 while the transaction runs, 1 once committed, 2 when it failed (the reason in *out).
  tessera_kv_poll__deps: ['$TesseraKv'],
  tessera_kv_poll: function(handle, id, out) {
    var result = TesseraStore.poll(handle, id);
    if (!result) return 0;
    if (result.ok) return 1;
    TesseraKv.giveText(out, result.reason);
    return 2;
  },

  tessera_kv_close: function(handle) { TesseraStore.close(handle); },
});
