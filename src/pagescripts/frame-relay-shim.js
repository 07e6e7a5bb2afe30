// Page world, every frame, document start: gives the page
// `window.webkit.messageHandlers[name].postMessage(body)` for each of `names`, returning a Promise.
// The body goes, as JSON text, to the relay of the private world in a DOM event; the relay answers
// through another.
//
// Runs again after document.open(), which erases the window's event listeners but keeps its
// properties: the state lives on the window, and each run adds the same listener function once
// more, which the DOM takes as no new listener when it is still there. `window.webkit` and its
// `messageHandlers` stay referenced from the global object, or the engine rebuilds them after a
// garbage collection without the handlers added here.
(parameters) => {
  const key = '__vxFrameShim';
  const postEvent = parameters.postEvent;
  const replyEvent = parameters.replyEvent;
  let shim = Object.prototype.hasOwnProperty.call(window, key) ? window[key] : null;
  if (!shim) {
    const names = parameters.names;
    const timeoutMs = parameters.timeoutMs;
    const undeliveredError = parameters.undeliveredError;
    const pending = new Map();
    let nextId = 1;

    const onReply = (event) => {
      if (typeof event.detail !== 'string') return;
      let reply;
      try { reply = JSON.parse(event.detail); } catch (e) { return; }
      const waiter = reply && pending.get(reply.id);
      if (!waiter) return;
      pending.delete(reply.id);
      if (reply.ok) waiter.resolve(reply.value);
      else waiter.reject(new Error(String(reply.error)));
    };

    const send = (name, body) => new Promise((resolve, reject) => {
      let text;
      try { text = JSON.stringify(body); } catch (error) { reject(error); return; }
      if (text === undefined) text = 'null';
      const id = nextId++;
      const detail = JSON.stringify({ id, name, body: text });
      // The relay takes a message by cancelling its event, so delivery is known at once.
      const deliver = () => !window.dispatchEvent(new CustomEvent(postEvent, { detail, cancelable: true }));
      pending.set(id, { resolve, reject });
      if (deliver()) return;
      const deadline = Date.now() + timeoutMs;
      const retry = () => {
        if (!pending.has(id) || deliver()) return;
        if (Date.now() < deadline) { setTimeout(retry, 50); return; }
        pending.delete(id);
        reject(new Error(undeliveredError));
      };
      setTimeout(retry, 50);
    });

    let root = window.webkit;
    if (!root || (typeof root !== 'object' && typeof root !== 'function')) {
      root = {};
      Object.defineProperty(window, 'webkit', { value: root, configurable: true, writable: true });
    }
    let handlers = root.messageHandlers;
    if (!handlers || (typeof handlers !== 'object' && typeof handlers !== 'function')) {
      handlers = {};
      Object.defineProperty(root, 'messageHandlers', { value: handlers, configurable: true, writable: true });
    }
    for (const name of names) {
      const handler = Object.freeze({ postMessage: (body) => send(name, body) });
      Object.defineProperty(handlers, name, { value: handler, configurable: true, enumerable: true });
    }
    shim = Object.freeze({ onReply, kept: Object.freeze([root, handlers]) });
    Object.defineProperty(window, key, { value: shim });
  }
  window.addEventListener(replyEvent, shim.onReply, true);
}
