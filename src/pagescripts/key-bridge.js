// Every frame, document start. Menu editing commands reach the page through window.vxKey, and
// reach it once only: a real Ctrl/Meta key press the page has just seen is not applied a second
// time when the menu command for the same key follows.
() => {
  window.__vxReal = null;

  // Bubbling phase: runs after the page's own handlers.
  window.addEventListener('keydown', function (event) {
    if (!event.isTrusted || !(event.metaKey || event.ctrlKey)) return;
    window.__vxReal = {
      key: String(event.key).toLowerCase(),
      shift: !!event.shiftKey,
      time: Date.now()
    };
  }, false);

  var editingCommands = { b: 'bold', i: 'italic', u: 'underline', a: 'selectAll' };

  window.vxKey = function (key, shift) {
    key = String(key);
    shift = !!shift;

    // A block in an inline frame handles its own keys.
    var focused = document.activeElement;
    if (focused && focused.tagName === 'IFRAME') {
      try {
        var inner = focused.contentWindow;
        if (inner && typeof inner.vxKey === 'function') {
          inner.vxKey(key, shift);
          return;
        }
      } catch (unreachable) {}
    }

    var real = window.__vxReal;
    if (real && real.key === key && real.shift === shift && Date.now() - real.time < 500) return;

    if (typeof window.vxBeforeKey === 'function') {
      try { window.vxBeforeKey(key, shift); } catch (ignored) {}
    }

    var target = document.activeElement || document.body || document.documentElement;
    var upper = key.toUpperCase();
    var synthetic = new KeyboardEvent('keydown', {
      key: shift ? upper : key,
      code: 'Key' + upper,
      metaKey: true,
      shiftKey: shift,
      bubbles: true,
      cancelable: true,
      composed: true
    });
    if (target) target.dispatchEvent(synthetic);
    if (synthetic.defaultPrevented) return;

    var command = key === 'z' ? (shift ? 'redo' : 'undo') : editingCommands[key];
    if (command) {
      try { document.execCommand(command); } catch (ignored) {}
    }
  };
}
