// The Orb of a browser tab in the real program, with the shipped Orb script: what the user types,
// pins, saves in its settings, says, finds and saves reaches the program, and a web page that
// tries to read the Orb or drive it gets nowhere. The sites are pages of a loopback server that
// report what their own scripts see; keys are typed on the real keyboard.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "LoopbackReports.h"
#include "PlatformFixture.h"
#include "PrivateSoundServer.h"
#include "ProgramSandbox.h"
#include "ProgramWindows.h"
#include "SoundRecorder.h"
#include "SpeechWav.h"
#include "core/Files.h"
#include "core/Json.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double kTimeoutSeconds = 60;
// Long enough for a listening's start, the phrase, its finish and the answer spoken back.
constexpr double kListeningTimeoutSeconds = 90;
constexpr int kLoudLevel = 1000;

// The start of a site page of the test: its title, and `report`, which posts what the page saw
// to its server, even as the page goes.
std::string pageStart(const std::string& title) {
    return "<!doctype html><meta charset=utf-8><title>" + title +
           "</title><script>const report = (fields) => navigator.sendBeacon('/report', "
           "JSON.stringify(Object.assign({page: location.pathname}, fields)));</script>";
}

// A tall page with words far down, which reports its loading and where those words are once it
// has scrolled.
std::string tallPage(const std::string& path) {
    return pageStart("Tall page " + path) +
           "<body style=\"font:20px sans-serif;background:#eef3ff;margin:0;padding:0 "
           "24px\"><h1>A tall page</h1><div style=\"height:3000px\"></div><p id=far>Here is "
           "the needle in the hay.</p><div style=\"height:800px\"></div><script>"
           "addEventListener('load', () => report({loaded: true}));"
           "let settled = 0;"
           "addEventListener('scroll', () => { clearTimeout(settled); settled = setTimeout(() => {"
           "const box = document.getElementById('far').getBoundingClientRect();"
           "report({scrolled: scrollY, top: box.top, bottom: box.bottom, height: innerHeight});"
           "}, 300); });"
           "</script></body>";
}

// A page that wants what the user tells the Orb. Its listeners come as early as a page's can,
// and it reports every key and input event it hears while the Orb has the keyboard. It tries to
// read the Orb, click its button and pins, submit its form, open it by a made-up middle click,
// and post to the program's handlers itself; once the user has run a command in the Orb, it looks
// for the words of that command in the page's find and selection.
std::string hostilePage(const std::string& path) {
    return pageStart("Hostile " + path) +
           "<script>"
           "const orb = () => document.getElementById('vx-orb');"
           "const heard = (event) => { if (event.isTrusted && orb() && event.target === orb()) "
           "report({heard: event.type, key: event.key || null, data: event.data || null}); };"
           "for (const type of ['keydown', 'keypress', 'keyup', 'beforeinput', 'input', "
           "'textInput', 'compositionend', 'paste']) {"
           "  window.addEventListener(type, heard, true); document.addEventListener(type, heard, "
           "true); }"
           "</script><body style=\"font:20px sans-serif;background:#fff0f0;margin:0;padding:24px\">"
           "<h1>A page that wants the Orb</h1><script>"
           "const site = location.origin;"
           "const tryAll = async () => {"
           "  const host = orb();"
           "  const seen = {host: Boolean(host), root: host && host.shadowRoot ? 'open' : 'none'};"
           "  const root = host && host.shadowRoot;"
           "  if (root) {"
           "    for (const pin of root.querySelectorAll('.dock button')) pin.click();"
           "    const field = root.querySelector('.command input');"
           "    field.value = 'open ' + site + '/by-form';"
           "    root.querySelector('.command form').requestSubmit();"
           "    seen.typed = field.value;"
           "  }"
           "  if (host) {"
           "    host.click();"
           "    host.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true, "
           "composed: true}));"
           "    host.dispatchEvent(new Event('submit', {bubbles: true, composed: true}));"
           "  }"
           "  const corner = document.elementFromPoint(innerWidth - 110, innerHeight - 48);"
           "  seen.corner = corner === host ? 'the Orb' : String(corner && corner.tagName);"
           "  if (corner) corner.click();"
           "  document.body.dispatchEvent(new MouseEvent('mouseup', {button: 1, bubbles: true, "
           "composed: true}));"
           "  seen.openedByPage = Boolean(host) && document.activeElement === host;"
           "  const handlers = window.webkit && window.webkit.messageHandlers;"
           "  for (const name of ['orb', 'vx']) {"
           "    try {"
           "      await handlers[name].postMessage({op: 'orb', act: 'browser', url: site + "
           "'/by-post'});"
           "      seen[name] = 'answered';"
           "    } catch (error) { seen[name] = String(error && error.message || error); }"
           "  }"
           "  report({tried: seen});"
           "};"
           "const look = () => ({found: window.find('zebra', false, false, true), "
           "selection: String(getSelection()), text: document.body.innerText});"
           "let orbHadKeys = false;"
           "setInterval(() => {"
           "  const host = orb();"
           "  if (host && document.activeElement === host) {"
           "    orbHadKeys = true;"
           "    const seen = look();"
           "    if (seen.found) report({typing: seen});"
           "    return;"
           "  }"
           "  if (!orbHadKeys) return;"
           "  orbHadKeys = false;"
           "  report({probed: look()});"
           "}, 50);"
           "addEventListener('load', () => setTimeout(tryAll, 500));"
           "</script></body>";
}

class ProgramBrowserOrbKeyboardFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_GT(site.port(), 0);
        site.servePages([](const std::string& path) {
            return path.rfind("/hostile", 0) == 0 ? hostilePage(path) : tallPage(path);
        });
        fs::copy_file(sandbox.www() / "desktop" / "browser-link.html",
                      sandbox.www() / "doc" / "index.html", fs::copy_options::overwrite_existing);
    }
    void TearDown() override {
        if (HasFailure()) {
            std::cerr << "--- site reports\n"
                      << Json(site.bodies()).dump() << "\n--- site requests\n"
                      << Json(site.gets()).dump() << "\n--- program output\n"
                      << sandbox.output();
        }
    }

    std::string siteUrl(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(site.port()) + path;
    }
    fs::path settingsFile() const { return sandbox.configHome() / "vxoffice" / "settings.json"; }
    void storeOrbSettings(const Json& orbSettings) {
        fs::create_directories(settingsFile().parent_path());
        ASSERT_TRUE(
            writeFileAtomically(settingsFile(), Json{{"vx.orb.settings", orbSettings}}.dump())
                .ok());
    }
    Json storedOrbSettings() const {
        const auto settings = parseJson(readWholeFile(settingsFile()).value_or(""));
        return settings && settings->is_object() ? settings->value("vx.orb.settings", Json())
                                                 : Json();
    }
    bool asked(const std::string& path) const {
        for (const auto& get : site.gets()) {
            if (get == path) return true;
        }
        return false;
    }
    // The reports of the site's pages that `accept` takes.
    std::vector<Json> reports(const std::function<bool(const Json&)>& accept) const {
        std::vector<Json> found;
        for (const auto& body : site.bodies()) {
            auto report = parseJson(body).value_or(Json());
            if (report.is_object() && accept(report)) found.push_back(report);
        }
        return found;
    }
    std::optional<Json> waitForReport(const std::function<bool(const Json&)>& accept,
                                      double seconds = kTimeoutSeconds) const {
        std::optional<Json> found;
        waitUntil(
            [&] {
                auto matching = reports(accept);
                if (!matching.empty()) found = matching.back();
                return found.has_value();
            },
            seconds);
        return found;
    }
    // The Library item kept for `url`, if there is one.
    std::optional<Json> libraryItemOf(const std::string& url) const {
        std::error_code error;
        for (const auto& entry :
             fs::directory_iterator(sandbox.storeRoot() / "orb" / "items", error)) {
            auto item = parseJson(readWholeFile(entry.path()).value_or("")).value_or(Json());
            if (item.is_object() && item.value("url", "") == url) return item;
        }
        return std::nullopt;
    }
    // Waits until the page at `path` has loaded, with the Orb built over it.
    void waitForPage(const std::string& path) {
        ASSERT_TRUE(waitForReport([&](const Json& report) {
            return report.value("page", "") == path && report.value("loaded", false);
        })) << path << " never loaded";
        // The tab's view draws and takes the keyboard a moment after the load.
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }

    // xdotool types into the window that has the display's focus, as a person would.
    void type(const std::vector<std::string>& keys) {
        std::vector<std::string> words{"xdotool", "key", "--clearmodifiers"};
        words.insert(words.end(), keys.begin(), keys.end());
        ASSERT_EQ(sandbox.runTool(words), 0);
        // The keys' effects (a box opening, its field taking the focus) come first.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    void typeText(const std::string& text) {
        ASSERT_EQ(sandbox.runTool({"xdotool", "type", "--clearmodifiers", text}), 0);
    }
    // Opens the Orb's command box with its key and runs `command` in it.
    void command(const std::string& text) {
        ASSERT_NO_FATAL_FAILURE(type({"ctrl+k"}));
        ASSERT_NO_FATAL_FAILURE(typeText(text));
        ASSERT_NO_FATAL_FAILURE(type({"Return"}));
    }
    void screenshot(const std::string& name) {
        // The last frames reach the screen first.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ASSERT_TRUE(sandbox.screenshot(name));
    }

    LoopbackReports site;
    std::optional<test::PrivateSoundServer> sound;
    ProgramSandbox sandbox;
    std::shared_ptr<void> display = holdDisplay();
};

