// Lines a page reports to the test's endpoint on the loopback (?report=PORT), sent in batches, one
// request at a time, so that a page can report from inside a program the test may stop or kill.
window.__vxReport = (() => {
  const endpoint = 'http://127.0.0.1:' + Number(new URLSearchParams(location.search).get('report')) + '/';
  let unsent = [];
  let sending = false;
  const flush = () => {
    if (sending || unsent.length === 0) return;
    const lines = unsent;
    unsent = [];
    sending = true;
    fetch(endpoint, { method: 'POST', mode: 'no-cors', body: lines.join('\n') })
      .catch(() => {})
      .finally(() => { sending = false; flush(); });
  };
  return (line) => { unsent.push(line); flush(); };
})();
