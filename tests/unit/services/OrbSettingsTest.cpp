/*
 * Tests the orb's settings store and its handlers. saveOrbSettings filters a patch key by key
 * before writing it. orbSettings and orbLanguage read the stored value back over fixed defaults,
 * and handleOrbSettings ties these together for the "settings" act. The parameterised tables share
 * StoredRowTest, whose SetUp puts each row's stored value in place before the body runs. The
 * handler tests observe side effects through the fixture: a counter behind rebuildMenu, and the
 * scripts recorded by the fake web views of shown controllers and of their browser tabs. The last
 * group sends the same act through the page bridge with an installed OrbBridge.
 */
#include <gtest/gtest.h>

#include <concepts>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/ScriptCall.h"
#include "core/ThreadCheck.h"
#include "fakes/ContextFixture.h"
#include "fakes/FakeSpeechRecognizer.h"
#include "fakes/FakeSpeechSynthesizer.h"
#include "fakes/ReplyCapture.h"
#include "services/OrbBridge.h"
#include "services/OrbSettings.h"
#include "webhost/BrowserOpener.h"
#include "webhost/WebViewController.h"

namespace vx::test {
namespace {

// "e" with a combining acute accent: one character, two code points, three bytes.
std::string accentedE(std::size_t count) {
    // Repeats the sequence count times, so accentedE(39) is 39 characters but 117 bytes. A byte
    // limit and a character limit would therefore judge it differently.
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "e\xCC\x81";
    return text;
}

// Gives a text of exactly the given number of characters that starts with "[": pinsOf(19999) is
// "[" followed by 19998 spaces. Needs a count of at least 1.
std::string pinsOf(std::size_t characters) {
    return "[" + std::string(characters - 1, ' ');
}

// A browser whose tabs are fake web views, per controller.
class TabbedBrowser final : public BrowserOpener {
public:
    // Hands back non-owning pointers to the tabs recorded for that controller. operator[] inserts
    // an empty list for a controller with no tabs, so the answer is then empty.
    std::vector<WebView*> tabWebViews(WebViewController& controller) override {
        std::vector<WebView*> views;
        for (const auto& tab : tabs[&controller]) views.push_back(tab.get());
        return views;
    }
    // Owns the fake tab web views; the pointers from tabWebViews stay valid only while these
    // entries live.
    std::map<WebViewController*, std::vector<std::unique_ptr<FakeWebView>>> tabs;
};

class OrbSettingsTest : public ContextFixture {
protected:
    // browser_ and rebuilds_ get their member initializers before this body runs, so the browser
    // handed to the context already exists. Each rebuildMenu call bumps rebuilds_, which the
    // shortcut tests count.
    OrbSettingsTest() : ContextFixture("vx-orb-settings-") {
        context_.browser = browser_;
        context_.rebuildMenu = [this] { ++rebuilds_; };
    }

    // The raw value under the orb key, not merged with the defaults; it is null while nothing is
    // stored.
    Json stored() const { return settings_.get(kOrbSettingsKey); }

    // Runs the load steps so the controller has a web view whose scripts can be read. A controller
    // that skips them has none, like the unbuilt one in the broadcast test.
    std::shared_ptr<WebViewController> shownController() {
        auto controller = WebViewController::create(context_, std::nullopt);
        controller->loadView();
        controller->viewDidLoad();
        return controller;
    }

    // Maps the controller's web view to the fake behind it through the fixture's platform, so a
    // test can read the scripts it ran.
    FakeWebView& webViewOf(const WebViewController& controller) {
        return *platform_.webViewBehind(controller.webView());
    }

    // The returned reference stays valid after later tabs are added, because the vector holds
    // unique pointers and a reallocation moves only the pointers.
    FakeWebView& addTab(WebViewController& controller) {
        auto& tabs = browser_->tabs[&controller];
        tabs.push_back(std::make_unique<FakeWebView>(WebViewConfiguration{}));
        return *tabs.back();
    }

