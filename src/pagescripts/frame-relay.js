// The frame relay's private world, every frame, document start: takes the page world's messages
// and forwards each, with the facts of the frame it came from, to the one handler of this world.
(parameters) => {
  const key = '__vxFrameRelay';
  const postEvent = parameters.postEvent;
  const replyEvent = parameters.replyEvent;
  let relay = Object.prototype.hasOwnProperty.call(window, key) ? window[key] : null;
  if (!relay) {
    const handler = window.webkit.messageHandlers[parameters.handler];
    const onPost = (event) => {
      if (typeof event.detail !== 'string') return;
      let message;
      try { message = JSON.parse(event.detail); } catch (e) { return; }
      if (!message || typeof message.id !== 'number' || typeof message.name !== 'string' ||
          typeof message.body !== 'string') return;
      event.preventDefault();
      // Read here, in this world, from this frame: nothing the page wrote decides them.
      const frame = { url: String(location.href), origin: String(self.origin), top: window === window.top };
      const answer = (result) => {
        result.id = message.id;
        window.dispatchEvent(new CustomEvent(replyEvent, { detail: JSON.stringify(result) }));
      };
      handler.postMessage({ name: message.name, body: message.body, frame }).then(
        (value) => answer({ ok: true, value }),
        (error) => answer({ ok: false, error: String(error && error.message !== undefined ? error.message : error) }));
    };
    relay = Object.freeze({ onPost, kept: Object.freeze([window.webkit, handler]) });
    Object.defineProperty(window, key, { value: relay });
  }
  window.addEventListener(postEvent, relay.onPost, true);
}
