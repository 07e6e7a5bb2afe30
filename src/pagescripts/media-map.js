// Every frame, page world, document start; acts only in the suite's own pages. Media elements
// cannot load the scheme, and large bodies over it hold up the bridge: sources of media elements
// and fetch / XMLHttpRequest of the large routes are sent to the loopback media server instead.
// That address is the engine's business only: it changes at every start and its prefix is the
// server's secret, so wherever the page reads an address or markup back (attributes, properties,
// serialised markup, answers' URLs, what a copy puts on the clipboard) it reads the suite's own.
// Parameters: { base: "http://127.0.0.1:<port>/<prefix>/" }.
(params) => {
  if (window.__vxMediaMap) return;
  window.__vxMediaMap = true;
  if (location.protocol !== 'vxoffice:' || location.host !== 'app') return;
  var base = params.base;
  var suite = 'vxoffice://app/';

  // The text with every address of the server turned back into the suite's.
  function unmapped(text) {
    if (typeof text !== 'string' || text.indexOf(base) < 0) return text;
    return text.split(base).join(suite);
  }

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
    get: function () {
      return unmapped(mediaSrc.get.call(this));
    },
    set: function (value) {
      var to = mapped(value);
      if (to) allowCanvas(this);
      mediaSrc.set.call(this, to || value);
    },
  });
  Object.defineProperty(HTMLSourceElement.prototype, 'src', {
    configurable: true,
    enumerable: sourceSrc.enumerable,
    get: function () {
      return unmapped(sourceSrc.get.call(this));
    },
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

  // Reading back: a getter or a method whose text is given unmapped.
  function readBack(proto, name) {
    var described = proto && Object.getOwnPropertyDescriptor(proto, name);
    if (!described) return;
    if (described.get) {
      Object.defineProperty(proto, name, {
        configurable: true,
        enumerable: described.enumerable,
        get: function () {
          return unmapped(described.get.call(this));
        },
        set: described.set,
      });
    } else if (typeof described.value === 'function') {
      var method = described.value;
      proto[name] = function () {
        return unmapped(method.apply(this, arguments));
      };
    }
  }
  [
    [HTMLMediaElement.prototype, 'currentSrc'],
    [Element.prototype, 'getAttribute'],
    [Element.prototype, 'getAttributeNS'],
    [Element.prototype, 'outerHTML'],
    [Element.prototype, 'innerHTML'],
    [Element.prototype, 'getHTML'],
    [window.ShadowRoot && ShadowRoot.prototype, 'innerHTML'],
    [window.ShadowRoot && ShadowRoot.prototype, 'getHTML'],
    [Attr.prototype, 'value'],
    [Node.prototype, 'nodeValue'],
    [Node.prototype, 'textContent'],
    [XMLSerializer.prototype, 'serializeToString'],
    [MutationRecord.prototype, 'oldValue'],
    [Response.prototype, 'url'],
    [XMLHttpRequest.prototype, 'responseURL'],
    [window.PerformanceEntry && PerformanceEntry.prototype, 'name'],
  ].forEach(function (entry) {
    readBack(entry[0], entry[1]);
  });

  // A copy or cut the page leaves to the engine would put the markup of a mapped element on the
  // clipboard as the engine holds it; the selection's markup is read back as the page reads it.
  function holdsMapped(range) {
    var box = document.createElement('div');
    box.appendChild(range.cloneContents());
    var nodes = box.querySelectorAll('video,audio,source');
    for (var i = 0; i < nodes.length; ++i) {
      var src = getAttribute.call(nodes[i], 'src');
      if (src && src.indexOf(base) === 0) return box;
    }
    return null;
  }
  ['copy', 'cut'].forEach(function (kind) {
    window.addEventListener(kind, function (event) {
      if (event.defaultPrevented || !event.clipboardData) return;
      var selection = document.getSelection();
      if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return;
      var box = holdsMapped(selection.getRangeAt(0));
      if (!box) return;
      event.clipboardData.setData('text/html', box.innerHTML);
      event.clipboardData.setData('text/plain', selection.toString());
      event.preventDefault();
      if (kind === 'cut') document.execCommand('delete');
    });
  });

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
