/*
 * Keeps the Orb's settings as one JSON object in the app settings, checked against a fixed table
 * where each key has a fallback and an acceptance test. Reading lays stored values over the
 * fallbacks. Saving copies only the accepted entries of a patch onto the stored object and writes
 * the whole object back. handleOrbSettings ties these together: with a patch it saves, rebuilds
 * the menu when the shortcut changed, and pushes the result to every page and browser tab; without
 * a patch it only answers the current settings.
 */
#include "services/OrbSettings.h"

#include <functional>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Graphemes.h"
#include "core/ScriptCall.h"
#include "core/Settings.h"
#include "core/ThreadCheck.h"
#include "core/Utf8.h"
#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"

namespace vx {

namespace {

// Both limits count user-perceived characters (graphemes), not bytes.
constexpr std::size_t kMaxChoiceCharacters = 39;
constexpr std::size_t kMaxPinsCharacters = 19999;

struct KeyRule {
    const char* key;
    Json fallback;
    std::function<bool(const Json& value)> accepts;
};

// Fails on a non-text value. A text of at most maxCharacters bytes needs only the UTF-8 check. A
// longer one passes only when graphemeCount gives a count within the limit; for example, 60 bytes
// made of 20 three-byte characters counts 20 and passes for 39.
bool textOfAtMost(const Json& value, std::size_t maxCharacters) {
    if (!value.is_string()) return false;
    const auto& text = value.get_ref<const std::string&>();
    // A character has at least one byte, so a short text need not be counted.
    if (text.size() <= maxCharacters) return isValidUtf8(text);
    auto count = graphemeCount(text);
    return count && *count <= maxCharacters;
}

// The list's choices are copied into a vector because an initializer_list's backing array ends
// with the call. The views stay valid because keyRules passes string literals.
std::function<bool(const Json&)> oneOf(std::initializer_list<std::string_view> accepted) {
    return [choices = std::vector<std::string_view>(accepted)](const Json& value) {
        if (!value.is_string()) return false;
        const auto& text = value.get_ref<const std::string&>();
        for (auto choice : choices) {
            if (text == choice) return true;
        }
        return false;
    };
}

// Built once, on the first call. Its keys are the only ones orbSettings ever returns and the only
// ones saveOrbSettings accepts.
const std::vector<KeyRule>& keyRules() {
    static const std::vector<KeyRule> rules{
        {"speakBack", false, [](const Json& value) { return value.is_boolean(); }},
        {kOrbLanguageKey, "",
         [](const Json& value) { return textOfAtMost(value, kMaxChoiceCharacters); }},
        {"button", "shown", oneOf({"shown", "small", "hidden"})},
        {kOrbShortcutKey, "cmd-k", oneOf({"cmd-k", "opt-space", "cmd-j", "cmd-shift-space", "f5"})},
        {"mouse", "off", oneOf({"off", "middle", "side"})},
        {"face", "clock", oneOf({"clock", "analog", "orb"})},
        {"dock", "shown", oneOf({"shown", "hidden"})},
        {"pins", "[]",
         [](const Json& value) {
             // Only the first character is checked. The rest is not parsed as JSON.
             return textOfAtMost(value, kMaxPinsCharacters) &&
                    value.get_ref<const std::string&>().starts_with('[');
         }},
    };
    return rules;
}

// A linear search. An unknown key gets nullptr, so saveOrbSettings drops its entry.
const KeyRule* ruleFor(const std::string& key) {
    for (const auto& rule : keyRules()) {
        if (key == rule.key) return &rule;
    }
    return nullptr;
}

// A stored value that is not an object reads as empty, so the next save replaces it with an
// object.
Json storedOrbSettings(const Settings& settings) {
    auto stored = settings.get(kOrbSettingsKey);
    return stored.is_object() ? stored : Json::object();
}

// Hands `current` to the Orb of every page, and of every tab of every window's browser.
void pushOrbSettings(AppContext& context, const Json& current) {
    // The script is built once and run in every page and, in the Orb's world, in every tab of that
    // page's browser.
    const auto script = scriptCall(kOrbApplySettingsFunction, {current});
    for (const auto& controller : context.controllers.snapshot()) {
        controller->runScript(script);
        for (WebView* tab : context.browser->tabWebViews(*controller)) {
            tab->evaluate(script, BrowserOpener::kOrbWorld);
        }
    }
}

}  // namespace

// Stored values replace the fallbacks without being checked again. Stored keys outside the rules
// are left out.
Json orbSettings(const Settings& settings) {
    const auto stored = storedOrbSettings(settings);
    auto current = Json::object();
    for (const auto& rule : keyRules()) {
        auto found = stored.find(rule.key);
        current[rule.key] = found != stored.end() ? *found : rule.fallback;
    }
    return current;
}

// The two retired keys go even when the patch brings nothing. A patch of
// {"button":"tiny","dock":"hidden"} stores only dock, and button keeps its old value.
void saveOrbSettings(Settings& settings, const Json& patch) {
    auto stored = storedOrbSettings(settings);
    stored.erase("wake");
    stored.erase("wakeWord");
    if (patch.is_object()) {
        for (const auto& [key, value] : patch.items()) {
            const auto* rule = ruleFor(key);
            if (rule && rule->accepts(value)) stored[key] = value;
        }
    }
    settings.set(kOrbSettingsKey, std::move(stored));
}

// A missing, non-object or empty "set" only reads the settings: nothing is saved or pushed.
Json handleOrbSettings(AppContext& context, const Json& body) {
    VX_MAIN_THREAD_ONLY(context.platform.mainQueue());
    const auto patch = body.is_object() ? body.find("set") : body.end();
    if (patch == body.end() || !patch->is_object() || patch->empty()) {
        return orbSettings(context.settings);
    }
    // The settings are read before the save so the shortcut can be compared afterwards.
    const auto before = orbSettings(context.settings);
    saveOrbSettings(context.settings, *patch);
    auto after = orbSettings(context.settings);
    // The Orb's menu item shows the key; only a new key needs a new menu.
    if (stringMember(before, kOrbShortcutKey) != stringMember(after, kOrbShortcutKey) &&
        context.rebuildMenu) {
        // rebuildMenu may be empty, so it is tested before the call.
        context.rebuildMenu();
    }
    // Pushed even when every entry of the patch was rejected.
    pushOrbSettings(context, after);
    return after;
}

// An empty "lang" gives no language, leaving the choice to the caller's default.
std::optional<std::string> orbLanguage(const Settings& settings) {
    auto language = stringMember(orbSettings(settings), kOrbLanguageKey);
    if (!language || language->empty()) return std::nullopt;
    return language;
}

// A stored shortcut that is not a text gives none, since stored values are not rechecked.
std::optional<std::string> orbShortcutSetting(const Settings& settings) {
    return stringMember(orbSettings(settings), kOrbShortcutKey);
}

}  // namespace vx
