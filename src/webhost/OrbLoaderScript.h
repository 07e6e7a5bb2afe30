#pragma once

#include <string_view>

namespace vx {

// Injected at document end into the top frame only: adds the Orb script to the suite's own
// pages, once per page.
inline constexpr std::string_view kOrbLoaderScript = R"JS(
(function () {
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
})();
)JS";

}  // namespace vx