    std::shared_ptr<TabbedBrowser> browser_ = std::make_shared<TabbedBrowser>();
    int rebuilds_ = 0;
};

// A row of a table: its name, and what is stored under the settings' key before it runs (null:
// nothing).
template <typename Row>
concept StoredRow = requires(const Row& row) {
    { row.name } -> std::convertible_to<const char*>;
    { row.stored } -> std::convertible_to<Json>;
};

// Lets gtest print a failing row by its name rather than as raw bytes.
template <StoredRow Row>
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.name;
}

template <StoredRow Row>
class StoredRowTest : public OrbSettingsTest, public ::testing::WithParamInterface<Row> {
protected:
    // Only a non-null value is written, so a null row starts from an empty store. A row may also
    // store a text or an array, to test settings that are not an object.
    void SetUp() override {
        const auto& stored = this->GetParam().stored;
        if (!stored.is_null()) settings_.set(kOrbSettingsKey, stored);
    }
};

// The values orbSettings answers when nothing usable is stored; the read table checks this through
// its rows with no changes.
Json defaults() {
    return Json{{"speakBack", false}, {"lang", ""},      {"button", "shown"}, {"shortcut", "cmd-k"},
                {"mouse", "off"},     {"face", "clock"}, {"dock", "shown"},   {"pins", "[]"}};
}

// A value for every key that passes and is not its default.
Json otherThanDefaults() {
    // Every value differs from defaults(), so a key that was dropped or reset to its default would
    // show in the comparison.
    return Json{{"speakBack", true}, {"lang", "de-CH"},      {"button", "hidden"},
                {"shortcut", "f5"},  {"mouse", "side"},      {"face", "analog"},
                {"dock", "hidden"},  {"pins", "[{\"a\":1}]"}};
}

// --- Saving a patch, key by key ---------------------------------------------------------------

struct SaveCase {
    // Also becomes the gtest case name through the suite's name generator.
    const char* name;
    Json stored;  // null: nothing stored yet
    Json patch;
    Json expected;  // what is stored afterwards
};

using OrbSettingsSaveTest = StoredRowTest<SaveCase>;

// The patch goes through saveOrbSettings alone, so no page, tab or menu takes part here.
TEST_P(OrbSettingsSaveTest, StoresOnlyTheValuesThatPass) {
    const auto& row = GetParam();

    saveOrbSettings(settings_, row.patch);

    EXPECT_EQ(stored(), row.expected);
    // The stored file says the same after a new start.
    EXPECT_EQ(Settings(folder_ / "settings.json").get(kOrbSettingsKey), row.expected);
}

// Limits are probed from both sides. A lang of 39 characters is kept and one of 40 is dropped,
// even when each character is three bytes. Pins of 19999 characters are kept and 20000 are
// dropped. A dropped value leaves what was stored, so LangOf40IsDropped keeps "fr". Unknown patch
// keys are never stored, while a stored extra key stays. Stored wake and wakeWord go at every
// save, even when nothing in the patch passes. A stored text or array is replaced by an object
// holding only the passing keys.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrbSettingsSaveTest,
    ::testing::Values(
        SaveCase{"ButtonOutsideItsListIsDroppedFaceStays", Json{{"button", "small"}},
                 Json{{"button", "huge"}, {"face", "orb"}},
                 Json{{"button", "small"}, {"face", "orb"}}},
        SaveCase{"EveryKeyAtAnotherAcceptedValue", nullptr, otherThanDefaults(),
                 otherThanDefaults()},
        SaveCase{"ShortcutCmdJ", nullptr, Json{{"shortcut", "cmd-j"}}, Json{{"shortcut", "cmd-j"}}},
        SaveCase{"ShortcutCmdShiftSpace", Json{{"shortcut", "f5"}},
                 Json{{"shortcut", "cmd-shift-space"}}, Json{{"shortcut", "cmd-shift-space"}}},
        SaveCase{"ShortcutOptSpace", nullptr, Json{{"shortcut", "opt-space"}},
                 Json{{"shortcut", "opt-space"}}},
        SaveCase{"LangOf39IsStored", nullptr, Json{{"lang", std::string(39, 'x')}},
                 Json{{"lang", std::string(39, 'x')}}},
        SaveCase{"LangOf40IsDropped", Json{{"lang", "fr"}}, Json{{"lang", std::string(40, 'x')}},
                 Json{{"lang", "fr"}}},
        SaveCase{"LangCountsCharactersNotBytes", nullptr, Json{{"lang", accentedE(39)}},
                 Json{{"lang", accentedE(39)}}},
        SaveCase{"LangOf40AccentedCharactersIsDropped", nullptr, Json{{"lang", accentedE(40)}},
                 Json::object()},
        SaveCase{"EmptyLangIsStored", Json{{"lang", "fr"}}, Json{{"lang", ""}}, Json{{"lang", ""}}},
        SaveCase{"PinsOf19999AreStored", nullptr, Json{{"pins", pinsOf(19999)}},
                 Json{{"pins", pinsOf(19999)}}},
        SaveCase{"PinsOf20000AreDropped", nullptr, Json{{"pins", pinsOf(20000)}}, Json::object()},
        SaveCase{"PinsBeginningWithASpaceAreDropped", Json{{"pins", "[1]"}}, Json{{"pins", " [2]"}},
                 Json{{"pins", "[1]"}}},
        SaveCase{"PinsThatAreAnArrayAreDropped", nullptr, Json{{"pins", Json::array({1})}},
                 Json::object()},
        SaveCase{"SpeakBackAsTextIsDropped", Json{{"speakBack", false}},
                 Json{{"speakBack", "true"}}, Json{{"speakBack", false}}},
        SaveCase{"SpeakBackAsNumberIsDropped", nullptr, Json{{"speakBack", 1}}, Json::object()},
        SaveCase{"ChoicesCompareWholeAndCased", nullptr,
                 Json{{"shortcut", "F5"}, {"mouse", "middle "}, {"dock", nullptr}, {"face", 3}},
                 Json::object()},
        SaveCase{"UnknownKeysAreDropped", nullptr, Json{{"color", "red"}, {"wake", true}},
                 Json::object()},
        SaveCase{"WakeKeysGoAtEverySave",
                 Json{{"wake", true}, {"wakeWord", "hey"}, {"face", "orb"}},
                 Json{{"dock", "hidden"}}, Json{{"face", "orb"}, {"dock", "hidden"}}},
        SaveCase{"WakeKeysGoEvenWhenNothingPasses", Json{{"wake", true}}, Json{{"button", "huge"}},
                 Json::object()},
        SaveCase{"OtherStoredKeysStay", Json{{"extra", Json::array({1, 2})}},
                 Json{{"mouse", "middle"}},
                 Json{{"extra", Json::array({1, 2})}, {"mouse", "middle"}}},
        SaveCase{"AStoredTextIsReplacedByAnObject", "oops", Json{{"face", "orb"}},
                 Json{{"face", "orb"}}},
        SaveCase{"AStoredArrayIsReplacedByAnObject", Json::array({"face"}),
                 Json{{"button", "small"}}, Json{{"button", "small"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Reading ---------------------------------------------------------------------------------

struct ReadCase {
    const char* name;
    Json stored;           // null: nothing stored
    Json expectedChanges;  // over the defaults
};

using OrbSettingsReadTest = StoredRowTest<ReadCase>;

// update replaces top-level keys. In the typed row, button becomes 7, speakBack becomes "yes" and
// face becomes "orb", while the other five keys of defaults() stay.
TEST_P(OrbSettingsReadTest, GivesTheDefaultsWithTheStoredValuesOverThem) {
    const auto& row = GetParam();
    auto expected = defaults();
    expected.update(row.expectedChanges);

    EXPECT_EQ(orbSettings(settings_), expected);
}

// Any stored value that is not an object reads as all defaults. Only the eight keys of defaults()
// come back, so wake and extra are left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrbSettingsReadTest,
    ::testing::Values(ReadCase{"NothingStored", nullptr, Json::object()},
                      ReadCase{"ATextStored", "cmd-j", Json::object()},
                      ReadCase{"ANumberStored", 42, Json::object()},
                      ReadCase{"AnArrayStored", Json::array({Json{{"face", "orb"}}}),
                               Json::object()},
                      ReadCase{"ValuesAreTakenAsStoredWhateverTheirType",
                               Json{{"button", 7}, {"speakBack", "yes"}, {"face", "orb"}},
                               Json{{"button", 7}, {"speakBack", "yes"}, {"face", "orb"}}},
                      ReadCase{"KeysItDoesNotKnowAreNotRead", Json{{"wake", true}, {"extra", 1}},
                               Json::object()}),
    [](const auto& info) { return std::string(info.param.name); });

struct LanguageCase {
    const char* name;
    Json stored;
    std::optional<std::string> expected;
};

using OrbLanguageTest = StoredRowTest<LanguageCase>;

// Unlike orbSettings, orbLanguage checks the type: a number, an empty text or a settings value
// that is not an object all give nullopt.
TEST_P(OrbLanguageTest, IsTheLangSettingWhenItIsANonEmptyText) {
    const auto& row = GetParam();
    EXPECT_EQ(orbLanguage(settings_), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrbLanguageTest,
    ::testing::Values(LanguageCase{"NothingStored", nullptr, std::nullopt},
                      LanguageCase{"Empty", Json{{"lang", ""}}, std::nullopt},
                      LanguageCase{"ATag", Json{{"lang", "en-GB"}}, "en-GB"},
                      LanguageCase{"NotAText", Json{{"lang", 5}}, std::nullopt},
                      LanguageCase{"SettingsNotAnObject", "en-GB", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The act "settings" ----------------------------------------------------------------------

TEST_F(OrbSettingsTest, WithoutAPatchAnswersTheSettingsAndChangesNothing) {
    // The stored value carries a wake key, which every save strips. Finding it unchanged at the
    // end shows that no save ran.
    const Json wake{{"wake", true}, {"face", "orb"}};
    settings_.set(kOrbSettingsKey, wake);
    auto controller = shownController();
    auto& tab = addTab(*controller);
    // Scripts already run while loading the view are counted, so only new ones would show.
    const auto scriptsBefore = webViewOf(*controller).scripts().size();
    auto expected = defaults();
    expected["face"] = "orb";

    // A missing, null, empty-object, array or text set is each treated as no patch.
    for (const auto& body : {Json{{"act", "settings"}}, Json{{"act", "settings"}, {"set", nullptr}},
                             Json{{"act", "settings"}, {"set", Json::object()}},
                             Json{{"act", "settings"}, {"set", Json::array({"face", "clock"})}},
                             Json{{"act", "settings"}, {"set", "face=clock"}}}) {
        // Each answer is the merged read, defaults with face "orb", though wake also sits in the
        // store.
        EXPECT_EQ(handleOrbSettings(context_, body), expected) << body;
    }
    EXPECT_EQ(stored(), wake);
    EXPECT_EQ(webViewOf(*controller).scripts().size(), scriptsBefore);
    EXPECT_TRUE(tab.scripts().empty());
    // With nothing saved there is no broadcast to the page or the tab, and no menu rebuild.
    EXPECT_EQ(rebuilds_, 0);
}

TEST_F(OrbSettingsTest, AnswersTheSettingsAfterTheValidPartWasStored) {
    // button "huge" is outside its list and dropped, while face "orb" passes. The answer is read
    // after the save, so it carries face "orb", and the store holds only face.
    auto answer = handleOrbSettings(
        context_, Json{{"act", "settings"}, {"set", {{"button", "huge"}, {"face", "orb"}}}});

    auto expected = defaults();
    expected["face"] = "orb";
    EXPECT_EQ(answer, expected);
    EXPECT_EQ(stored(), Json({{"face", "orb"}}));
}

struct RebuildCase {
    const char* name;
    Json stored;  // null: nothing stored
    Json patch;
    int rebuilds;
};

using OrbShortcutRebuildTest = StoredRowTest<RebuildCase>;

// The fixture's rebuildMenu counts calls, so rebuilds_ tells how often the handler asked for a
// rebuild.
TEST_P(OrbShortcutRebuildTest, RebuildsTheMenuOnlyWhenTheShortcutChanged) {
    const auto& row = GetParam();

    handleOrbSettings(context_, Json{{"act", "settings"}, {"set", row.patch}});

    EXPECT_EQ(rebuilds_, row.rebuilds);
}

// The menu is rebuilt only when the shortcut before the save differs from the one after. Storing
// cmd-k into an empty store is no change, because the default is already cmd-k. A dropped ctrl-x
// leaves cmd-j in place, and a change to another key alone never counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrbShortcutRebuildTest,
    ::testing::Values(
        RebuildCase{"FromTheDefaultToF5", nullptr, Json{{"shortcut", "f5"}}, 1},
        RebuildCase{"FromF5ToOptSpace", Json{{"shortcut", "f5"}}, Json{{"shortcut", "opt-space"}},
                    1},
        RebuildCase{"TheSameAgain", Json{{"shortcut", "f5"}}, Json{{"shortcut", "f5"}}, 0},
        RebuildCase{"TheDefaultStoredForTheFirstTime", nullptr, Json{{"shortcut", "cmd-k"}}, 0},
        RebuildCase{"AValueThatIsDropped", Json{{"shortcut", "cmd-j"}},
                    Json{{"shortcut", "ctrl-x"}}, 0},
        RebuildCase{"AnotherKeyOnly", nullptr, Json{{"face", "orb"}, {"speakBack", true}}, 0},
        // A stored shortcut that is no text counts as none, so any text is a change.
        RebuildCase{"FromANonTextToTheDefault", Json{{"shortcut", 7}}, Json{{"shortcut", "cmd-k"}},
                    1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrbSettingsTest, AChangedShortcutWithNoMenuToRebuildIsStillStored) {
    // With no rebuildMenu to call, the changed shortcut must still be saved and answered. This
    // body also has no act, and the handler still applies its set.
    context_.rebuildMenu = nullptr;
    auto answer = handleOrbSettings(context_, Json{{"set", {{"shortcut", "cmd-j"}}}});
    EXPECT_EQ(answer["shortcut"], "cmd-j");
}

TEST_F(OrbSettingsTest, EveryPageAndEveryTabGetsTheSettingsAfterAChange) {
    auto asking = shownController();
    auto other = shownController();
    // Its presence during the change shows the broadcast completes even while a controller lacks a
    // web view.
    auto unbuilt = WebViewController::create(context_, std::nullopt);  // no web view yet
    auto& firstTab = addTab(*other);
    auto& secondTab = addTab(*other);
    // Counts taken before the change, so each shown controller must gain exactly one script.
    const auto askingBefore = webViewOf(*asking).scripts().size();
    const auto otherBefore = webViewOf(*other).scripts().size();

    auto answer = handleOrbSettings(context_, Json{{"set", {{"speakBack", true}}}});

    // The expected script passes the full answer to the apply function, not the patch.
    const auto script = scriptCall(kOrbApplySettingsFunction, {answer});
    // Each shown controller's own web view runs the call with an empty world name, unlike the
    // tabs.
    for (auto* controller : {asking.get(), other.get()}) {
        const auto& scripts = webViewOf(*controller).scripts();
        const auto before = controller == asking.get() ? askingBefore : otherBefore;
        ASSERT_EQ(scripts.size(), before + 1);
        EXPECT_EQ(scripts.back().source, script);
        EXPECT_EQ(scripts.back().world, "");
    }
    // Tabs begin with no scripts, so each must hold just this one, run in the "vx-orb" world.
    for (auto* tab : {&firstTab, &secondTab}) {
        ASSERT_EQ(tab->scripts().size(), 1u);
        EXPECT_EQ(tab->scripts().front().source, script);
        EXPECT_EQ(tab->scripts().front().world, "vx-orb");
    }
    EXPECT_EQ(answer["speakBack"], true);
}

TEST_F(OrbSettingsTest, APatchThatChangesNothingIsStillSent) {
    auto controller = shownController();
    const auto before = webViewOf(*controller).scripts().size();

    // The only key is dropped and the store is unchanged, yet one script still reaches the page.
    handleOrbSettings(context_, Json{{"set", {{"button", "huge"}}}});

    EXPECT_EQ(webViewOf(*controller).scripts().size(), before + 1);
}

TEST_F(OrbSettingsTest, ACallFromAnotherThreadAbortsNamingTheAct) {
    // Calling the handler from a worker thread must end the process with a message naming
    // handleOrbSettings. Builds without thread checks skip this test.
    if (!kThreadChecks) GTEST_SKIP() << "this build leaves the thread checks out";
    // The threadsafe style re-executes the test binary for the death statement, which is needed
    // here because that statement starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread worker([&] {
                handleOrbSettings(context_, Json{{"set", {{"dock", "hidden"}}}});
            });
            worker.join();
        },
        "handleOrbSettings.*called off the main thread");
}

// --- Through the page bridge -----------------------------------------------------------------

class OrbSettingsBridgeTest : public OrbSettingsTest {
protected:
    OrbSettingsBridgeTest() {
        // The bridge is installed into the context's page services before any message is sent. The
        // web view's URL is set to kPage, the same page the sending frame reports.
        orb_.install(context_.pageServices);
        controller_ = shownController();
        webViewOf(*controller_).setUrl(kPage);
    }

    // Delivers body on the controller's bridge from a frame at kPage. A null capture fails the
    // test and is swapped for an empty one, so later checks fail rather than crash.
    std::shared_ptr<ReplyCapture> send(Json body) {
        auto answer = webViewOf(*controller_)
                          .deliverMessage(WebViewController::kBridgeName, std::move(body),
                                          FrameInfo{true, kPage, "vxoffice://app"});
        EXPECT_NE(answer, nullptr);
        return answer ? answer : std::make_shared<ReplyCapture>();
    }

    static constexpr const char* kPage = "vxoffice://app/doc/index.html";
    // Members are built in declaration order: both fakes exist before orb_, which takes them by
    // reference, and recognizer_ uses the queue from the base's platform_.
    FakeSpeechRecognizer recognizer_{platform_.queue()};
    FakeSpeechSynthesizer synthesizer_;
    OrbBridge orb_{context_, recognizer_, synthesizer_};
    std::shared_ptr<WebViewController> controller_;
};

TEST_F(OrbSettingsBridgeTest, TheActSettingsAnswersTheSettings) {
    // A set sent through the bridge is stored and answered like the direct call, with exactly one
    // answer and no error.
    auto answer = send(Json{{"op", "orb"}, {"act", "settings"}, {"set", {{"dock", "hidden"}}}});

    ASSERT_EQ(answer->answers, 1);
    auto expected = defaults();
    expected["dock"] = "hidden";
    EXPECT_EQ(answer->value, expected);
    EXPECT_EQ(answer->error, std::nullopt);
}

TEST_F(OrbSettingsBridgeTest, OtherActsStoreNothing) {
    // A set beside another act, a missing act or a numeric act is not applied. No answer equals
    // the settings read, and the store stays null.
    for (const auto& body : {Json{{"op", "orb"}, {"act", "listen"}, {"set", {{"dock", "hidden"}}}},
                             Json{{"op", "orb"}, {"set", {{"dock", "hidden"}}}},
                             Json{{"op", "orb"}, {"act", 3}, {"set", {{"dock", "hidden"}}}}}) {
        auto answer = send(body);
        ASSERT_EQ(answer->answers, 1) << body;
        EXPECT_NE(answer->value, orbSettings(settings_)) << body;
    }
    EXPECT_TRUE(stored().is_null());
}

TEST_F(OrbSettingsBridgeTest, AnActWithoutAValidNameIsUnknown) {
    // Act names compare exactly: "Settings" with a capital letter is unknown, just like a missing
    // or numeric act.
    for (const auto& body : {Json{{"op", "orb"}}, Json{{"op", "orb"}, {"act", 3}},
                             Json{{"op", "orb"}, {"act", "Settings"}}}) {
        auto answer = send(body);
        ASSERT_EQ(answer->answers, 1) << body;
        EXPECT_EQ(answer->error, std::string(OrbBridge::kUnknownActError)) << body;
    }
}

}  // namespace
}  // namespace vx::test
