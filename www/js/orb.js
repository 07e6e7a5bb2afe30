// The Orb: the assistant that native code talks to through window.vxOrb. Every entry is here
// so native calls always find a function; they do nothing yet.
(function () {
  'use strict';
  if (window.vxOrb) return;

  function nothing() {}

  window.vxOrb = {
    applySettings: nothing,  // (settings)
    setHidden: nothing,      // (hidden)
    command: nothing,        // ()
    listen: nothing,         // ()
    run: nothing,            // (phrase)
    toast: nothing,          // (text)
    closePanels: nothing     // ()
  };
})();
