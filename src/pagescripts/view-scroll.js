// A world of its own, the top frame: scrolls the document so that its point (x, y), in CSS pixels,
// is at the view's top-left corner, as far as the document allows and without animation (no x:
// stays). Answers where the view is then and the sizes of the viewport (without scroll bars) and
// of the document, as {x, y, w, h, dw, dh}.
(parameters) => {
  const root = document.scrollingElement || document.documentElement;
  if (typeof parameters.x === 'number') {
    window.scrollTo({ left: parameters.x, top: parameters.y, behavior: 'instant' });
  }
  return {
    x: window.scrollX, y: window.scrollY, w: root.clientWidth, h: root.clientHeight,
    dw: root.scrollWidth, dh: root.scrollHeight,
  };
}
