// Every frame, page world, document start. A working Fullscreen interface inside an embedded web
// view: the element is stretched over the view by a style sheet, the page sees the standard and
// prefixed properties and events, and the top frame tells the host through "vxFullscreen". A
// child frame tells its parent, which marks its iframe in turn, so only the top frame posts.
() => {
  if (window.__vxFS) return;
  window.__vxFS = true;
  var isTop = window === window.top;
  var current = null;
  var style = null;

  var css =
    '[data-vx-fs]{position:fixed!important;inset:0!important;left:0!important;top:0!important;' +
    'width:100vw!important;height:100vh!important;max-width:none!important;' +
    'max-height:none!important;min-width:0!important;min-height:0!important;margin:0!important;' +
    'padding:0!important;transform:none!important;z-index:2147483646!important;' +
    'background:#000!important;border:0!important;border-radius:0!important}' +
    '[data-vx-fs-up]{transform:none!important;filter:none!important;' +
    'backdrop-filter:none!important;perspective:none!important;contain:none!important;' +
    'will-change:auto!important;clip-path:none!important;mask:none!important;' +
    'z-index:2147483646!important;overflow:visible!important}' +
    'video[data-vx-fs]{object-fit:contain!important}' +
    'html.vx-fs,html.vx-fs body{overflow:hidden!important}';

  function post(on) {
    try {
      if (isTop) {
        window.webkit.messageHandlers.vxFullscreen.postMessage({ on: on });
      } else {
        window.parent.postMessage({ __vxfs: 1, on: on }, '*');
      }
    } catch (e) {}
  }

  function fire(el) {
    var target = el && el.isConnected ? el : document;
    ['fullscreenchange', 'webkitfullscreenchange'].forEach(function (name) {
      try {
        target.dispatchEvent(new Event(name, { bubbles: true, composed: true }));
      } catch (e) {}
    });
    setTimeout(function () {
      try {
        window.dispatchEvent(new Event('resize'));
      } catch (e) {}
    }, 30);
  }

  function unmarkAll() {
    document.querySelectorAll('[data-vx-fs-up]').forEach(function (node) {
      node.removeAttribute('data-vx-fs-up');
    });
  }

  function enter(el) {
    var root = document.documentElement;
    el = el || root;
    if (el === current) return Promise.resolve();
    if (current) {
      current.removeAttribute('data-vx-fs');
      unmarkAll();
    }
    current = el;
    if (!style) {
      style = document.createElement('style');
      style.textContent = css;
    }
    (document.head || root).appendChild(style);
    if (el !== root) {
      el.setAttribute('data-vx-fs', '');
      for (var up = el.parentElement; up && up !== root; up = up.parentElement) {
        up.setAttribute('data-vx-fs-up', '');
      }
    }
    root.classList.add('vx-fs');
    post(true);
    fire(el);
    return Promise.resolve();
  }

  function leave() {
    if (!current) return Promise.resolve();
    var el = current;
    current = null;
    el.removeAttribute('data-vx-fs');
    unmarkAll();
    document.documentElement.classList.remove('vx-fs');
    post(false);
    fire(el);
    return Promise.resolve();
  }

  function getter(proto, name, get) {
    try {
      Object.defineProperty(proto, name, { configurable: true, get: get });
    } catch (e) {}
  }

  function method(proto, name, fn) {
    try {
      Object.defineProperty(proto, name, { configurable: true, writable: true, value: fn });
    } catch (e) {}
  }

  var docProto = Document.prototype;
  var elProto = Element.prototype;
  var videoProto = HTMLVideoElement.prototype;
  ['fullscreenElement', 'webkitFullscreenElement', 'webkitCurrentFullScreenElement'].forEach(
    function (name) {
      getter(docProto, name, function () {
        return current;
      });
    });
  ['fullscreenEnabled', 'webkitFullscreenEnabled'].forEach(function (name) {
    getter(docProto, name, function () {
      return true;
    });
  });
  ['fullscreen', 'webkitIsFullScreen'].forEach(function (name) {
    getter(docProto, name, function () {
      return current !== null;
    });
  });
  method(elProto, 'requestFullscreen', function () {
    return enter(this);
  });
  ['webkitRequestFullscreen', 'webkitRequestFullScreen'].forEach(function (name) {
    method(elProto, name, function () {
      enter(this);
    });
  });
  method(docProto, 'exitFullscreen', function () {
    return leave();
  });
  ['webkitExitFullscreen', 'webkitCancelFullScreen'].forEach(function (name) {
    method(docProto, name, function () {
      leave();
    });
  });
  ['webkitEnterFullscreen', 'webkitEnterFullScreen'].forEach(function (name) {
    method(videoProto, name, function () {
      enter(this);
    });
  });
  ['webkitExitFullscreen', 'webkitExitFullScreen'].forEach(function (name) {
    method(videoProto, name, function () {
      leave();
    });
  });
  getter(videoProto, 'webkitSupportsFullscreen', function () {
    return true;
  });
  getter(videoProto, 'webkitDisplayingFullscreen', function () {
    return current === this;
  });

  window.addEventListener('keydown', function (event) {
    if (event.key === 'Escape' && current) {
      event.stopPropagation();
      leave();
    }
  }, true);

  function iframeOf(source) {
    var frames = document.querySelectorAll('iframe');
    for (var i = 0; i < frames.length; i++) {
      if (frames[i].contentWindow === source) return frames[i];
    }
    return null;
  }

  window.addEventListener('message', function (event) {
    var data = event.data;
    if (!data || data.__vxfs !== 1) return;
    var frame = iframeOf(event.source);
    if (!frame) return;
    if (data.on === true) {
      enter(frame);
    } else if (frame === current) {
      leave();
    }
  });

  window.__vxExitFullscreen = function () {
    leave();
    document.querySelectorAll('iframe').forEach(function (frame) {
      try {
        frame.contentWindow.postMessage({ __vxfsExit: 1 }, '*');
      } catch (e) {}
    });
  };

  window.addEventListener('message', function (event) {
    if (event.data && event.data.__vxfsExit === 1) window.__vxExitFullscreen();
  });
}
