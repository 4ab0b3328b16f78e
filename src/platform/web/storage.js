// The page's storage: local storage, the archive database "emberlane-archive" (version 1, stores
// "runs" and "summaries") and the save file's share sheet, download and picker. Every call is wrapped
// so that a browser that refuses storage leaves the game playing. Answers of the database go back
// through Module.sjStorageAnswered(pending, status, payload); status 0 done, 1 failed, 2 unavailable.
mergeInto(LibraryManager.library, {
  $sjStorage: {
    text: null,        // the last text read from local storage, until taken
    db: null,          // the open database
    opening: null,     // the promise of the database while it opens
    unavailable: false,
    open: function () {
      if (sjStorage.db) return Promise.resolve(sjStorage.db);
      if (sjStorage.unavailable) return Promise.reject(new Error('unavailable'));
      if (!sjStorage.opening) {
        sjStorage.opening = new Promise(function (resolve, reject) {
          var request;
          try {
            request = indexedDB.open('emberlane-archive', 1);
          } catch (e) {
            return reject(e);
          }
          request.onupgradeneeded = function () {
            var db = request.result;
            if (!db.objectStoreNames.contains('runs')) db.createObjectStore('runs');
            if (!db.objectStoreNames.contains('summaries')) db.createObjectStore('summaries');
          };
          request.onsuccess = function () { resolve(request.result); };
          request.onerror = function () { reject(request.error || new Error('open failed')); };
          request.onblocked = function () { reject(new Error('open blocked')); };
        }).then(function (db) {
          sjStorage.db = db;
          return db;
        }, function (e) {
          // An open that fails or is blocked leaves the archive in memory until the game is closed.
          sjStorage.unavailable = true;
          throw e;
        });
      }
      return sjStorage.opening;
    },
    gzip: function (text) {
      if (typeof CompressionStream !== 'function') return Promise.resolve(text);
      try {
        var stream = new Blob([text]).stream().pipeThrough(new CompressionStream('gzip'));
        return new Response(stream).arrayBuffer().then(function (buf) { return new Uint8Array(buf); }, function () { return text; });
      } catch (e) {
        return Promise.resolve(text);
      }
    },
    // A stored value as text: compressed data is unpacked, structured objects written as JSON.
    asText: function (value) {
      if (typeof value === 'string') return Promise.resolve(value);
      if (value instanceof Blob || value instanceof ArrayBuffer || ArrayBuffer.isView(value)) {
        var blob = value instanceof Blob ? value : new Blob([value]);
        return new Response(blob.stream().pipeThrough(new DecompressionStream('gzip'))).text();
      }
      return Promise.resolve(JSON.stringify(value));
    },
    answer: function (pending, status, payload) {
      Module['sjStorageAnswered'](pending, status, payload);
    },
    fail: function (pending, e) {
      sjStorage.answer(pending, sjStorage.unavailable ? 2 : 1, null);
    },
    done: function (transaction) {
      return new Promise(function (resolve, reject) {
        transaction.oncomplete = function () { resolve(); };
        transaction.onerror = function () { reject(transaction.error || new Error('transaction failed')); };
        transaction.onabort = function () { reject(transaction.error || new Error('transaction aborted')); };
      });
    },
  },

  sj_local_read__deps: ['$sjStorage'],
  sj_local_read: function (key) {
    var value;
    try {
      value = window.localStorage.getItem(UTF8ToString(key));
    } catch (e) {
      return -1;
    }
    if (value === null || value === undefined) return -1;
    sjStorage.text = String(value);
    return lengthBytesUTF8(sjStorage.text);
  },

  sj_local_take__deps: ['$sjStorage'],
  sj_local_take: function (buffer, size) {
    stringToUTF8(sjStorage.text || '', buffer, size);
    sjStorage.text = null;
  },

  sj_local_write: function (key, text) {
    try {
      window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
      return 1;
    } catch (e) {
      return 0;
    }
  },

  sj_local_remove: function (key) {
    try {
      window.localStorage.removeItem(UTF8ToString(key));
      return 1;
    } catch (e) {
      return 0;
    }
  },

  // puts: JSON [[store, key, text, form]...] (form 0 text, 1 gzip, 2 object); clear: JSON [store...].
  sj_db_put__deps: ['$sjStorage'],
  sj_db_put: function (pending, putsJson, clearJson) {
    var puts = JSON.parse(UTF8ToString(putsJson));
    var clear = JSON.parse(UTF8ToString(clearJson));
    // Compression finishes before the transaction starts: a transaction closes once it waits on
    // anything else.
    Promise.all(puts.map(function (p) {
      if (p[3] === 1) return sjStorage.gzip(p[2]);
      if (p[3] === 2) return JSON.parse(p[2]);
      return p[2];
    })).then(function (values) {
      return sjStorage.open().then(function (db) {
        var stores = {};
        puts.forEach(function (p) { stores[p[0]] = true; });
        clear.forEach(function (s) { stores[s] = true; });
        var names = Object.keys(stores);
        if (!names.length) return;
        var tx = db.transaction(names, 'readwrite');
        var finished = sjStorage.done(tx);
        clear.forEach(function (s) { tx.objectStore(s).clear(); });
        puts.forEach(function (p, i) { tx.objectStore(p[0]).put(values[i], p[1]); });
        return finished;
      });
    }).then(function () {
      sjStorage.answer(pending, 0, null);
    }, function (e) {
      sjStorage.fail(pending, e);
    });
  },

  sj_db_read_all__deps: ['$sjStorage'],
  sj_db_read_all: function (pending, store) {
    var name = UTF8ToString(store);
    sjStorage.open().then(function (db) {
      return new Promise(function (resolve, reject) {
        var entries = [];
        var tx = db.transaction([name], 'readonly');
        var request = tx.objectStore(name).openCursor();
        request.onsuccess = function () {
          var cursor = request.result;
          if (!cursor) return resolve(entries);
          entries.push([String(cursor.key), cursor.value]);
          cursor.continue();
        };
        request.onerror = function () { reject(request.error); };
      });
    }).then(function (entries) {
      // An entry that cannot be read back is left out rather than failing the whole list.
      return Promise.all(entries.map(function (e) {
        return sjStorage.asText(e[1]).then(function (text) { return [e[0], text]; }, function () { return null; });
      }));
    }).then(function (entries) {
      sjStorage.answer(pending, 0, entries.filter(function (e) { return e !== null; }));
    }, function (e) {
      sjStorage.fail(pending, e);
    });
  },

  sj_db_read__deps: ['$sjStorage'],
  sj_db_read: function (pending, store, key) {
    var name = UTF8ToString(store);
    var id = UTF8ToString(key);
    sjStorage.open().then(function (db) {
      return new Promise(function (resolve, reject) {
        var request = db.transaction([name], 'readonly').objectStore(name).get(id);
        request.onsuccess = function () { resolve(request.result); };
        request.onerror = function () { reject(request.error); };
      });
    }).then(function (value) {
      return value === undefined ? null : sjStorage.asText(value);
    }).then(function (text) {
      sjStorage.answer(pending, 0, text);
    }, function (e) {
      sjStorage.fail(pending, e);
    });
  },

  sj_offer_file: function (name, type, text, title) {
    var fileName = UTF8ToString(name);
    var blob = new Blob([UTF8ToString(text)], { type: UTF8ToString(type) });
    var heading = UTF8ToString(title);
    function download() {
      var url = URL.createObjectURL(blob);
      var link = document.createElement('a');
      link.href = url;
      link.download = fileName;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
    }
    var phone = false;
    try {
      phone = window.matchMedia('(pointer: coarse)').matches && Math.min(screen.width, screen.height) < 600;
    } catch (e) {}
    if (phone && typeof File === 'function' && navigator.canShare) {
      var file = new File([blob], fileName, { type: blob.type });
      var can = false;
      try { can = navigator.canShare({ files: [file] }); } catch (e) {}
      if (can) {
        navigator.share({ files: [file], title: heading }).catch(function (e) {
          if (!e || e.name !== 'AbortError') download();
        });
        return;
      }
    }
    download();
  },

  sj_pick_file__deps: ['$sjStorage'],
  sj_pick_file: function (pending, accept) {
    var input = document.createElement('input');
    input.type = 'file';
    input.accept = UTF8ToString(accept);
    var answered = false;
    function answer(text) {
      if (answered) return;
      answered = true;
      Module['sjStoragePicked'](pending, text);
    }
    input.addEventListener('change', function () {
      var file = input.files && input.files[0];
      if (!file) return answer(null);
      file.text().then(answer, function () { answer(null); });
    });
    input.addEventListener('cancel', function () { answer(null); });
    input.click();
  },

  sj_reload_page: function () {
    location.reload();
  },
});
