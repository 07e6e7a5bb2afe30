// Runs page-bridge calls and scheme fetches in order and reports one result per step:
//   {call: body}                  -> {value} or {error}
//   {frameCall: {frame, body}}    -> the same, posted by the frame that matches the selector
//   {calls: [body, ...]}          -> the bodies posted at once, then their results in order
//   {fetch: path}                 -> {status, type, b64} (the body as base64), or {fetchError}
//   {fetch: path, range: text}    -> the same for that Range header, with {range} answered
(() => {
  const post = async (target, body) => {
    try {
      return { value: await target.webkit.messageHandlers.vx.postMessage(body) };
    } catch (error) {
      return { error: error instanceof Error ? error.message : 'not an Error: ' + String(error) };
    }
  };

  const toBase64 = (bytes) => {
    let text = '';
    for (let at = 0; at < bytes.length; at += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
    }
    return btoa(text);
  };

  const fetchBytes = async (path, range) => {
    try {
      const headers = range ? { Range: range } : {};
      const response = await fetch(path, { cache: 'no-store', headers });
      const bytes = new Uint8Array(await response.arrayBuffer());
      const result = { status: response.status, type: response.headers.get('Content-Type'), b64: toBase64(bytes) };
      if (range) result.range = response.headers.get('Content-Range');
      return result;
    } catch (error) {
      return { fetchError: String(error) };
    }
  };

  const run = (step) => {
    if ('call' in step) return post(window, step.call);
    if ('calls' in step) return Promise.all(step.calls.map((body) => post(window, body)));
    if ('frameCall' in step) {
      const frame = document.querySelector(step.frameCall.frame);
      return post(frame.contentWindow, step.frameCall.body);
    }
    if ('fetch' in step) return fetchBytes(step.fetch, step.range);
    return Promise.resolve({ stepError: 'unknown step' });
  };

  window.__vxRunSteps = async (steps) => {
    try {
      const results = [];
      for (const step of steps) results.push(await run(step));
      __vxTest.done(results);
    } catch (error) {
      __vxTest.fail(error);
    }
  };
})();
