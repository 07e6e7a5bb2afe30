// Every frame, page world, document start; acts only in the suite's own pages. Media elements
// cannot load the scheme, and large bodies over it hold up the bridge: sources of media elements
// and fetch / XMLHttpRequest of the large routes are sent to the loopback media server instead.
// Parameters: { base: "http://127.0.0.1:<port>/<prefix>/" }.
(params) => {
  if (window.__vxMediaMap) return;
  window.__vxMediaMap = true;
  if (location.protocol !== 'vxoffice:' || location.host !== 'app') return;
  var base = params.base;

  // The server's address for a URL of a large route, or null for any other URL.
  function mapped(value) {
    if (value === null || value === undefined) return null;
    var url;
    try {
      url = new URL(String(value), document.baseURI);
    } catch (e) {
      return null;
    }
    if (url.protocol !== 'vxoffice:' || url.host !== 'app') return null;
    var path = url.pathname;
    var large =
      path === '/__vx/src' ||
      /^\/__vx\/(video|download)\/[^/]+$/.test(path);
    return large ? base + path.slice(1) + url.search : null;
  }

  var mediaSrc = Object.getOwnPropertyDescriptor(HTMLMediaElement.prototype, 'src');
  var sourceSrc = Object.getOwnPropertyDescriptor(HTMLSourceElement.prototype, 'src');
  var setAttribute = Element.prototype.setAttribute;
  var getAttribute = Element.prototype.getAttribute;
  var hasAttribute = Element.prototype.hasAttribute;

  function isMedia(node) {
    return node instanceof HTMLMediaElement;
  }

  // A frame may be drawn to a canvas only when the answer allows the suite's origin and the
  // element asked for it; an element the page set up otherwise is left as it is.
  function allowCanvas(media) {
    if (media && !hasAttribute.call(media, 'crossorigin')) {
      setAttribute.call(media, 'crossorigin', 'anonymous');
    }
  }

  // Maps the src attribute of a media or source element; true when it changed.
  function mapElement(node) {
    if (!isMedia(node) && !(node instanceof HTMLSourceElement)) return false;
    var src = getAttribute.call(node, 'src');
    var media = isMedia(node) ? node : node.parentElement;
    var to = mapped(src);
    if (to) {
      allowCanvas(media);
      setAttribute.call(node, 'src', to);
      return true;
    }
    // A source mapped before it was put into its element: that element selects again once it
    // may draw into a canvas.
    if (src && src.indexOf(base) === 0 && isMedia(media) && !hasAttribute.call(media, 'crossorigin')) {
      allowCanvas(media);
      try {
        media.load();
      } catch (e) {}
    }
    return false;
  }

  // A changed source is read only when its element selects again.
  function reselect(source) {
    var media = source.parentElement;
    if (isMedia(media) && !getAttribute.call(media, 'src')) {
      try {
        media.load();
      } catch (e) {}
    }
  }

  function mapTree(root) {
    if (!root || root.nodeType !== 1) return;
    var nodes = [root];
    if (root.querySelectorAll) {
      nodes = nodes.concat(Array.prototype.slice.call(root.querySelectorAll('video,audio,source')));
    }
    nodes.forEach(function (node) {
      if (mapElement(node) && node instanceof HTMLSourceElement) reselect(node);
    });
  }

  Object.defineProperty(HTMLMediaElement.prototype, 'src', {
    configurable: true,
    enumerable: mediaSrc.enumerable,
    get: mediaSrc.get,
    set: function (value) {
      var to = mapped(value);
      if (to) allowCanvas(this);
      mediaSrc.set.call(this, to || value);
    },
  });
  Object.defineProperty(HTMLSourceElement.prototype, 'src', {
    configurable: true,
    enumerable: sourceSrc.enumerable,
    get: sourceSrc.get,
    set: function (value) {
      var to = mapped(value);
      if (to) allowCanvas(this.parentElement);
      sourceSrc.set.call(this, to || value);
    },
  });
  Element.prototype.setAttribute = function (name, value) {
    if (
      String(name).toLowerCase() === 'src' &&
      (isMedia(this) || this instanceof HTMLSourceElement)
    ) {
      var to = mapped(value);
      if (to) {
        allowCanvas(isMedia(this) ? this : this.parentElement);
        return setAttribute.call(this, name, to);
      }
    }
    return setAttribute.call(this, name, value);
  };

  var NativeAudio = window.Audio;
  if (NativeAudio) {
    var Audio = function (src) {
      var audio = new NativeAudio();
      if (src !== undefined) audio.src = src;
      return audio;
    };
    Audio.prototype = NativeAudio.prototype;
    window.Audio = Audio;
  }

  var nativeFetch = window.fetch;
  window.fetch = function (input, init) {
    try {
      if (input instanceof Request) {
        var request = mapped(input.url);
        if (request) input = new Request(request, input);
      } else {
        var to = mapped(input);
        if (to) input = to;
      }
    } catch (e) {}
    return nativeFetch.call(this, input, init);
  };

  var open = XMLHttpRequest.prototype.open;
  XMLHttpRequest.prototype.open = function (method, url) {
    var to = mapped(url);
    var args = Array.prototype.slice.call(arguments);
    if (to) args[1] = to;
    return open.apply(this, args);
  };

  // Markup and innerHTML set attributes without the hooks above.
  new MutationObserver(function (records) {
    records.forEach(function (record) {
      if (record.type === 'attributes') {
        if (mapElement(record.target) && record.target instanceof HTMLSourceElement) {
          reselect(record.target);
        }
      } else {
        record.addedNodes.forEach(mapTree);
      }
    });
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['src'] });
}
