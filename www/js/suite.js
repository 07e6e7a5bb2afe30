// Shared by the suite's pages: the app list, the bridge call, and the app and editor pages'
// small amount of behaviour.
(function () {
  'use strict';

  var apps = [
    { id: 'doc', title: 'Document', about: 'Letters, notes and reports.' },
    { id: 'sheets', title: 'Spreadsheet', about: 'Tables, budgets and lists.' },
    { id: 'slides', title: 'Presentation', about: 'Slides to present and share.' },
    { id: 'pdf', title: 'PDF', about: 'Read and mark up PDF files.' },
    { id: 'lumra', title: 'Lumra Page', about: 'Pages built from blocks.' },
    { id: 'orb', title: 'Library', about: 'Links and pictures you keep.' },
    { id: 'video', title: 'Video', about: 'Your videos, trimmed and played.' },
    { id: 'files', title: 'Files', about: 'Downloads, folders and links.' }
  ];

  // Calls the native side; resolves with its answer or rejects with its error text.
  function call(op, fields) {
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (!handlers || !handlers.vx) return Promise.reject(new Error('No bridge'));
    var body = Object.assign({ op: op }, fields || {});
    return Promise.resolve(handlers.vx.postMessage(body));
  }

  function newId() {
    return 'd' + Date.now().toString(36) + Math.floor(Math.random() * 1000);
  }

  function editorHref(id) {
    return 'editor.html?id=' + encodeURIComponent(id);
  }

  function formatWhen(ms) {
    if (typeof ms !== 'number') return '';
    try {
      return new Date(ms).toLocaleDateString(undefined, { year: 'numeric', month: 'short', day: 'numeric' });
    } catch (ignored) {
      return '';
    }
  }

  // Fills the list of an app's documents; the empty note stays when there are none (or no
  // documents store to ask yet).
  function listDocuments(app) {
    var list = document.querySelector('[data-doc-list]');
    var empty = document.querySelector('[data-empty]');
    if (!list) return;
    var store = app === 'orb' ? 'items' : 'docs';
    call('db', { act: 'all', store: store }).then(function (text) {
      var records = typeof text === 'string' ? JSON.parse(text || '[]') : text;
      if (!Array.isArray(records) || records.length === 0) return;
      records.sort(function (a, b) { return (b.updated || 0) - (a.updated || 0); });
      records.forEach(function (record) {
        if (!record || typeof record.id !== 'string') return;
        var item = document.createElement('li');
        var link = document.createElement('a');
        link.href = editorHref(record.id);
        var name = document.createElement('span');
        name.textContent = record.name || record.title || 'Untitled';
        var when = document.createElement('span');
        when.className = 'when';
        when.textContent = formatWhen(record.updated || record.created);
        link.append(name, when);
        item.append(link);
        list.append(item);
      });
      if (empty) empty.hidden = true;
    }).catch(function () {});
  }

  function startNewDocument() {
    location.href = editorHref(newId());
  }

  function setUpAppPage(app) {
    var params = new URLSearchParams(location.search);
    if (params.get('new') === '1') {
      startNewDocument();
      return;
    }
    document.querySelectorAll('[data-action="new"]').forEach(function (button) {
      button.addEventListener('click', function (event) {
        event.preventDefault();
        startNewDocument();
      });
    });
    listDocuments(app);
  }

  function setUpEditorPage() {
    var params = new URLSearchParams(location.search);
    var id = params.get('id') || '';
    var label = document.querySelector('[data-doc-id]');
    if (label) label.textContent = id;
  }

  // Menu commands; only an app's own pages can start one of its documents.
  window.vxCommand = function (command) {
    if (command === 'new' && document.body.dataset.app) startNewDocument();
  };

  window.vxSuite = { apps: apps, call: call };

  document.addEventListener('DOMContentLoaded', function () {
    var app = document.body.dataset.app;
    var page = document.body.dataset.page;
    if (page === 'index') setUpAppPage(app);
    if (page === 'editor') setUpEditorPage();
  });
})();
