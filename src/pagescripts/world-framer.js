// A named world, every frame, document start: wraps the engine's handlers `names` of that world
// so that every body goes out with the facts of the frame that sent it, as
// {[bodyKey]: body, [frameKey]: {url, origin, top, active}}.
(parameters) => {
  const installed = '__vxWorldFramer';
  if (Object.prototype.hasOwnProperty.call(window, installed)) return;
  const root = window.webkit;
  const handlers = root && root.messageHandlers;
  if (!handlers) return;
  const bodyKey = parameters.bodyKey;
  const frameKey = parameters.frameKey;
  const kept = [root, handlers];
  for (const name of parameters.names) {
    const handler = handlers[name];
    if (!handler) continue;
    const post = handler.postMessage;
    kept.push(handler);
    Object.defineProperty(handler, 'postMessage', {
      value: (body) => post.call(handler, {
        [bodyKey]: body,
        [frameKey]: {
          url: String(location.href), origin: String(self.origin), top: window === window.top,
          active: Boolean(navigator.userActivation && navigator.userActivation.isActive),
        },
      }),
    });
  }
  Object.defineProperty(window, installed, { value: Object.freeze(kept) });
}
