// Shared by the suite's pages: the app list, the bridge call, the app pages' document lists and
// the editors' loading and saving. Stored text is only ever shown as text, never as markup.
(function () {
  'use strict';

  var apps = [
    { id: 'doc', title: 'Document', about: 'Letters, notes and reports.', untitled: 'Untitled document' },
    { id: 'sheets', title: 'Spreadsheet', about: 'Tables, budgets and lists.', untitled: 'Untitled spreadsheet' },
    { id: 'slides', title: 'Presentation', about: 'Slides to present and share.', untitled: 'Untitled presentation' },
    { id: 'pdf', title: 'PDF', about: 'Read and mark up PDF files.', untitled: 'Untitled PDF notes' },
    { id: 'lumra', title: 'Lumra Page', about: 'Pages built from blocks.', untitled: 'Untitled page' },
    { id: 'orb', title: 'Library', about: 'Links and pictures you keep.', untitled: 'Untitled item' },
    { id: 'video', title: 'Video', about: 'Your videos, trimmed and played.', untitled: 'Untitled video' },
    { id: 'files', title: 'Files', about: 'Downloads, folders and links.', untitled: 'Untitled file' }
  ];

  // Quiet time after the last edit before an editor saves by itself.
  var autosaveDelayMs = 1200;

  function appInfo(app) {
    for (var i = 0; i < apps.length; i++) if (apps[i].id === app) return apps[i];
    return { id: app, title: 'VX Office', untitled: 'Untitled' };
  }

  // Calls the native side; resolves with its answer or rejects with its error text.
  function call(op, fields) {
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (!handlers || !handlers.vx) return Promise.reject(new Error('No bridge'));
    var body = Object.assign({ op: op }, fields || {});
    return Promise.resolve(handlers.vx.postMessage(body));
  }

  function errorText(error) {
    return error && error.message ? error.message : String(error);
  }

  // The Library keeps items; every other app keeps documents.
  function storeOf(app) {
    return app === 'orb' ? 'items' : 'docs';
  }

  function nameField(app) {
    return app === 'orb' ? 'title' : 'name';
  }

  function newId() {
    return 'd' + Date.now().toString(36) + Math.floor(Math.random() * 1000);
  }

  function editorHref(id) {
    return 'editor.html?id=' + encodeURIComponent(id);
  }

  function newRecord(app, id) {
    var now = Date.now();
    if (app === 'orb') {
      return {
        id: id, topicId: 'unclassified', createdAt: new Date(now).toISOString(), kind: 'link',
        url: '', title: appInfo(app).untitled, pageUrl: '', note: ''
      };
    }
    return { id: id, name: appInfo(app).untitled, created: now, updated: now };
  }

  function recordTime(record) {
    if (typeof record.updated === 'number') return record.updated;
    if (typeof record.created === 'number') return record.created;
    var parsed = Date.parse(record.createdAt || '');
    return isNaN(parsed) ? 0 : parsed;
  }

  function formatWhen(ms) {
    if (!ms) return '';
    try {
      return new Date(ms).toLocaleDateString(undefined, { year: 'numeric', month: 'short', day: 'numeric' });
    } catch (ignored) {
      return '';
    }
  }

  function showNotice(text) {
    var notice = document.querySelector('[data-notice]');
    if (!notice) return;
    notice.textContent = text;
    notice.hidden = !text;
  }

  // --- App pages --------------------------------------------------------------------------

  // "all" joins the stored texts as they are. When one of them is damaged the whole cannot be
  // parsed, so each top-level value is read on its own and only the damaged ones are left out.
  function parseRecordList(text) {
    try {
      var whole = JSON.parse(text);
      if (Array.isArray(whole)) return whole;
    } catch (ignored) {}
    var body = text.trim().replace(/^\[/, '').replace(/\]$/, '');
    var records = [];
    var depth = 0;
    var inString = false;
    var escaped = false;
    var start = 0;
    for (var i = 0; i <= body.length; i++) {
      if (i < body.length) {
        var c = body[i];
        if (inString) {
          if (escaped) escaped = false;
          else if (c === '\\') escaped = true;
          else if (c === '"') inString = false;
          continue;
        }
        if (c === '"') inString = true;
        else if (c === '{' || c === '[') depth++;
        else if (c === '}' || c === ']') depth--;
        if (c !== ',' || depth !== 0) continue;
      }
      try {
        records.push(JSON.parse(body.slice(start, i)));
      } catch (ignored) {}
      start = i + 1;
    }
    return records;
  }

  // --- Documents dragged out of a page ----------------------------------------------------------

  // The drag of documents this page has under way: its token, random and new for every drag,
  // and its records by key, each key the token, ":" and the record's id. The native side takes
  // drops of it on a panel's site only while it lasts; once it ends, anywhere, and the drops it
  // made have been taken, the records are forgotten, so no key a site may have read works again.
  var dragged = null;

  function dragToken() {
    var bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    return Array.prototype.map.call(bytes, function (byte) {
      return (byte < 16 ? '0' : '') + byte.toString(16);
    }).join('');
  }

  function base64Of(text) {
    var bytes = new TextEncoder().encode(text);
    var binary = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  }

  function offerOnDrag(event, records, title) {
    if (!event.dataTransfer) return;
    var token = dragToken();
    var drag = { token: token, entries: {} };
    records.forEach(function (record) {
      drag.entries[token + ':' + record.id] = { record: record, title: title };
    });
    dragged = drag;
    event.dataTransfer.setData('text/plain', 'vx-files:' + Object.keys(drag.entries).join(','));
    event.dataTransfer.effectAllowed = 'copy';
    call('fileDrag', { token: token }).catch(function () {});
  }

  // Wherever the drag ends, this page hears of it here.
  document.addEventListener('dragend', function () {
    var drag = dragged;
    if (!drag) return;
    var forget = function () {
      if (dragged === drag) dragged = null;
    };
    call('fileDrag', { token: drag.token, ended: true }).then(forget, forget);
  }, true);

  // Answers the keys of the drag this page started with one JSON file per record; any other key
  // makes the whole answer empty.
  window.vxFilesExport = function (keys) {
    var offered = dragged && dragged.entries;
    if (!offered || !Array.isArray(keys) || keys.length === 0) return Promise.resolve([]);
    var known = keys.every(function (key) {
      return typeof key === 'string' && Object.prototype.hasOwnProperty.call(offered, key);
    });
    if (!known) return Promise.resolve([]);
    dragged = null;
    return Promise.resolve(keys.map(function (key) {
      var entry = offered[key];
      return {
        name: (entry.title || key).replace(/[\\/:*?"<>|]/g, '_') + '.json',
        mime: 'application/json',
        b64: base64Of(JSON.stringify(entry.record))
      };
    }));
  };

  // Fills the list of an app's documents; the empty note stays when there are none.
  function listDocuments(app) {
    var list = document.querySelector('[data-doc-list]');
    var empty = document.querySelector('[data-empty]');
    if (!list) return;
    call('db', { act: 'all', store: storeOf(app) }).then(function (text) {
      var records = parseRecordList(typeof text === 'string' ? text : '[]');
      records = records.filter(function (record) {
        return record && typeof record.id === 'string' && record.id !== '';
      });
      records.sort(function (a, b) { return recordTime(b) - recordTime(a); });
      list.textContent = '';
      records.forEach(function (record) {
        var item = document.createElement('li');
        var link = document.createElement('a');
        link.href = editorHref(record.id);
        var name = document.createElement('span');
        name.className = 'name';
        name.textContent = record[nameField(app)] || record.name || appInfo(app).untitled;
        var when = document.createElement('span');
        when.className = 'when';
        when.textContent = formatWhen(recordTime(record));
        link.append(name, when);
        link.addEventListener('dragstart', function (event) {
          offerOnDrag(event, [record], name.textContent);
        });
        item.append(link);
        list.append(item);
      });
      if (empty) empty.hidden = records.length > 0;
    }).catch(function (error) {
      showNotice('The list could not be read: ' + errorText(error));
    });
  }

  var creating = false;

  // Stores a new record with a fresh id, then opens it. `replace` keeps the creating address out
  // of the history, so going back does not make another one.
  function startNewDocument(app, replace) {
    if (creating) return;
    creating = true;
    var id = newId();
    call('db', { act: 'put', store: storeOf(app), key: id, json: JSON.stringify(newRecord(app, id)) })
      .then(function () {
        if (replace) location.replace(editorHref(id));
        else location.href = editorHref(id);
      })
      .catch(function (error) {
        creating = false;
        showNotice('A new one could not be made: ' + errorText(error));
      });
  }

  function setUpAppPage(app) {
    var params = new URLSearchParams(location.search);
    if (params.get('new') === '1') {
      startNewDocument(app, true);
      return;
    }
    call('docOpen', { name: appInfo(app).title }).catch(function () {});
    document.querySelectorAll('[data-action="new"]').forEach(function (button) {
      button.addEventListener('click', function (event) {
        event.preventDefault();
        startNewDocument(app, false);
      });
    });
    listDocuments(app);
  }

  // --- Editors ------------------------------------------------------------------------------

  // A field's path is dotted: "text", "cells.A1", "slides.0.title".
  function readPath(record, path) {
    var value = record;
    var parts = path.split('.');
    for (var i = 0; i < parts.length; i++) {
      if (value === null || typeof value !== 'object') return '';
      value = value[parts[i]];
    }
    return value === undefined || value === null ? '' : String(value);
  }

  function writePath(record, path, text) {
    var parts = path.split('.');
    var into = record;
    for (var i = 0; i < parts.length - 1; i++) {
      var next = into[parts[i]];
      if (next === null || typeof next !== 'object') {
        next = /^\d+$/.test(parts[i + 1]) ? [] : {};
        into[parts[i]] = next;
      }
      into = next;
    }
    into[parts[parts.length - 1]] = text;
  }

  function isTextControl(element) {
    return element.tagName === 'TEXTAREA' || element.tagName === 'INPUT';
  }

  function fieldText(element) {
    return isTextControl(element) ? element.value : element.innerText.replace(/\n$/, '');
  }

  function setFieldText(element, text) {
    if (isTextControl(element)) element.value = text;
    else element.innerText = text;
  }

  // Builds the spreadsheet grid: a header row of column letters, then numbered rows of cells.
  function buildGrid(grid) {
    var rows = Number(grid.dataset.rows) || 20;
    var columns = Number(grid.dataset.columns) || 8;
    var head = document.createElement('tr');
    head.append(document.createElement('th'));
    for (var c = 0; c < columns; c++) {
      var letter = document.createElement('th');
      letter.textContent = String.fromCharCode(65 + c);
      head.append(letter);
    }
    grid.append(head);
    for (var r = 1; r <= rows; r++) {
      var row = document.createElement('tr');
      var number = document.createElement('th');
      number.textContent = String(r);
      row.append(number);
      for (var k = 0; k < columns; k++) {
        var cell = document.createElement('td');
        cell.contentEditable = 'true';
        cell.dataset.field = 'cells.' + String.fromCharCode(65 + k) + r;
        row.append(cell);
      }
      grid.append(row);
    }
  }

  function setUpEditorPage(app) {
    var params = new URLSearchParams(location.search);
    var id = params.get('id') || '';
    if (!id) {
      location.replace('index.html');
      return;
    }
    document.querySelectorAll('[data-grid]').forEach(buildGrid);
    document.querySelectorAll('[data-doc-id]').forEach(function (label) { label.textContent = id; });

    var nameLabel = document.querySelector('[data-doc-name]');
    var saveState = document.querySelector('[data-save-state]');
    var fields = Array.prototype.slice.call(document.querySelectorAll('[data-field]'));
    var record = null;      // what was loaded, with the edits of the last save
    var edits = 0;          // edits made since the page loaded
    var savedEdits = 0;     // edits that the last finished save holds
    var saving = null;      // the save under way
    var timer = 0;
    var reportedName = null;

    function showState(text) {
      if (saveState) saveState.textContent = text;
    }

    function currentName() {
      var text = nameLabel ? nameLabel.innerText.trim() : '';
      return text || appInfo(app).untitled;
    }

    function reportOpen() {
      var name = currentName();
      if (name === reportedName) return;
      reportedName = name;
      document.title = name + ' · VX Office';
      call('docOpen', { id: id, name: name }).catch(function () {});
    }

    // Writes what the page holds now; a save asked for while one runs follows it.
    function save() {
      if (!record) return Promise.resolve();
      if (saving) {
        return saving.then(function () { return edits !== savedEdits ? save() : undefined; });
      }
      clearTimeout(timer);
      var holds = edits;
      fields.forEach(function (field) { writePath(record, field.dataset.field, fieldText(field)); });
      record[nameField(app)] = currentName();
      if (app !== 'orb') record.updated = Date.now();
      showState('Saving…');
      saving = call('db', { act: 'put', store: storeOf(app), key: id, json: JSON.stringify(record) })
        .then(function () {
          savedEdits = holds;
          showState(edits === savedEdits ? 'Saved' : 'Edited');
          reportOpen();
        }, function (error) {
          showState('Not saved: ' + errorText(error));
        })
        .then(function () { saving = null; });
      return saving;
    }

    function edited() {
      edits++;
      showState('Edited');
      clearTimeout(timer);
      timer = setTimeout(save, autosaveDelayMs);
    }

    function show(loaded) {
      record = loaded;
      if (nameLabel) nameLabel.innerText = record[nameField(app)] || record.name || appInfo(app).untitled;
      fields.forEach(function (field) { setFieldText(field, readPath(record, field.dataset.field)); });
      document.body.classList.add('loaded');
      document.addEventListener('input', edited);
      reportOpen();
    }

    call('db', { act: 'get', store: storeOf(app), key: id }).then(function (text) {
      if (typeof text !== 'string' || text === '') {
        show(newRecord(app, id));
        return;
      }
      var parsed = null;
      try {
        parsed = JSON.parse(text);
      } catch (ignored) {}
      if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) {
        parsed.id = id;
        show(parsed);
        return;
      }
      // Text that is no record is kept as the document's text, so that a save loses none of it.
      var kept = newRecord(app, id);
      kept.text = text;
      show(kept);
      showState('Opened as plain text');
    }).catch(function (error) {
      showState('Could not open: ' + errorText(error));
    });

    if (nameLabel) {
      nameLabel.addEventListener('keydown', function (event) {
        if (event.key === 'Enter') {
          event.preventDefault();
          nameLabel.blur();
        }
      });
    }
    document.querySelectorAll('[data-action="save"]').forEach(function (button) {
      button.addEventListener('click', function (event) {
        event.preventDefault();
        save();
      });
    });

    // Called by the program before the page goes away or the window loses the focus.
    window.__vxKeepSafe = function () {
      if (edits !== savedEdits) save();
    };
    window.addEventListener('pagehide', function () {
      if (edits !== savedEdits) save();
    });
    editorCommands.save = save;
  }

  // --- Menu commands ------------------------------------------------------------------------

  var editorCommands = {};

  window.vxCommand = function (command) {
    var app = document.body.dataset.app;
    if (command === 'new' && app) startNewDocument(app, false);
    if (command === 'save' && editorCommands.save) editorCommands.save();
  };

  window.vxSuite = { apps: apps, call: call };

  document.addEventListener('DOMContentLoaded', function () {
    var app = document.body.dataset.app;
    var page = document.body.dataset.page;
    if (page === 'index' && app) setUpAppPage(app);
    if (page === 'editor' && app) setUpEditorPage(app);
    if (page === 'start') call('docOpen', {}).catch(function () {});
  });
})();
