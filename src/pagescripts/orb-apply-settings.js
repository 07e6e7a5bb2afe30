// Top frame, after any change of the Orb's settings: hands the whole `settings` object to the
// page's Orb, in the page's world or in a tab's Orb world. A page without an Orb does nothing.
(parameters) => {
  window.vxOrb && window.vxOrb.applySettings(parameters.settings);
}
