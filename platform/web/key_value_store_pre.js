// The key-value store's databases on the page's side (see key_value_store_web.cpp). Before main
// runs, behind a run dependency, it opens the store's IndexedDB databases and reads every entry
// into memory; from then on it issues each write the C++ store hands it as one readwrite
// transaction, in order, and commits what is still open when the page is hidden.
//
// One database per store path, named "tessera:" + the path, with one object store, "entries":
// out-of-line keys, a key's value a number (an int) or a string. Keys and string values are the
// C++ strings' bytes, one character per byte (so any byte sequence comes back as it was).
var TesseraStore = (function() {
  'use strict';
  var kPrefix = 'tessera:';
  var kObjectStore = 'entries';
  var kVersion = 1;
  // The process-wide store's path in the browser: "store.sqlite" in the data folder, which is
  // $HOME/.local/share/tessera with emscripten's home folder (DefaultDataFolder in storage.cpp).
  var kDataFolder = '/home/web_user/.local/share/tessera';
  var kDefaultDatabase = kPrefix + kDataFolder + '/store.sqlite';
  // A browser that never answers must not keep the game from starting: after this long the
  // databases still opening are given up on for this run (their stores work in memory).
  var kLoadTimeoutMs = 10000;

  var factory = null;
  var missing = '';  // why there is no IndexedDB, when there is none
  try {
    factory = Module['indexedDB'] || (typeof indexedDB !== 'undefined' ? indexedDB : null);
    if (!factory) missing = 'this browser offers no IndexedDB';
  } catch (e) {
    missing = 'IndexedDB cannot be used here (' + describe(e) + ')';
  }

  var databases = new Map();  // name -> Database
  var existing = null;        // names the browser listed at start, or null where it cannot list
  var loaded = false;         // the start-up load is over
  var whenLoaded = [];
  var hiding = false;             // inside a pagehide or a visibilitychange to hidden
  var leaving = false;            // from a beforeunload or pagehide to the next pageshow
  var committed = new WeakSet();  // transactions told to commit

  function describe(error) {
    if (!error) return 'unknown error';
    return error.name ? error.name + (error.message ? ': ' + error.message : '') : String(error);
  }

  function pageHidden() {
    return hiding || leaving ||
        (typeof document !== 'undefined' && document.visibilityState === 'hidden');
  }

  // One database: its connection, what it holds once every issued transaction commits, and the
  // transactions not finished yet.
  function Database(name) {
    this.name = name;
    this.connection = null;
    this.state = 'opening';  // 'opening' (writes wait in order), 'ready', 'failed'
    this.reason = '';        // why it failed
    this.loaded = false;     // entries is what the database holds
    this.entries = new Map();
    this.waiting = [];         // transactions issued while opening: {id, ops}
    this.open = new Set();     // IDBTransactions not finished yet
    this.results = new Map();  // transaction id -> {settled, ok, reason, owner}
    this.lastId = 0;
  }

  // Opens (creating when new) and, unless fresh, reads every entry. Resolves either way.
  Database.prototype.connect = function(fresh) {
    var self = this;
    self.state = 'opening';
    self.loaded = !!fresh;
    if (fresh) self.entries = new Map();
    return new Promise(function(resolve) {
      var request;
      function fail(reason) {
        if (self.connection) self.connection.close();
        self.connection = null;
        self.state = 'failed';
        self.reason = reason;
        self.loaded = false;
        var waiting = self.waiting;
        self.waiting = [];
        waiting.forEach(function(tx) { self.settle(tx.id, false, reason); });
        resolve();
      }
      try {
        request = factory.open(self.name, kVersion);
      } catch (e) {
        fail(describe(e));
        return;
      }
      request.onupgradeneeded = function() {
        if (!request.result.objectStoreNames.contains(kObjectStore))
          request.result.createObjectStore(kObjectStore);
      };
      request.onerror = function(event) {
        var error = request.error;
        if (event && event.preventDefault) event.preventDefault();
        fail(
            error && error.name === 'VersionError' ?
                'the database was made by a newer version of the game' :
                describe(error));
      };
      request.onblocked = function() {};
      request.onsuccess = function() {
        var connection = request.result;
        if (self.state === 'failed') {  // given up on while it opened
          connection.close();
          resolve();
          return;
        }
        self.connection = connection;
        // Another page of the game upgrading or deleting the database: this one lets go.
        connection.onversionchange = function() {
          connection.close();
          if (self.connection === connection) {
            self.connection = null;
            self.state = 'failed';
            self.reason = 'the database was closed by another page';
          }
        };
        if (self.loaded) {
          self.ready();
          resolve();
          return;
        }
        self.readAll(function(error) {
          if (error) {
            fail('its entries cannot be read (' + describe(error) + ')');
          } else {
            self.ready();
            resolve();
          }
        });
      };
    });
  };

  Database.prototype.readAll = function(done) {
    var self = this;
    var entries = new Map();
    var tx;
    try {
      tx = self.connection.transaction(kObjectStore, 'readonly');
      var cursor = tx.objectStore(kObjectStore).openCursor();
      cursor.onsuccess = function() {
        var at = cursor.result;
        if (!at) return;
        entries.set(at.key, at.value);
        at.continue();
      };
    } catch (e) {
      done(e);
      return;
    }
    tx.oncomplete = function() {
      self.entries = entries;
      self.loaded = true;
      done(null);
    };
    tx.onabort = function() { done(tx.error || new Error('the read was aborted')); };
  };

  Database.prototype.ready = function() {
    this.state = 'ready';
    var waiting = this.waiting;
    this.waiting = [];
    for (var i = 0; i < waiting.length; ++i) {
      var reason = this.start(waiting[i].id, waiting[i].ops);
      if (reason) this.settle(waiting[i].id, false, reason);
    }
  };

  // Issues ops as transaction id. Returns '' when issued, else why not (nothing was written).
  Database.prototype.start = function(id, ops) {
    var self = this;
    var tx;
    try {
      tx = self.connection.transaction(kObjectStore, 'readwrite', {durability: 'strict'});
      var store = tx.objectStore(kObjectStore);
      for (var i = 0; i < ops.length; ++i) {
        var op = ops[i];
        if (op.clear) {
          store.clear();
        } else if (op.erase) {
          store.delete(op.key);
        } else {
          store.put(op.value, op.key);
        }
      }
    } catch (e) {
      try {
        if (tx) tx.abort();
      } catch (ignored) {
      }
      return describe(e);
    }
    self.open.add(tx);
    tx.oncomplete = function() {
      self.open.delete(tx);
      self.settle(id, true, '');
    };
    tx.onabort = function() {
      self.open.delete(tx);
      self.settle(id, false, tx.error ? describe(tx.error) : 'the transaction was aborted');
    };
    // A page being hidden may not come back: what is written now goes at once.
    if (pageHidden()) commit(tx);
    return '';
  };

  Database.prototype.settle = function(id, ok, reason) {
    var result = this.results.get(id);
    if (!result) return;
    if (result.owner.closed) {
      this.results.delete(id);
      if (!ok)
        err('[error] Key-value store write failed in IndexedDB database "' + this.name +
            '" after its store closed: ' + reason);
      return;
    }
    result.settled = true;
    result.ok = ok;
    result.reason = reason;
  };

  function apply(entries, ops) {
    for (var i = 0; i < ops.length; ++i) {
      var op = ops[i];
      if (op.clear) {
        entries.clear();
      } else if (op.erase) {
        entries.delete(op.key);
      } else {
        entries.set(op.key, op.value);
      }
    }
  }

  function commit(tx) {
    // Only a transaction of the running task can be committed; the others commit by themselves
    // as soon as their requests are done.
    if (typeof tx.commit !== 'function' || committed.has(tx)) return;
    committed.add(tx);
    try {
      tx.commit();
    } catch (ignored) {
    }
  }

  function finishLoad() {
    if (loaded) return;
    loaded = true;
    databases.forEach(function(database) {
      if (database.state === 'opening' && !database.loaded) {
        database.state = 'failed';
        database.reason = 'it did not open within ' + kLoadTimeoutMs / 1000 + ' s';
      }
    });
    var callbacks = whenLoaded;
    whenLoaded = [];
    callbacks.forEach(function(callback) { callback(); });
  }

  // Lists the store's databases (where the browser can) and reads each, the default one too.
  function loadAtStart() {
    if (!factory) {
      finishLoad();
      return;
    }
    var timer = setTimeout(finishLoad, kLoadTimeoutMs);
    var listing = Promise.resolve(null);
    try {
      if (typeof factory.databases === 'function') listing = factory.databases();
    } catch (ignored) {
    }
    listing.catch(function() { return null; })
        .then(function(list) {
          var names = [kDefaultDatabase];
          if (list) {
            existing = new Set();
            list.forEach(function(info) {
              if (typeof info.name !== 'string' || info.name.indexOf(kPrefix) !== 0) return;
              existing.add(info.name);
              if (names.indexOf(info.name) < 0) names.push(info.name);
            });
          }
          return Promise.all(names.map(function(name) {
            var database = new Database(name);
            databases.set(name, database);
            return database.connect(false);
          }));
        })
        .then(function() {
          clearTimeout(timer);
          finishLoad();
        });
  }

  // The page is going away or out of sight: the C++ stores write what they still keep, and every
  // transaction of this task is committed now rather than when the task ends.
  function flush() {
    hiding = true;
    try {
      var flushKept = Module['_tessera_kv_flush_kept'];
      if (runtimeInitialized && !ABORT && flushKept) flushKept();
    } catch (e) {
      err('[error] Key-value store: the writes it keeps could not be flushed: ' + describe(e));
    }
    databases.forEach(function(database) { database.open.forEach(commit); });
    hiding = false;
  }

  if (typeof addEventListener === 'function') {
    // From beforeunload on, the page may be gone before a transaction ends by itself: what the
    // game saves on its way out (the page's own beforeunload handler runs after this one) is
    // committed as it is issued. Should the page stay after all, committing early costs nothing.
    addEventListener('beforeunload', function() {
      leaving = true;
      flush();
    });
    addEventListener('pagehide', function() {
      leaving = true;
      flush();
    });
    addEventListener('pageshow', function() { leaving = false; });
  }
  if (typeof document !== 'undefined' && document.addEventListener) {
    document.addEventListener('visibilitychange', function() {
      if (document.visibilityState === 'hidden') flush();
    });
  }

  loadAtStart();
  Module['preRun'] = [].concat(Module['preRun'] || []);
  Module['preRun'].push(function() {
    if (loaded) return;
    addRunDependency('tessera-store');
    whenLoaded.push(function() { removeRunDependency('tessera-store'); });
  });

  var handles = new Map();  // handle -> {database, closed}
  var lastHandle = 0;

  return {
    defaultDatabase: kDefaultDatabase,
    // The game's data folder in the page's file system (where the page puts remote settings).
    dataFolder: kDataFolder,
    databases: databases,

    // A store on name: {handle} with its entries, or {reason} when it must work in memory.
    open: function(name) {
      if (!factory) return {reason: missing};
      var database = databases.get(name);
      if (!database) {
        if (!loaded) return {reason: 'the store opened before its databases were read'};
        if (!existing || existing.has(name)) {
          return {reason: 'the database was not read before the game started'};
        }
        // New since the start (so empty): it is created while its first writes wait.
        database = new Database(name);
        databases.set(name, database);
        database.connect(true);
      }
      if (database.state === 'failed') return {reason: database.reason};
      if (!database.loaded) return {reason: 'its entries are still being read'};
      var handle = ++lastHandle;
      handles.set(handle, {database: database, closed: false});
      return {handle: handle, entries: database.entries};
    },

    // Issues ops as one transaction: its id (> 0), or {reason} when nothing could be issued.
    write: function(handle, ops) {
      var owner = handles.get(handle);
      if (!owner) return {reason: 'the store is closed'};
      var database = owner.database;
      if (database.state === 'failed') return {reason: database.reason};
      var id = ++database.lastId;
      database.results.set(id, {settled: false, ok: false, reason: '', owner: owner});
      if (database.state === 'opening') {
        database.waiting.push({id: id, ops: ops});
      } else {
        var reason = database.start(id, ops);
        if (reason) {
          database.results.delete(id);
          return {reason: reason};
        }
      }
      apply(database.entries, ops);
      return {id: id};
    },

    // How transaction id of handle ended: null while it runs, else {ok, reason} (asked once).
    poll: function(handle, id) {
      var owner = handles.get(handle);
      if (!owner) return {ok: false, reason: 'the store is closed'};
      var result = owner.database.results.get(id);
      if (!result) return {ok: false, reason: 'no such transaction'};
      if (!result.settled) return null;
      owner.database.results.delete(id);
      return result;
    },

    close: function(handle) {
      var owner = handles.get(handle);
      if (!owner) return;
      owner.closed = true;
      handles.delete(handle);
      owner.database.results.forEach(function(result, id, results) {
        if (result.owner === owner && result.settled) results.delete(id);
      });
    },

    // Tests: resolves once name's transactions are done and its entries are read again from
    // IndexedDB (stores opened afterwards read those).
    reload: function(name) {
      var database = databases.get(name);
      if (!database) {
        database = new Database(name);
        databases.set(name, database);
      }
      return new Promise(function(resolve) {
        (function wait() {
          if (database.open.size || database.waiting.length) {
            setTimeout(wait, 1);
            return;
          }
          if (database.connection) database.connection.close();
          database.connection = null;
          database.connect(false).then(resolve);
        })();
      });
    },
  };
})();
