// Carries out a test's orders for a page laid over an app's start page. The test writes the kv
// record `orderKey` ({id, ...}); each new id is run once by `run(order)`, and what it gives is
// written under `doneKey` with the id, or its error under `errorKey`.
window.vxPut = (key, value) =>
  window.webkit.messageHandlers.vx.postMessage(
    { op: 'db', act: 'put', store: 'kv', key, json: JSON.stringify(value) });

window.followOrders = ({ orderKey, doneKey, errorKey, run }) => {
  const vx = window.webkit.messageHandlers.vx;
  let lastOrder = null;
  const follow = async () => {
    try {
      const text = await vx.postMessage({ op: 'db', act: 'get', store: 'kv', key: orderKey });
      const order = text ? JSON.parse(text) : null;
      if (order && order.id !== lastOrder) {
        lastOrder = order.id;
        const answer = await run(order);
        await window.vxPut(doneKey, Object.assign({ id: order.id }, answer));
      }
    } catch (error) {
      await window.vxPut(errorKey, String(error));
    }
    setTimeout(follow, 150);
  };
  follow();
};
