// Stands in for the Orb's script in a browser tab's Orb world. On the page "/orb-drive" (with
// ?pictures=PORT, a server of pictures on the loopback) it makes one call of each kind, each after
// the last one's answer, and posts every answer to the page's own server as {name, answer}.
(async () => {
  if (location.pathname !== '/orb-drive') return;
  const pictures = 'http://127.0.0.1:' + Number(new URLSearchParams(location.search).get('pictures'));
  const call = (body) => window.webkit.messageHandlers.orb.postMessage(body).then(
    (value) => ({ value }), (error) => ({ error: String(error && error.message || error) }));
  const steps = [
    ['caps', { op: 'caps' }],
    ['put', { op: 'db', act: 'put', store: 'items', key: 'kept1',
              json: JSON.stringify({ id: 'kept1', title: 'Kept by the tab' }) }],
    ['get', { op: 'db', act: 'get', store: 'items', key: 'kept1' }],
    ['tabs', { op: 'browser', act: 'tabs' }],
    ['download', { op: 'browser', act: 'download', url: location.origin + '/notes.bin' }],
    ['screenshot', { op: 'browser', act: 'screenshot', topic: 'trips' }],
    ['fetch', { op: 'fetch', url: pictures + '/dot.png' }],
    ['newDoc', { op: 'orb', act: 'newDoc', title: 'Clipped here', text: 'From the tab' }],
  ];
  for (const [name, body] of steps) {
    const answer = await call(body);
    await fetch('/report', { method: 'POST', body: JSON.stringify({ name, answer }) });
    // The browser stays in front a moment for the test's picture of it; newDoc leaves it.
    if (name === 'screenshot') await new Promise((resolve) => setTimeout(resolve, 3000));
  }
})();
