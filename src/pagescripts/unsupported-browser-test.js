// Evaluated in a streaming site's page: whether it refuses to play in this browser.
() => {
  var text = document.body ? String(document.body.innerText || '') : '';
  text = text.slice(0, 4000);
  var patterns = [
    /UI3001|UI3012|M7121|M7111/i,
    /browser (is not|isn't) supported/i,
    /not supported (on|in|by) (this|your) browser/i,
    /doesn't support (this|your) browser/i,
    /switch to a supported browser/i,
    /unsupported browser/i
  ];
  return patterns.some(function (pattern) {
    return pattern.test(text);
  });
}
