// Top frame only, document end: adds the Orb script to the suite's own pages, once per page.
() => {
  if (window !== window.top || location.protocol !== 'vxoffice:') return;
  if (window.__vxOrbLoader) return;
  window.__vxOrbLoader = true;

  function addOrb() {
    var script = document.createElement('script');
    script.src = '/js/orb.js';
    (document.head || document.documentElement).appendChild(script);
  }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', addOrb, { once: true });
  } else {
    addOrb();
  }
}
