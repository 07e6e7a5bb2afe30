// Evaluated in a chat site's page: whether it lost its device link and asks to relink.
() => {
  var text = document.body ? String(document.body.innerText || '') : '';
  text = text.slice(0, 3000).toLowerCase();
  return text.indexOf('database error') >= 0 || text.indexOf('relink your device') >= 0;
}
