// The frame relay's private world, every frame, document start: takes the page world's messages
// and forwards each, with the facts of the frame it came from, to the one handler of this world.
(parameters) => {
  const key = '__vxFrameRelay';
  const postEvent = parameters.postEvent;
  const replyEvent = parameters.replyEvent;
  let relay = Object.prototype.hasOwnProperty.call(window, key) ? window[key] : null;
  if (!relay) {
    const handler = window.webkit.messageHandlers[parameters.handler];
    const partLength = parameters.partLength;
    // Long texts cross in parts, each answered before the next goes. A long body's parts share
    // a token, unique to this frame's relay; messages posted meanwhile leave after its last part.
    const tokenPrefix = Array.from(crypto.getRandomValues(new Uint8Array(8)),
                                   (byte) => byte.toString(16).padStart(2, '0')).join('') + '-';
    let nextToken = 1;
    let leaving = null;
    const sendParts = async (name, body, frame) => {
      const parts = tokenPrefix + nextToken++;
      for (let at = 0; ;) {
        let end = Math.min(at + partLength, body.length);
        const code = body.charCodeAt(end - 1);
        if (end < body.length && code >= 0xD800 && code <= 0xDBFF) --end;  // a pair stays whole
        const part = { name, body: body.slice(at, end), frame, parts, last: end === body.length };
        if (part.last) return { answer: handler.postMessage(part) };
        await handler.postMessage(part);
        at = end;
      }
    };
    const send = (name, body, frame) => {
      if (!leaving && body.length <= partLength) return handler.postMessage({ name, body, frame });
      const sent = (leaving || Promise.resolve()).then(() => (body.length <= partLength
        ? { answer: handler.postMessage({ name, body, frame }) } : sendParts(name, body, frame)));
      const done = leaving = sent.then(() => {}, () => {});
      done.then(() => { if (leaving === done) leaving = null; });
      return sent.then((left) => left.answer);
    };
    // A text answer comes as itself, any other value as its JSON text, a long one in parts.
    const answerOf = async (value) => {
      if (typeof value === 'string') return value;
      if (typeof value.parts !== 'string') return JSON.parse(value.json);
      const parts = [];
      for (let i = 0; i < value.count; ++i) parts.push(await handler.postMessage({ pull: value.parts }));
      const text = parts.join('');
      return value.text ? text : JSON.parse(text);
    };
    const onPost = (event) => {
      if (typeof event.detail !== 'string') return;
      let message;
      try { message = JSON.parse(event.detail); } catch (e) { return; }
      if (!message || typeof message.id !== 'number' || typeof message.name !== 'string' ||
          typeof message.body !== 'string') return;
      event.preventDefault();
      // Read here, in this world, from this frame: nothing the page wrote decides them.
      const activation = navigator.userActivation;
      const frame = { url: String(location.href), origin: String(self.origin), top: window === window.top,
                      active: Boolean(activation && activation.isActive) };
      const answer = (result) => {
        result.id = message.id;
        window.dispatchEvent(new CustomEvent(replyEvent, { detail: JSON.stringify(result) }));
      };
      send(message.name, message.body, frame).then(answerOf).then(
        (value) => answer({ ok: true, value }),
        (error) => answer({ ok: false, error: String(error && error.message !== undefined ? error.message : error) }));
    };
    relay = Object.freeze({ onPost, kept: Object.freeze([window.webkit, handler]) });
    Object.defineProperty(window, key, { value: relay });
  }
  window.addEventListener(postEvent, relay.onPost, true);
}
