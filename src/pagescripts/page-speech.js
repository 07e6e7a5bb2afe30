// Top frame, page world, document start. A SpeechRecognition for pages whose engine has none: each
// recognition posts start, stop and abort to "vxSpeech", and the native side answers through
// __vxSpeech(id, event) with the Orb's voice events (listening, partial, final, end, error).
() => {
  if (window.SpeechRecognition || window.webkitSpeechRecognition || window.__vxSpeechShim) return;
  window.__vxSpeechShim = true;
  var handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers || !handlers.vxSpeech) return;

  var counter = 0;
  var running = {};

  function post(message) {
    try {
      handlers.vxSpeech.postMessage(message);
    } catch (e) {}
  }

  function fire(target, type, extra) {
    var event = new Event(type);
    if (extra) {
      for (var key in extra) {
        try {
          Object.defineProperty(event, key, { value: extra[key], enumerable: true });
        } catch (e) {}
      }
    }
    var handler = target['on' + type];
    if (typeof handler === 'function') {
      try {
        handler.call(target, event);
      } catch (error) {
        // The dispatch goes on; the page still sees its own error.
        setTimeout(function () {
          throw error;
        });
      }
    }
    target.dispatchEvent(event);
  }

  function alternative(text) {
    return { transcript: text, confidence: 0.9 };
  }
  function result(text, isFinal) {
    var one = { 0: alternative(text), length: 1, isFinal: isFinal };
    one.item = function (i) {
      return this[i] === undefined ? null : this[i];
    };
    return one;
  }
  function resultList(items) {
    var list = { length: items.length };
    for (var i = 0; i < items.length; i++) list[i] = items[i];
    list.item = function (i) {
      return this[i] === undefined ? null : this[i];
    };
    return list;
  }

  function isRefusal(message) {
    var text = String(message || '').toLowerCase();
    return text.indexOf('microphone') >= 0 || text.indexOf('speech recognition is off') >= 0;
  }

  class SpeechRecognition extends EventTarget {
    constructor() {
      super();
      this.lang = '';
      this.continuous = false;
      this.interimResults = false;
      this.maxAlternatives = 1;
      this.grammars = null;
      var names = [
        'start', 'end', 'result', 'error', 'audiostart', 'audioend', 'speechstart', 'speechend',
        'soundstart', 'soundend', 'nomatch',
      ];
      for (var i = 0; i < names.length; i++) this['on' + names[i]] = null;
      Object.defineProperty(this, '_vx', {
        value: {
          running: false,
          stopped: false,
          aborted: false,
          continuation: false,
          listened: false,
          heard: false,
          finals: [],
          id: 0,
        },
      });
    }

    start() {
      var state = this._vx;
      if (state.running) {
        throw new DOMException('Speech recognition is already started', 'InvalidStateError');
      }
      var activation = navigator.userActivation;
      if (activation && !activation.isActive && !state.continuation) {
        var self = this;
        setTimeout(function () {
          fire(self, 'error', { error: 'not-allowed', message: 'Start it from a click' });
          fire(self, 'end');
        });
        return;
      }
      state.running = true;
      state.stopped = false;
      state.listened = false;
      if (!state.continuation) state.finals = [];
      counter += 1;
      state.id = counter;
      running[state.id] = this;
      var lang = this.lang || (document.documentElement && document.documentElement.lang) || '';
      post({ act: 'start', id: state.id, lang: lang });
    }

    stop() {
      var state = this._vx;
      if (!state.running) return;
      state.stopped = true;
      post({ act: 'stop', id: state.id });
    }

    abort() {
      var state = this._vx;
      if (!state.running) return;
      state.stopped = true;
      state.aborted = true;
      post({ act: 'abort', id: state.id });
    }

    _vxEvent(event) {
      var state = this._vx;
      var kind = event && event.state;
      if (kind === 'listening') {
        state.listened = true;
        if (!state.continuation) {
          fire(this, 'start');
          fire(this, 'audiostart');
        }
        return;
      }
      if (kind === 'partial') {
        if (!state.heard) {
          state.heard = true;
          fire(this, 'soundstart');
          fire(this, 'speechstart');
        }
        if (this.interimResults && !state.aborted) this._vxResult(String(event.text || ''), false);
        return;
      }
      if (kind === 'final' && !state.aborted) {
        var text = String(event.text || '');
        this._vxResult(text, true);
        state.finals.push(text);
      }
      if (kind === 'error') {
        var message = String(event.error || event.text || '');
        fire(this, 'error', {
          error: isRefusal(message) ? 'not-allowed' : 'audio-capture',
          message: message,
        });
      }
      if (kind !== 'final' && kind !== 'end' && kind !== 'error') return;
      delete running[state.id];
      state.running = false;
      state.heard = false;
      // An end that came without listening is a start the native side refused (no activation
      // left, or another tab listens now): starting again would only be refused again.
      var refused = kind === 'end' && !state.listened;
      if (this.continuous && !state.stopped && kind !== 'error' && !refused) {
        state.continuation = true;
        try {
          this.start();
          return;
        } catch (e) {}
      }
      state.continuation = false;
      state.aborted = false;
      fire(this, 'audioend');
      fire(this, 'end');
    }

    _vxResult(text, isFinal) {
      var items = [];
      if (this.continuous) {
        var finals = this._vx.finals;
        for (var i = 0; i < finals.length; i++) items.push(result(finals[i], true));
      }
      items.push(result(text, isFinal));
      fire(this, 'result', { resultIndex: items.length - 1, results: resultList(items) });
    }
  }

  class SpeechGrammarList {
    get length() {
      return 0;
    }
    addFromString() {}
    addFromURI() {}
    item() {
      return null;
    }
  }

  Object.defineProperty(window, '__vxSpeech', {
    value: function (id, event) {
      var recognition = running[id];
      if (recognition) recognition._vxEvent(event);
    },
  });
  window.SpeechRecognition = SpeechRecognition;
  window.webkitSpeechRecognition = SpeechRecognition;
  window.SpeechGrammarList = SpeechGrammarList;
  window.webkitSpeechGrammarList = SpeechGrammarList;
}
