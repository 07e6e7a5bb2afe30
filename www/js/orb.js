// The Orb: the suite's assistant on every page. Native code talks to it through window.vxOrb,
// window.vxOrbVoice (what the microphone heard) and window.vxOrbOpenSettings; it talks back through
// the bridge's op "orb". Its button, command box, voice overlay, settings sheet and toasts live in
// a shadow root, so the page's styles and the Orb's never meet. What the user typed or said is
// only ever shown as text, never as markup.
//
// In a web page of the browser (window.__VX_ORB_WEB) the Orb runs in a script world of its own,
// from the start of the document, and talks through the handler "orb" of that world. The page
// around it is a stranger there: its shadow root is closed, it acts only on what the user did
// (trusted events), and the events of its fields end at the window before the page hears them.
(function () {
  'use strict';
  if (window.vxOrb) return;

  var web = window.__VX_ORB_WEB === true;

  var defaults = {
    speakBack: false, lang: '', button: 'shown', shortcut: 'cmd-k', mouse: 'off', face: 'clock',
    dock: 'shown', pins: '[]'
  };

  // The keys of the shortcut setting as the menus write them on this desktop.
  var shortcutLabels = {
    'cmd-k': 'Ctrl+K', 'cmd-j': 'Ctrl+J', 'cmd-shift-space': 'Shift+Ctrl+Space', 'f5': 'F5',
    'opt-space': 'Ctrl+Alt+Space'
  };

  var choices = {
    button: [['shown', 'Shown'], ['small', 'Small'], ['hidden', 'Hidden']],
    face: [['clock', 'Clock'], ['analog', 'Analog clock'], ['orb', 'Orb']],
    dock: [['shown', 'Shown'], ['hidden', 'Hidden']],
    shortcut: Object.keys(shortcutLabels).map(function (key) { return [key, shortcutLabels[key]]; }),
    mouse: [['off', 'Off'], ['middle', 'Middle button'], ['side', 'Side button']]
  };

  // The apps a command can name, with the words people use for them.
  var apps = [
    { id: 'doc', title: 'Document', words: ['document', 'documents', 'doc', 'docs', 'text', 'letter'] },
    { id: 'sheets', title: 'Spreadsheet', words: ['spreadsheet', 'spreadsheets', 'sheet', 'sheets', 'table'] },
    { id: 'slides', title: 'Presentation', words: ['presentation', 'presentations', 'slides', 'slide', 'deck'] },
    { id: 'pdf', title: 'PDF', words: ['pdf', 'pdfs'] },
    { id: 'lumra', title: 'Lumra Page', words: ['lumra', 'lumra page', 'lumra pages', 'page', 'pages'] },
    { id: 'orb', title: 'Library', words: ['library'] },
    { id: 'video', title: 'Video', words: ['video', 'videos'] },
    { id: 'files', title: 'Files', words: ['files', 'file'] }
  ];

  var maxPins = 8;
  var toastMs = 3200;
  var voiceLingerMs = 2400;

  var settings = Object.assign({}, defaults);
  var hidden = false;
  var host = null;
  var root = null;
  var parts = {};
  var toastTimer = 0;
  var voiceTimer = 0;
  var faceTimer = 0;
  // A listening runs from the ask until its final, end or error event; one the user closed gives
  // no command.
  var listening = false;
  var voiceCancelled = false;
  var focusBefore = null;
  // Whether the user changed the open settings sheet: the stored settings read meanwhile then
  // leave the fields alone.
  var sheetEdited = false;

  // ---- Bridge ----

  function post(body) {
    var handlers = window.webkit && window.webkit.messageHandlers;
    var handler = handlers && handlers[web ? 'orb' : 'vx'];
    if (!handler) return Promise.reject(new Error('No bridge'));
    return Promise.resolve(handler.postMessage(body));
  }

  function call(act, fields) {
    return post(Object.assign({ op: 'orb', act: act }, fields || {}));
  }

  // Whether an event is the user's own: in a web page the page's scripts make events too.
  function byUser(event) {
    return !web || event.isTrusted === true;
  }

  function errorText(error) {
    return error && error.message ? error.message : String(error);
  }

  function langFields() {
    return typeof settings.lang === 'string' && settings.lang ? { lang: settings.lang } : {};
  }

  // ---- Building the overlay ----

  function make(tag, attributes, text) {
    var element = document.createElement(tag);
    Object.keys(attributes || {}).forEach(function (name) { element.setAttribute(name, attributes[name]); });
    if (text !== undefined) element.textContent = text;
    return element;
  }

  // Words that came from the user (typed, said, pinned) or answer them. In a web page they are
  // drawn by the Orb's style instead of standing in the document as text, where the page's find
  // and its selection would reach them even inside the closed shadow root.
  function showWords(element, text) {
    if (web) {
      element.textContent = '';
      element.setAttribute('data-words', String(text));
    } else {
      element.textContent = String(text);
    }
    return element;
  }

  function button(label, attributes, onClick) {
    var element = make('button', Object.assign({ type: 'button' }, attributes || {}), label);
    element.addEventListener('click', function (event) {
      if (byUser(event)) onClick(event);
    });
    return element;
  }

  var styles = [
    ':host { all: initial; }',
    '*, *::before, *::after { box-sizing: border-box; }',
    '.layer { --orb-bg: #ffffff; --orb-text: #1e2126; --orb-soft: #5d636d; --orb-line: #e2e0da;',
    '  --orb-accent: #1f9aa8; --orb-focus: #3b6fd8;',
    '  font: 14px/1.45 "Inter", "Cantarell", "Noto Sans", "DejaVu Sans", system-ui, sans-serif;',
    '  color: var(--orb-text); }',
    '@media (prefers-color-scheme: dark) { .layer { --orb-bg: #20232a; --orb-text: #eceef2;',
    '  --orb-soft: #a3a9b4; --orb-line: #343944; } }',
    '[hidden] { display: none !important; }',
    '[data-words]::before { content: attr(data-words); }',
    'button, input, select { font: inherit; color: inherit; }',
    ':focus-visible { outline: 2px solid var(--orb-focus); outline-offset: 2px; }',
    '.corner { position: fixed; right: 20px; bottom: 20px; z-index: 2147483000; display: flex;',
    '  align-items: center; gap: 8px; }',
    '.dock { display: flex; gap: 6px; padding: 4px; border-radius: 999px; background: var(--orb-bg);',
    '  border: 1px solid var(--orb-line); box-shadow: 0 4px 14px rgba(20, 24, 31, 0.12); }',
    '.dock button { border: 0; border-radius: 999px; padding: 4px 10px; background: transparent;',
    '  cursor: pointer; max-width: 160px; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }',
    '.dock button:hover { background: color-mix(in srgb, var(--orb-accent) 14%, transparent); }',
    '.orb-button { width: 56px; height: 56px; border-radius: 50%; border: 0; cursor: pointer;',
    '  display: grid; place-items: center; padding: 0; color: #ffffff; font-weight: 600; font-size: 13px;',
    '  background: radial-gradient(circle at 32% 28%, #7fe3ea, var(--orb-accent) 55%, #0d5962);',
    '  box-shadow: 0 6px 18px rgba(13, 89, 98, 0.35); }',
    '.orb-button.small { width: 32px; height: 32px; font-size: 0; }',
    '.orb-button svg { width: 70%; height: 70%; }',
    '.panel { position: fixed; z-index: 2147483001; background: var(--orb-bg); color: var(--orb-text);',
    '  border: 1px solid var(--orb-line); border-radius: 16px; box-shadow: 0 18px 48px rgba(20, 24, 31, 0.28); }',
    '.command { left: 50%; top: 18%; width: min(560px, calc(100vw - 32px)); transform: translateX(-50%);',
    '  padding: 14px; }',
    '.command form { display: flex; gap: 8px; margin: 0; }',
    '.command input { flex: 1; min-width: 0; height: 40px; padding: 0 12px; border-radius: 10px;',
    '  border: 1px solid var(--orb-line); background: transparent; font-size: 16px; }',
    '.hint { margin: 8px 2px 0; color: var(--orb-soft); font-size: 12px; }',
    '.tool { height: 40px; min-width: 40px; padding: 0 12px; border-radius: 10px; cursor: pointer;',
    '  border: 1px solid var(--orb-line); background: transparent; }',
    '.tool.primary { background: var(--orb-accent); border-color: var(--orb-accent); color: #ffffff; }',
    '.voice { left: 50%; bottom: 96px; width: min(480px, calc(100vw - 32px)); transform: translateX(-50%);',
    '  padding: 16px 18px; text-align: center; }',
    '.voice .state { margin: 0; color: var(--orb-soft); font-size: 13px; }',
    '.voice .words { margin: 6px 0 0; font-size: 20px; min-height: 1.45em; overflow-wrap: anywhere; }',
    '.voice .answer { margin: 6px 0 0; color: var(--orb-soft); }',
    '.voice.failed .words { font-size: 15px; color: #b3261e; }',
    '.voice .row { display: flex; justify-content: center; gap: 8px; margin-top: 12px; }',
    '.sheet { left: 50%; top: 10%; width: min(420px, calc(100vw - 32px)); transform: translateX(-50%);',
    '  padding: 18px 20px; max-height: 80vh; overflow: auto; }',
    '.sheet h2 { margin: 0 0 12px; font-size: 17px; }',
    '.sheet label { display: grid; grid-template-columns: 9em 1fr; align-items: center; gap: 10px;',
    '  margin: 8px 0; }',
    '.sheet label.check { grid-template-columns: auto 1fr; }',
    '.sheet select, .sheet input[type="text"] { height: 32px; padding: 0 8px; border-radius: 8px;',
    '  border: 1px solid var(--orb-line); background: transparent; }',
    '.sheet ul { list-style: none; margin: 4px 0; padding: 0; }',
    '.sheet li { display: flex; align-items: center; justify-content: space-between; gap: 8px; padding: 2px 0; }',
    '.sheet .row { display: flex; justify-content: flex-end; gap: 8px; margin-top: 16px; }',
    '.sheet .message { min-height: 1.45em; margin: 8px 0 0; color: var(--orb-soft); }',
    '.sheet .message.failed { color: #b3261e; }',
    '.mark { position: fixed; z-index: 2147482999; pointer-events: none; border-radius: 3px;',
    '  background: rgba(255, 196, 0, 0.4); outline: 2px solid #e8a600; }',
    '.toast { position: fixed; left: 50%; bottom: 24px; transform: translateX(-50%); z-index: 2147483002;',
    '  max-width: calc(100vw - 32px); padding: 10px 16px; border-radius: 12px; background: #1e2126;',
    '  color: #ffffff; box-shadow: 0 8px 24px rgba(20, 24, 31, 0.3); overflow-wrap: anywhere; }'
  ].join('\n');

  function build() {
    host = make('div', { id: 'vx-orb' });
    root = host.attachShadow({ mode: web ? 'closed' : 'open' });
    var style = make('style');
    style.textContent = styles;
    var layer = make('div', { class: 'layer' });

    var corner = make('div', { class: 'corner' });
    parts.dock = make('div', { class: 'dock', role: 'toolbar', 'aria-label': 'Pinned commands' });
    parts.button = button('', { class: 'orb-button' }, function () { command(); });
    corner.append(parts.dock, parts.button);

    parts.command = make('div', { class: 'panel command', role: 'dialog', 'aria-label': 'Orb command' });
    var form = make('form');
    parts.input = make('input', {
      type: 'text', 'aria-label': 'Command', autocomplete: 'off', spellcheck: 'false',
      placeholder: 'Open spreadsheet, new document, search…'
    });
    form.append(parts.input,
      button('Pin', { class: 'tool', title: 'Pin this command' }, pinTyped),
      button('Listen', { class: 'tool', title: 'Say the command' }, function () {
        closePanel(parts.command);
        listen();
      }),
      button('Settings', { class: 'tool', title: 'Orb settings' }, function () {
        closePanel(parts.command);
        openSettings({});
      }));
    form.addEventListener('submit', function (event) {
      event.preventDefault();
      if (!byUser(event)) return;
      var phrase = parts.input.value;
      closePanel(parts.command);
      run(phrase);
    });
    parts.hint = make('p', { class: 'hint' });
    parts.command.append(form, parts.hint);

    parts.voice = make('div', { class: 'panel voice', role: 'dialog', 'aria-label': 'Orb listening' });
    parts.voiceState = make('p', { class: 'state', 'aria-live': 'polite' });
    parts.voiceWords = make('p', { class: 'words', 'aria-live': 'polite' });
    parts.voiceAnswer = make('p', { class: 'answer' });
    var voiceRow = make('div', { class: 'row' });
    parts.voiceStop = button('Done', { class: 'tool primary' }, function () {
      call('stopListening').catch(function () {});
    });
    voiceRow.append(parts.voiceStop, button('Close', { class: 'tool' }, function () { closePanel(parts.voice); }));
    parts.voice.append(parts.voiceState, parts.voiceWords, parts.voiceAnswer, voiceRow);

    parts.sheet = buildSheet();

    parts.toast = make('div', { class: 'toast', role: 'status', 'aria-live': 'polite' });

    [parts.command, parts.voice, parts.sheet, parts.toast].forEach(function (panel) { panel.hidden = true; });
    // What a find shows of the page's words, drawn over the page rather than marked in it.
    parts.marks = make('div', { 'aria-hidden': 'true' });
    layer.append(parts.marks, corner, parts.command, parts.voice, parts.sheet, parts.toast);
    root.append(style, layer);
    (document.body || document.documentElement).appendChild(host);
  }

  function buildSheet() {
    var sheet = make('div', {
      class: 'panel sheet', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'orb-sheet-title'
    });
    var form = make('form');
    form.append(make('h2', { id: 'orb-sheet-title' }, 'Orb Settings'));
    parts.fields = {};
    function choice(key, label) {
      var select = make('select', { name: key });
      choices[key].forEach(function (entry) { select.append(make('option', { value: entry[0] }, entry[1])); });
      var row = make('label');
      row.append(make('span', {}, label), select);
      form.append(row);
      parts.fields[key] = select;
    }
    choice('button', 'Button');
    choice('face', 'Face');
    choice('dock', 'Dock');
    choice('shortcut', 'Command key');
    choice('mouse', 'Mouse');
    var lang = make('input', { type: 'text', name: 'lang', maxlength: '39', placeholder: 'Automatic (e.g. en-GB)' });
    var langRow = make('label');
    langRow.append(make('span', {}, 'Language'), lang);
    parts.fields.lang = lang;
    var speak = make('input', { type: 'checkbox', name: 'speakBack' });
    var speakRow = make('label', { class: 'check' });
    speakRow.append(speak, make('span', {}, 'Speak answers back'));
    parts.fields.speakBack = speak;
    parts.pinList = make('ul', { 'aria-label': 'Pinned commands' });
    parts.message = make('p', { class: 'message', role: 'status' });
    var row = make('div', { class: 'row' });
    row.append(button('Cancel', { class: 'tool' }, function () { closePanel(sheet); }),
      make('button', { type: 'submit', class: 'tool primary' }, 'Save'));
    form.append(langRow, speakRow, make('span', {}, 'Pinned'), parts.pinList, parts.message, row);
    form.addEventListener('submit', function (event) {
      event.preventDefault();
      if (byUser(event)) saveSheet();
    });
    form.addEventListener('input', function () { sheetEdited = true; });
    form.addEventListener('change', function () { sheetEdited = true; });
    sheet.append(form);
    return sheet;
  }

  // ---- Panels ----

  function openPanel(panel, focusTarget) {
    if (panel.hidden) {
      var active = document.activeElement;
      if (active && active !== host) focusBefore = active;
    }
    panel.hidden = false;
    if (focusTarget) focusTarget.focus();
  }

  function closePanel(panel) {
    if (panel.hidden) return;
    panel.hidden = true;
    if (panel === parts.voice) {
      clearTimeout(voiceTimer);
      voiceCancelled = true;
      if (listening) call('stopListening').catch(function () {});
      listening = false;
    }
    var stillOpen = [parts.sheet, parts.command].filter(function (other) { return !other.hidden; });
    if (stillOpen.length) {
      var field = stillOpen[0].querySelector('input, select, button');
      if (field) field.focus();
    } else if (focusBefore && document.contains(focusBefore)) {
      focusBefore.focus();
      focusBefore = null;
    }
  }

  function closePanels() {
    [parts.sheet, parts.command, parts.voice].forEach(closePanel);
    forgetFound();
  }

  // Tab stays inside the open settings sheet, as in any modal dialog.
  function keepTabInSheet(event) {
    var fields = Array.prototype.filter.call(parts.sheet.querySelectorAll('button, input, select'),
      function (field) { return !field.disabled; });
    if (!fields.length) return;
    var first = fields[0];
    var last = fields[fields.length - 1];
    var active = root.activeElement;
    if (event.shiftKey && (active === first || !parts.sheet.contains(active))) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && (active === last || !parts.sheet.contains(active))) {
      event.preventDefault();
      first.focus();
    }
  }

  // Esc closes the panel on top: the settings sheet, then the command box, then the voice overlay.
  function onKeyDown(event) {
    if (!root || !byUser(event)) return;
    if (event.key === 'Tab' && !parts.sheet.hidden) {
      keepTabInSheet(event);
      return;
    }
    if (event.key !== 'Escape') return;
    var top = [parts.sheet, parts.command, parts.voice].filter(function (panel) { return !panel.hidden; })[0];
    if (!top) return;
    event.preventDefault();
    event.stopPropagation();
    closePanel(top);
  }
  document.addEventListener('keydown', onKeyDown, true);

  // What the user types, pastes or drops into the Orb's fields is the Orb's alone. In a web page
  // these events end at the window, where the Orb's listeners come before any of the page's (its
  // script runs before the page's own); the page would otherwise hear every key of a command.
  // The fields' own work (typing, Enter submitting) is the engine's default action, which goes on.
  var typingEvents = ['keydown', 'keypress', 'keyup', 'beforeinput', 'input', 'textInput',
    'compositionstart', 'compositionupdate', 'compositionend', 'copy', 'cut', 'paste', 'drop'];
  if (web) {
    typingEvents.forEach(function (type) {
      window.addEventListener(type, function (event) {
        if (!host || event.target !== host) return;
        event.stopImmediatePropagation();
        if (!event.isTrusted) return;
        if (type === 'keydown') onKeyDown(event);
        if (type === 'input' && parts.sheet.contains(root.activeElement)) sheetEdited = true;
      }, true);
    });
  }

  function toast(text) {
    if (!root) return;
    showWords(parts.toast, text);
    parts.toast.hidden = false;
    clearTimeout(toastTimer);
    toastTimer = setTimeout(function () { parts.toast.hidden = true; }, toastMs);
  }

  // ---- Button, face and dock ----

  // The pinned phrases of `current`: a JSON list of texts, or of objects with a "phrase".
  function pinsIn(current) {
    var list;
    try { list = JSON.parse(current.pins); } catch (ignored) { return []; }
    if (!Array.isArray(list)) return [];
    return list.map(function (pin) {
      if (typeof pin === 'string') return pin;
      return pin && typeof pin.phrase === 'string' ? pin.phrase : '';
    }).filter(function (phrase) { return phrase.trim() !== ''; }).slice(0, maxPins);
  }

  function analogFace(now) {
    var ns = 'http://www.w3.org/2000/svg';
    var svg = document.createElementNS(ns, 'svg');
    svg.setAttribute('viewBox', '-50 -50 100 100');
    svg.setAttribute('aria-hidden', 'true');
    function line(angle, length, width) {
      var hand = document.createElementNS(ns, 'line');
      var radians = (angle - 90) * Math.PI / 180;
      hand.setAttribute('x1', '0');
      hand.setAttribute('y1', '0');
      hand.setAttribute('x2', String(Math.cos(radians) * length));
      hand.setAttribute('y2', String(Math.sin(radians) * length));
      hand.setAttribute('stroke', 'currentColor');
      hand.setAttribute('stroke-width', String(width));
      hand.setAttribute('stroke-linecap', 'round');
      svg.append(hand);
    }
    var rim = document.createElementNS(ns, 'circle');
    rim.setAttribute('r', '46');
    rim.setAttribute('fill', 'none');
    rim.setAttribute('stroke', 'currentColor');
    rim.setAttribute('stroke-width', '4');
    svg.append(rim);
    line((now.getHours() % 12) * 30 + now.getMinutes() / 2, 24, 7);
    line(now.getMinutes() * 6, 36, 4);
    return svg;
  }

  // Hours and minutes as the user's locale writes them, without a day period: the face is small.
  function clockText(now) {
    var format = new Intl.DateTimeFormat([], { hour: 'numeric', minute: '2-digit' });
    return format.formatToParts(now).filter(function (part) {
      return part.type !== 'dayPeriod';
    }).map(function (part) { return part.value; }).join('').trim();
  }

  function drawFace() {
    clearTimeout(faceTimer);
    var face = parts.button;
    face.textContent = '';
    if (settings.button === 'small' || settings.face === 'orb') return;
    var now = new Date();
    if (settings.face === 'analog') {
      face.append(analogFace(now));
    } else {
      face.textContent = clockText(now);
    }
    // Again at the next minute.
    faceTimer = setTimeout(drawFace, (60 - now.getSeconds()) * 1000 + 50);
  }

  function render() {
    if (!root) return;
    var label = shortcutLabels[settings.shortcut] || shortcutLabels['cmd-k'];
    var corner = parts.button.parentNode;
    corner.hidden = hidden || settings.button === 'hidden';
    parts.button.className = 'orb-button' + (settings.button === 'small' ? ' small' : '');
    parts.button.setAttribute('aria-label', 'Orb (' + label + ')');
    parts.button.title = 'Orb: ' + label;
    parts.hint.textContent = 'Enter runs it. Esc closes. ' + label + ' opens this box.';
    drawFace();
    parts.dock.textContent = '';
    var pinned = settings.dock === 'hidden' ? [] : pinsIn(settings);
    pinned.forEach(function (phrase) {
      parts.dock.append(showWords(button('', { title: 'Run: ' + phrase }, function () { run(phrase); }), phrase));
    });
    parts.dock.hidden = pinned.length === 0;
  }

  function applySettings(next) {
    if (!next || typeof next !== 'object') return;
    settings = Object.assign({}, defaults, next);
    render();
  }

  function savePins(list) {
    return call('settings', { set: { pins: JSON.stringify(list) } }).then(applySettings);
  }

  function pinTyped() {
    var phrase = parts.input.value.trim();
    if (!phrase) { toast('Type a command to pin.'); return; }
    var list = pinsIn(settings).filter(function (pinned) { return pinned !== phrase; });
    list.push(phrase);
    savePins(list.slice(-maxPins)).then(function () { toast('Pinned: ' + phrase); }, function (error) {
      toast('Could not pin: ' + errorText(error));
    });
  }

  // ---- Commands ----

  function appNamed(words) {
    var name = words.toLowerCase().trim().replace(/^(the|a|an|my)\s+/, '').replace(/\s+app$/, '');
    for (var i = 0; i < apps.length; i++) {
      if (apps[i].id === name || apps[i].words.indexOf(name) >= 0) return apps[i];
    }
    return null;
  }

  // ---- Finding words on the page ----

  // The words last found, which of their places shows, and that place.
  var found = { words: '', index: -1, range: null };

  // The page's own text, as one string with the text node each piece came from. Scripts and
  // styles are no text; the Orb's own words live in its shadow root and are never part of it.
  function pageText() {
    var start = document.body || document.documentElement;
    var pieces = [];
    var text = '';
    if (!start) return { pieces: pieces, text: text };
    var walker = document.createTreeWalker(start, NodeFilter.SHOW_TEXT);
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
      var parent = node.parentElement;
      if (!parent || parent.closest('script, style, noscript, template, textarea')) continue;
      pieces.push({ node: node, start: text.length });
      text += node.data;
    }
    return { pieces: pieces, text: text };
  }

  function rangeOf(pieces, from, to) {
    var range = document.createRange();
    for (var i = 0; i < pieces.length; i++) {
      var piece = pieces[i];
      var end = piece.start + piece.node.data.length;
      if (from >= piece.start && from < end) range.setStart(piece.node, from - piece.start);
      if (to > piece.start && to <= end) {
        range.setEnd(piece.node, to - piece.start);
        break;
      }
    }
    return range;
  }

  function drawFound() {
    if (!root) return;
    parts.marks.textContent = '';
    if (!found.range) return;
    Array.prototype.forEach.call(found.range.getClientRects(), function (rect) {
      var mark = make('div', { class: 'mark' });
      mark.style.left = (rect.left - 2) + 'px';
      mark.style.top = (rect.top - 1) + 'px';
      mark.style.width = (rect.width + 4) + 'px';
      mark.style.height = (rect.height + 2) + 'px';
      parts.marks.append(mark);
    });
  }

  function forgetFound() {
    found = { words: '', index: -1, range: null };
    drawFound();
  }

  // The next place of `words` in the page's shown text, after the one found last, round to the
  // first again. The page is scrolled to it and the place is marked by the Orb; the page's own
  // selection stays as it was, so the page does not learn what was looked for from it.
  function findInPage(words) {
    var whole = pageText();
    var pattern = new RegExp(words.split(' ').map(function (word) {
      return word.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    }).join('\\s+'), 'gi');
    var places = [];
    for (var match = pattern.exec(whole.text); match; match = pattern.exec(whole.text)) {
      var range = rangeOf(whole.pieces, match.index, match.index + match[0].length);
      if (range.getClientRects().length) places.push(range);
    }
    if (!places.length) {
      forgetFound();
      return 'Not found: \u201c' + words + '\u201d';
    }
    var again = found.words.toLowerCase() === words.toLowerCase();
    var index = again ? (found.index + 1) % places.length : 0;
    found = { words: words, index: index, range: places[index] };
    var element = found.range.startContainer.parentElement;
    if (element) element.scrollIntoView({ block: 'center', inline: 'nearest' });
    drawFound();
    return 'Found \u201c' + words + '\u201d (' + (index + 1) + ' of ' + places.length + ').';
  }

  window.addEventListener('scroll', function () { if (found.range) drawFound(); },
    { capture: true, passive: true });
  window.addEventListener('resize', function () { if (found.range) drawFound(); });

  // The page shown in a browser tab, kept as a link of the Library.
  function savePage() {
    if (location.protocol !== 'http:' && location.protocol !== 'https:') {
      return Promise.resolve('There is no web page here to save.');
    }
    var address = String(location.href);
    var now = new Date();
    var id = 'l' + now.getTime().toString(36);
    var item = {
      id: id, topicId: 'unclassified', createdAt: now.toISOString(), kind: 'link', url: address,
      title: String(document.title).trim() || address, pageUrl: address
    };
    return post({ op: 'db', act: 'put', store: 'items', key: id, json: JSON.stringify(item) })
      .then(function () { return 'Page saved to the Library.'; });
  }

  // Plain commands onto the bridge's acts. Each answers what it did, in words. Those marked web
  // are only for web pages of the browser.
  var commands = [
    { pattern: /^find$/i, act: function () {
      if (!root) return null;
      command();
      parts.input.value = 'find ';
      parts.input.setSelectionRange(5, 5);
      return Promise.resolve('Type the words to find, then Enter.');
    } },
    { pattern: /^find\s+(.+)$/i, act: function (match) {
      return Promise.resolve(findInPage(match[1]));
    } },
    { pattern: /^save (this )?page$/i, web: true, act: savePage },
    { pattern: /^(help|what can (you|i) (do|say))$/i, act: function () {
      return Promise.resolve('Try: open spreadsheet, new document, search cats, browser, settings, say hello.');
    } },
    { pattern: /^(settings|orb settings|preferences)$/i, act: function () {
      openSettings({});
      return Promise.resolve('Orb settings.');
    } },
    { pattern: /^(home|all files|start page|all apps)$/i, act: function () {
      return call('go', { path: 'index.html' }).then(function () { return 'Going home.'; });
    } },
    { pattern: /^(my notes|notes)$/i, act: function () {
      return call('go', { path: 'doc/index.html' }).then(function () { return 'Opening your notes.'; });
    } },
    { pattern: /^(open a file|open file|open\u2026|open\.\.\.)$/i, act: function () {
      return call('openFile').then(function () { return 'Choose a file.'; });
    } },
    { pattern: /^(open|show|go to)\s+(https?:\/\/\S+)$/i, act: function (match) {
      return call('browser', { url: match[2] }).then(function () { return 'Opening ' + match[2] + '.'; });
    } },
    { pattern: /^(open|show|go to|switch to)\s+(.+)$/i, act: function (match) {
      var app = appNamed(match[2]);
      if (!app) return null;
      return call('go', { path: app.id + '/index.html' }).then(function () { return 'Opening ' + app.title + '.'; });
    } },
    { pattern: /^(new|create|make)\s+(.+)$/i, act: function (match) {
      var app = appNamed(match[2]);
      if (!app) return null;
      return call('newFile', { app: app.id }).then(function () { return 'New ' + app.title + '.'; });
    } },
    { pattern: /^(browser|open (the )?browser|web)$/i, act: function () {
      return call('browser').then(function () { return 'Opening the browser.'; });
    } },
    { pattern: /^(search for|search|look up)\s+(.+)$/i, act: function (match) {
      return call('browser', { query: match[2] }).then(function () { return 'Searching for ' + match[2] + '.'; });
    } },
    { pattern: /^(listen)$/i, act: function () {
      listen();
      return Promise.resolve('Listening.');
    } },
    { pattern: /^(say|speak)\s+(.+)$/i, act: function (match) {
      return call('speak', Object.assign({ text: match[2] }, langFields())).then(function () { return match[2]; });
    } },
    { pattern: /^(stop|be quiet|quiet)$/i, act: function () {
      return call('stopSpeaking').then(function () { return 'Stopped.'; });
    } },
    { pattern: /^(new window)$/i, act: function () {
      return call('newWindow').then(function () { return 'New window.'; });
    } },
    { pattern: /^(full ?screen)$/i, act: function () {
      return call('fullscreen').then(function () { return 'Full screen.'; });
    } }
  ];

  // Runs a phrase; resolves with the answer that was shown. Commands compare without regard to
  // case, runs of spaces or closing punctuation; what follows a command word keeps its case.
  function run(phrase) {
    var said = String(phrase == null ? '' : phrase).replace(/\s+/g, ' ').replace(/[.!?]+$/, '').trim();
    if (!said) return Promise.resolve('');
    var answer = null;
    for (var i = 0; i < commands.length && !answer; i++) {
      if (commands[i].web && !web) continue;
      var match = commands[i].pattern.exec(said);
      if (match) answer = commands[i].act(match);
    }
    if (!answer) answer = Promise.resolve('Not understood: \u201c' + said + '\u201d');
    return answer.then(function (text) {
      toast(text);
      return text;
    }, function (error) {
      var text = 'Could not do that: ' + errorText(error);
      toast(text);
      return text;
    });
  }

  function command() {
    if (!root) return;
    if (parts.command.hidden) parts.input.value = '';
    openPanel(parts.command, parts.input);
    parts.input.select();
  }

  // ---- Voice ----

  function showVoice(state, words, failed) {
    clearTimeout(voiceTimer);
    parts.voice.classList.toggle('failed', !!failed);
    parts.voiceState.textContent = state;
    if (words !== undefined) showWords(parts.voiceWords, words);
    openPanel(parts.voice, null);
  }

  function lingerVoice(ms) {
    clearTimeout(voiceTimer);
    voiceTimer = setTimeout(function () { closePanel(parts.voice); }, ms);
  }

  function listen() {
    if (!root) return;
    voiceCancelled = false;
    listening = true;
    showWords(parts.voiceAnswer, '');
    parts.voiceStop.hidden = false;
    showVoice('Starting the microphone\u2026', '');
    call('listen', langFields()).catch(function (error) {
      listening = false;
      showVoice("Can't listen", errorText(error), true);
      parts.voiceStop.hidden = true;
    });
  }

  function voice(event) {
    if (!root || !event || typeof event !== 'object') return;
    var text = typeof event.text === 'string' ? event.text : '';
    switch (event.state) {
      case 'listening':
        voiceCancelled = false;
        listening = true;
        showWords(parts.voiceAnswer, '');
        parts.voiceStop.hidden = false;
        showVoice('Listening\u2026', '');
        break;
      case 'partial':
        if (voiceCancelled) return;
        showVoice('Listening\u2026', text);
        break;
      case 'final':
        listening = false;
        if (voiceCancelled) return;
        parts.voiceStop.hidden = true;
        showVoice('Heard', text);
        run(text).then(function (answer) {
          showWords(parts.voiceAnswer, answer);
          if (settings.speakBack === true && answer) {
            call('speak', Object.assign({ text: answer }, langFields())).catch(function () {});
          }
          lingerVoice(voiceLingerMs);
        });
        break;
      case 'error':
        listening = false;
        parts.voiceStop.hidden = true;
        showVoice("Can't listen", typeof event.error === 'string' ? event.error : text, true);
        break;
      case 'end':
        listening = false;
        if (voiceCancelled) return;
        parts.voiceStop.hidden = true;
        showVoice("Didn't catch that", '');
        lingerVoice(voiceLingerMs);
        break;
    }
  }

  // ---- Settings sheet ----

  function fillSheet(current) {
    ['button', 'face', 'dock', 'shortcut', 'mouse'].forEach(function (key) {
      parts.fields[key].value = current[key];
    });
    parts.fields.lang.value = typeof current.lang === 'string' ? current.lang : '';
    parts.fields.speakBack.checked = current.speakBack === true;
    parts.sheetPins = pinsIn(current);
    drawPinList();
  }

  function drawPinList() {
    parts.pinList.textContent = '';
    if (!parts.sheetPins.length) parts.pinList.append(make('li', {}, 'None yet: pin a command from the command box.'));
    parts.sheetPins.forEach(function (phrase, index) {
      var row = make('li');
      row.append(showWords(make('span'), phrase), button('Remove', { class: 'tool', 'aria-label': 'Remove ' + phrase }, function () {
        sheetEdited = true;
        parts.sheetPins.splice(index, 1);
        drawPinList();
      }));
      parts.pinList.append(row);
    });
  }

  function openSettings() {
    if (!root) return;
    parts.message.textContent = '';
    parts.message.classList.remove('failed');
    sheetEdited = false;
    fillSheet(settings);
    openPanel(parts.sheet, parts.fields.button);
    call('settings').then(function (current) {
      applySettings(current);
      if (!sheetEdited) fillSheet(settings);
    }, function (error) {
      parts.message.textContent = 'Could not read the settings: ' + errorText(error);
      parts.message.classList.add('failed');
    });
  }

  function saveSheet() {
    var patch = { speakBack: parts.fields.speakBack.checked, lang: parts.fields.lang.value.trim(),
      pins: JSON.stringify(parts.sheetPins) };
    ['button', 'face', 'dock', 'shortcut', 'mouse'].forEach(function (key) { patch[key] = parts.fields[key].value; });
    parts.message.textContent = 'Saving\u2026';
    parts.message.classList.remove('failed');
    call('settings', { set: patch }).then(function (current) {
      applySettings(current);
      closePanel(parts.sheet);
      toast('Orb settings saved.');
    }, function (error) {
      parts.message.textContent = 'Could not save: ' + errorText(error);
      parts.message.classList.add('failed');
    });
  }

  // ---- Mouse trigger ----

  function isLinkOrField(target) {
    return target && target.closest && target.closest('a[href], input, textarea, select, [contenteditable]');
  }

  document.addEventListener('mouseup', function (event) {
    if (hidden || !root || !byUser(event)) return;
    var wanted = (settings.mouse === 'middle' && event.button === 1) ||
      (settings.mouse === 'side' && (event.button === 3 || event.button === 4));
    if (!wanted || isLinkOrField(event.target)) return;
    event.preventDefault();
    command();
  }, true);

  // ---- Start ----

  window.vxOrb = {
    applySettings: applySettings,
    setHidden: function (on) {
      hidden = on === true;
      if (hidden) closePanels();
      render();
    },
    command: command,
    listen: listen,
    run: run,
    toast: toast,
    closePanels: closePanels,
    settings: function () { return Object.assign({}, settings); }
  };
  window.vxOrbVoice = voice;
  window.vxOrbOpenSettings = openSettings;

  function start() {
    build();
    render();
    call('settings').then(applySettings, function () {});
    // A command that another page of the suite handed on before opening this one; web pages are
    // never the next page of the suite.
    if (web) return;
    call('pending').then(function (text) {
      if (typeof text === 'string' && text.trim()) run(text);
    }, function () {});
  }

  if (document.body) start();
  else document.addEventListener('DOMContentLoaded', start, { once: true });
})();