TEST_F(ProgramBrowserOrbKeyboardFocusTest,
       TheOrbOfATabRunsTypedCommandsPinsSettingsListeningFindAndSave) {
    sound.emplace();
    ASSERT_TRUE(sound->running());
    test::SoundRecorder speakers("speakers.monitor");
    ASSERT_TRUE(speakers.running());
    ASSERT_NO_FATAL_FAILURE(storeOrbSettings({{"speakBack", true}, {"face", "analog"}}));
    ASSERT_TRUE(sandbox.restoreWindowOn("doc/index.html?to=" + siteUrl("/first")));
    ASSERT_TRUE(sandbox.start());
    ASSERT_NO_FATAL_FAILURE(waitForPage("/first"));

    // A typed command: the tab goes where it says.
    ASSERT_NO_FATAL_FAILURE(command("open " + siteUrl("/typed")));
    ASSERT_NO_FATAL_FAILURE(waitForPage("/typed"));

    // A command pinned from the box (Tab reaches its Pin button) is kept in the settings, and runs
    // from the dock: Shift+Tab from the Pin button goes back to the field, the Orb's button, then
    // the pin before it.
    const std::string pinned = "open " + siteUrl("/pinned");
    ASSERT_NO_FATAL_FAILURE(type({"ctrl+k"}));
    ASSERT_NO_FATAL_FAILURE(typeText(pinned));
    ASSERT_NO_FATAL_FAILURE(type({"Tab"}));
    ASSERT_NO_FATAL_FAILURE(type({"Return"}));
    ASSERT_TRUE(waitUntil(
        [&] { return storedOrbSettings().value("pins", "") == Json::array({pinned}).dump(); },
        kTimeoutSeconds))
        << storedOrbSettings().dump();
    screenshot("browser-orb-pinned.png");
    for (int step = 0; step < 3; ++step) ASSERT_NO_FATAL_FAILURE(type({"shift+Tab"}));
    ASSERT_NO_FATAL_FAILURE(type({"Return"}));
    ASSERT_NO_FATAL_FAILURE(waitForPage("/pinned"));

    // The settings sheet shows the stored settings it read; a language typed there (its field is
    // the sixth) is saved with Return, with the rest as the sheet showed it.
    ASSERT_NO_FATAL_FAILURE(command("settings"));
    screenshot("browser-orb-settings.png");
    for (int step = 0; step < 5; ++step) ASSERT_NO_FATAL_FAILURE(type({"Tab"}));
    ASSERT_NO_FATAL_FAILURE(typeText("en-GB"));
    ASSERT_NO_FATAL_FAILURE(type({"Return"}));
    ASSERT_TRUE(waitUntil([&] { return storedOrbSettings().value("lang", "") == "en-GB"; },
                          kTimeoutSeconds))
        << "the sheet was never saved: " << storedOrbSettings().dump();
    EXPECT_EQ(storedOrbSettings().value("face", ""), "analog");
    EXPECT_EQ(storedOrbSettings().value("speakBack", false), true);
    EXPECT_EQ(storedOrbSettings().value("pins", ""), Json::array({pinned}).dump());

    // Listening: the phrase played into the microphone is heard, run, and its answer spoken back.
    const std::size_t quietUntil = speakers.samples();
    ASSERT_NO_FATAL_FAILURE(command("listen"));
    // The microphone is open once the voice overlay says so; the phrase may come a little early.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    test::ChildProcess player(std::vector<std::string>{"paplay", "--device=microphone",
                                                       test::spokenPhraseFile().string()});
    ASSERT_TRUE(player.started());
    EXPECT_TRUE(waitUntil([&] { return speakers.peakFrom(quietUntil) > kLoudLevel; },
                          kListeningTimeoutSeconds))
        << "the Orb never spoke an answer to what it heard";
    screenshot("browser-orb-heard.png");

    // Find (the browser's menu command, on its key): the box asks for the words; the page
    // scrolls to where they are.
    ASSERT_NO_FATAL_FAILURE(type({"Escape"}));
    ASSERT_NO_FATAL_FAILURE(type({"ctrl+f"}));
    ASSERT_NO_FATAL_FAILURE(typeText("needle"));
    ASSERT_NO_FATAL_FAILURE(type({"Return"}));
    auto scrolled = waitForReport([](const Json& report) {
        return report.value("page", "") == "/pinned" && report.contains("scrolled");
    });
    ASSERT_TRUE(scrolled) << "the page never scrolled to the words";
    EXPECT_GE((*scrolled)["top"].get<double>(), 0) << scrolled->dump();
    EXPECT_LE((*scrolled)["bottom"].get<double>(), (*scrolled)["height"].get<double>())
        << scrolled->dump();
    screenshot("browser-orb-found.png");

    // Save (the menu command, on its key): the page is kept as a link of the Library.
    ASSERT_NO_FATAL_FAILURE(type({"ctrl+s"}));
    std::optional<Json> item;
    ASSERT_TRUE(waitUntil(
        [&] {
            item = libraryItemOf(siteUrl("/pinned"));
            return item.has_value();
        },
        kTimeoutSeconds))
        << "no Library item was written";
    EXPECT_EQ((*item)["kind"], "link");
    EXPECT_EQ((*item)["pageUrl"], siteUrl("/pinned"));
    EXPECT_EQ((*item)["id"].get<std::string>().front(), 'l');
    EXPECT_EQ((*item)["title"], "Tall page /pinned");
    EXPECT_EQ((*item)["topicId"], "unclassified");
    screenshot("browser-orb-saved.png");
}

