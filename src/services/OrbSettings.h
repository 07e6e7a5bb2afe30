#pragma once

#include <optional>
#include <string>

#include "core/Json.h"

namespace vx {

struct AppContext;
class Settings;

// The Orb's user settings: one object in the settings under kOrbSettingsKey, so every window and
// every browser tab shares one set. Pages change them key by key; a value that does not pass its
// key's check is dropped and leaves the stored one as it was.
//
//   key         default   accepted on save
//   speakBack   false     true, false
//   lang        ""        any text of at most 39 characters ("": no fixed language)
//   button      "shown"   "shown", "small", "hidden"
//   shortcut    "cmd-k"   "cmd-k", "opt-space", "cmd-j", "cmd-shift-space", "f5"
//   mouse       "off"     "off", "middle", "side"
//   face        "clock"   "clock", "analog", "orb"
//   dock        "shown"   "shown", "hidden"
//   pins        "[]"      a text of at most 19999 characters beginning with "[" (the page's JSON)
//
// Characters are user-perceived ones. Other stored keys are kept but never read, except "wake"
// and "wakeWord", which are no longer used and go at every save.
inline constexpr const char* kOrbSettingsKey = "vx.orb.settings";
inline constexpr const char* kOrbShortcutKey = "shortcut";
inline constexpr const char* kOrbLanguageKey = "lang";
// The page function that takes the whole settings object after any change.
inline constexpr const char* kOrbApplySettingsFunction = "vxOrb.applySettings";

// The defaults, each replaced by the stored value of the same key, whatever its type. A stored
// value that is not an object counts as none. Read afresh on every call.
Json orbSettings(const Settings& settings);

// Checks each entry of `patch` and stores those that pass; drops "wake" and "wakeWord".
void saveOrbSettings(Settings& settings, const Json& patch);

// The act "settings": with a non-empty object "set" in `body`, saves it, rebuilds the main menu
// when the shortcut changed, and hands the settings to every page and browser tab. Answers the
// settings as they are now. Main thread only.
Json handleOrbSettings(AppContext& context, const Json& body);

// The "lang" setting when it is a non-empty text.
std::optional<std::string> orbLanguage(const Settings& settings);

// The "shortcut" setting when it is a text.
std::optional<std::string> orbShortcutSetting(const Settings& settings);

}  // namespace vx
