// Main frame, script world "vx-drop", document start. Takes a drop of suite files ("vx-files:"
// and export keys) before the site sees it and tells the host through "vxDrop"; the host later
// hands the files back through __vxPutFiles as a drop, a file field's choice or a paste. Only a
// drop the user made counts: a script-made one could otherwise pull suite files into any site.
() => {
  if (window.__vxDrop) return;
  window.__vxDrop = true;
  var prefix = 'vx-files:';

  function hasType(transfer, type) {
    return !!transfer && Array.prototype.indexOf.call(transfer.types || [], type) >= 0;
  }

  window.addEventListener('dragover', function (event) {
    var transfer = event.dataTransfer;
    if (!event.isTrusted || !hasType(transfer, 'text/plain') || hasType(transfer, 'Files')) return;
    event.preventDefault();
    transfer.dropEffect = 'copy';
  }, true);

  window.addEventListener('drop', function (event) {
    if (!event.isTrusted || !event.dataTransfer) return;
    var text = event.dataTransfer.getData('text/plain') || '';
    if (text.indexOf(prefix) !== 0) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    var keys = text.slice(prefix.length).split(',').filter(function (key) {
      return key.length > 0;
    });
    if (keys.length === 0) return;
    try {
      window.webkit.messageHandlers.vxDrop.postMessage({
        keys: keys,
        x: event.clientX,
        y: event.clientY
      });
    } catch (e) {}
  }, true);

  // Standard base64 to bytes; invalid base64 throws. The engine's own decoder is about twice as
  // fast as atob and a copy loop, which stays for engines without it.
  var fromBase64 = typeof Uint8Array.fromBase64 === 'function' ? Uint8Array.fromBase64 : null;

  function bytesOf(text) {
    if (fromBase64) return fromBase64.call(Uint8Array, text);
    var bytes = atob(text);
    var data = new Uint8Array(bytes.length);
    for (var i = 0; i < bytes.length; i++) data[i] = bytes.charCodeAt(i);
    return data;
  }

  function fileOf(record) {
    var data = bytesOf(String(record.b64 || ''));
    return new File([data], String(record.name), {
      type: record.mime ? String(record.mime) : 'application/octet-stream'
    });
  }

  window.__vxPutFiles = function (files, x, y) {
    var transfer = new DataTransfer();
    // Invalid base64 throws here: nothing is delivered.
    files.forEach(function (record) {
      transfer.items.add(fileOf(record));
    });
    var target = document.elementFromPoint(x, y) || document.activeElement || document.body;

    var taken = false;
    try {
      ['dragenter', 'dragover', 'drop'].forEach(function (name) {
        var event = new DragEvent(name, {
          bubbles: true,
          cancelable: true,
          composed: true,
          clientX: x,
          clientY: y,
          dataTransfer: transfer
        });
        var cancelled = !target.dispatchEvent(event);
        if (name === 'drop') taken = cancelled;
      });
    } catch (e) {
      taken = false;
    }
    if (taken) return;

    var fields = document.querySelectorAll('input[type=file]');
    for (var i = 0; i < fields.length; i++) {
      if (fields[i].disabled) continue;
      fields[i].files = transfer.files;
      fields[i].dispatchEvent(new Event('input', { bubbles: true }));
      fields[i].dispatchEvent(new Event('change', { bubbles: true }));
      return;
    }

    try {
      var paste = new ClipboardEvent('paste', {
        bubbles: true,
        cancelable: true,
        clipboardData: transfer
      });
      (document.activeElement || target).dispatchEvent(paste);
    } catch (e) {}
  };
}