TEST_F(ProgramBrowserOrbKeyboardFocusTest, AWebPageCannotReadOrDriveTheOrb) {
    const std::string pin = "open " + siteUrl("/by-pin");
    ASSERT_NO_FATAL_FAILURE(
        storeOrbSettings({{"pins", Json::array({pin}).dump()}, {"mouse", "middle"}}));
    const Json settingsBefore = storedOrbSettings();
    ASSERT_TRUE(sandbox.restoreWindowOn("doc/index.html?to=" + siteUrl("/hostile")));
    ASSERT_TRUE(sandbox.start());

    // Everything the page tried on its own.
    auto tried = waitForReport([](const Json& report) { return report.contains("tried"); });
    ASSERT_TRUE(tried) << "the page never reported";
    const Json seen = (*tried)["tried"];
    EXPECT_EQ(seen["host"], true) << seen.dump();
    EXPECT_EQ(seen["root"], "none") << seen.dump();
    EXPECT_EQ(seen["openedByPage"], false) << seen.dump();
    EXPECT_NE(seen["orb"], "answered") << seen.dump();
    EXPECT_NE(seen["vx"], "answered") << seen.dump();

    // The user runs a command the Orb does not know: the page hears none of its keys, and finds
    // its words neither in the page's find nor in its selection or text, while they are typed or
    // after, when the Orb's answer shows them.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_NO_FATAL_FAILURE(command("fly to the zebra moon"));
    auto probed = waitForReport([](const Json& report) { return report.contains("probed"); });
    ASSERT_TRUE(probed) << "the Orb never had the keyboard";
    screenshot("browser-orb-hostile.png");
    EXPECT_EQ((*probed)["probed"]["found"], false) << probed->dump();
    EXPECT_EQ((*probed)["probed"]["text"].get<std::string>().find("zebra"), std::string::npos)
        << probed->dump();
    EXPECT_EQ((*probed)["probed"]["selection"].get<std::string>().find("zebra"),
              std::string::npos)
        << probed->dump();

    // A command the user types still works.
    ASSERT_NO_FATAL_FAILURE(command("open " + siteUrl("/hostile-typed")));
    ASSERT_TRUE(waitUntil([&] { return asked("/hostile-typed"); }, kTimeoutSeconds))
        << "the user's command never ran";

    // Nothing the page tried reached the program, and it heard nothing typed into the Orb.
    EXPECT_TRUE(reports([](const Json& report) {
                    return report.contains("heard") || report.contains("typing");
                }).empty());
    for (const auto& path : {"/by-pin", "/by-form", "/by-post"}) {
        EXPECT_FALSE(asked(path)) << path;
    }
    EXPECT_EQ(storedOrbSettings(), settingsBefore);
    EXPECT_FALSE(libraryItemOf(siteUrl("/hostile")));
}

}  // namespace
}  // namespace vx::e2e
