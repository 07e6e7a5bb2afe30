// What a test page reports back: the test reads window.__vxTestResult by evaluating script.
window.__vxTest = {
  query(name) {
    return new URLSearchParams(location.search).get(name);
  },
  done(result) {
    window.__vxTestResult = result;
  },
  fail(error) {
    window.__vxTestResult = { error: String((error && error.stack) || error) };
  },
  headers(response, names) {
    const picked = {};
    for (const name of names) picked[name] = response.headers.get(name);
    return picked;
  },
};
