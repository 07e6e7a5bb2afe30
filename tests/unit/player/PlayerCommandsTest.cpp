/*
 * Drives the player through JSON command lines and checks the watch and social windows it makes
 * and the events it writes. The fixture builds the Player lazily over fakes. handle parses a line
 * and passes the value to the player. watch() and social() look up a window without creating one
 * and return its fake surface, or null. A table test runs command sequences and compares whether
 * the watch window exists, whether it is visible, the index of the site it shows, and every event
 * written. The single tests cover searching, fill and host frames, window levels tied to
 * activation, quitting, and settings that must survive a reopen, including an unreadable deeply
 * nested file.
 */
#include <gtest/gtest.h>

#include "PlayerFixture.h"
#include "core/Files.h"

namespace vx::test {
namespace {

class PlayerCommandsTest : public PlayerFixture {
protected:
    // Every line passed here is well-formed JSON, so these tests exercise how commands are
    // handled, not how lines are read.
    void handle(const char* line) { player().handle(Json::parse(line)); }
    // existingWindow only looks the window up, so asking never creates it; a null result is what
    // the table's made flag is checked against.
    FakePlayerSurface* watch() {
        auto* window = player().existingWindow(PlayerKind::watch);
        return window ? &surfaceOf(*window) : nullptr;
    }
    FakePlayerSurface* social() {
        auto* window = player().existingWindow(PlayerKind::social);
        return window ? &surfaceOf(*window) : nullptr;
    }
    // Builds the same two-key shape the player writes for window events, for example
    // {"event":"shown","kind":"watch"}.
    static Json event(const char* name, const char* kind) {
        return {{"event", name}, {"kind", kind}};
    }
};

// Each row: the commands, then what must hold of the watch window and the events written.
struct CommandCase {
    // Returned by the name lambda as the instance name, so it must be a valid test name.
    const char* name;
    std::vector<const char*> commands;
    // Whether a watch window exists once all commands have run.
    bool made;
    // Checked only when made is true.
    bool visible;
    // Index of the site the watch surface shows; also checked only when made is true.
    int site;
    // The exact events in the order written, taken from the start of the row.
    std::vector<Json> events;
};

// Each row runs on a fresh fixture, so no window, setting or event carries over from one row to
// the next.
class CommandTable : public PlayerCommandsTest,
                     public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandTable, ActsByTheSteps) {
    const auto& c = GetParam();
    for (const char* command : c.commands) handle(command);
    // ASSERT rather than EXPECT, so a missing window ends the row before the next lines
    // dereference watch().
    ASSERT_EQ(watch() != nullptr, c.made);
    if (c.made) {
        EXPECT_EQ(watch()->isVisible(), c.visible);
        EXPECT_EQ(watch()->shown, c.site);
    }
    // takeEvents also clears the list, although nothing reads it after this.
    EXPECT_EQ(takeEvents(), c.events);
}

const Json kShown = {{"event", "shown"}, {"kind", "watch"}};
const Json kHidden = {{"event", "hidden"}, {"kind", "watch"}};

// The rows fix these rules. kind must be text that equals "watch" or "social" exactly. A missing,
// non-text or unknown cmd counts as show. hide on a missing window creates the window hidden and
// reports hidden each time. toggle on a visible window with a known site shows that site, here
// index 3. An unknown site or a query alone hides. A non-text site is ignored. fill shows the
// window without switching site. Social commands leave the watch window uncreated.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandTable,
    ::testing::Values(
        CommandCase{"ShowWithoutKind", {R"({"cmd":"show"})"}, false, false, 0, {}},
        CommandCase{
            "KindComparedExactly", {R"({"cmd":"show","kind":"Watch"})"}, false, false, 0, {}},
        CommandCase{"KindNotText", {R"({"cmd":"show","kind":1})"}, false, false, 0, {}},
        CommandCase{"Show", {R"({"cmd":"show","kind":"watch"})"}, true, true, 0, {kShown}},
        CommandCase{
            "NoCmdIsShow", {R"({"kind":"watch","site":"YouTube"})"}, true, true, 3, {kShown}},
        CommandCase{
            "OtherCmdIsShow", {R"({"cmd":"dance","kind":"watch"})"}, true, true, 0, {kShown}},
        CommandCase{"CmdNotTextIsShow", {R"({"cmd":5,"kind":"watch"})"}, true, true, 0, {kShown}},
        CommandCase{"HideFirstMakesTheWindow",
                    {R"({"cmd":"hide","kind":"watch"})", R"({"cmd":"hide","kind":"watch"})"},
                    true,
                    false,
                    0,
                    {kHidden, kHidden}},
        CommandCase{"ToggleWithSiteOnVisibleShows",
                    {R"({"cmd":"show","kind":"watch"})",
                     R"({"cmd":"toggle","kind":"watch","site":"YouTube"})"},
                    true,
                    true,
                    3,
                    {kShown, kShown}},
        CommandCase{"ToggleWithUnknownSiteHides",
                    {R"({"cmd":"show","kind":"watch"})",
                     R"({"cmd":"toggle","kind":"watch","site":"Nope"})"},
                    true,
                    false,
                    0,
                    {kShown, kHidden}},
        CommandCase{"ToggleWithQueryOnlyHides",
                    {R"({"cmd":"show","kind":"watch"})",
                     R"({"cmd":"toggle","kind":"watch","query":"news"})"},
                    true,
                    false,
                    0,
                    {kShown, kHidden}},
        CommandCase{
            "ToggleHiddenShows", {R"({"cmd":"toggle","kind":"watch"})"}, true, true, 0, {kShown}},
        CommandCase{"SiteNotTextIsAbsent",
                    {R"({"cmd":"show","kind":"watch","site":3})"},
                    true,
                    true,
                    0,
                    {kShown}},
        CommandCase{"FillDoesNotSwitch",
                    {R"({"cmd":"fill","kind":"watch","site":"YouTube"})"},
                    true,
                    true,
                    0,
                    {kShown}},
        CommandCase{"SocialLeavesWatchAlone",
                    {R"({"cmd":"show","kind":"social"})"},
                    false,
                    false,
                    0,
                    {Json{{"event", "shown"}, {"kind", "social"}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A query with no site searches in watch site 0, so that view's last load is its search address.
// On the social side the query moves the window back to site 0, whose view has loaded only once,
// so no search address was loaded there.
TEST_F(PlayerCommandsTest, QueryWithoutSiteSearchesTheFirstSearchableSite) {
    handle(R"({"cmd":"show","kind":"watch","query":"news"})");
    EXPECT_EQ(watch()->shown, 0);
    EXPECT_EQ(watch()->views.at(0).loads.back(), "https://www.netflix.com/search?q=news");
    handle(R"({"cmd":"show","kind":"social","site":"Facebook"})");
    handle(R"({"cmd":"show","kind":"social","query":"news"})");
    EXPECT_EQ(social()->shown, 0);
    EXPECT_EQ(social()->views.at(0).loads.size(), 1u);
}

// "prime" matches watch site 1 by its leading letters, and a later bare show keeps that site
// rather than going back to 0.
TEST_F(PlayerCommandsTest, ShowWithoutSiteOrQueryKeepsTheCurrentSite) {
    handle(R"({"cmd":"show","kind":"watch","site":"prime"})");
    handle(R"({"cmd":"show","kind":"watch"})");
    EXPECT_EQ(watch()->shown, 1);
}

// A fill on a window that does not exist yet first places it inside the host, at 176, 132, 900 ×
// 620 (see FirstPlacement), then fills the host. on:false returns to that placed frame. A
// non-boolean on such as "no" fills again.
TEST_F(PlayerCommandsTest, FillShowsThenFillsAndGoesBack) {
    handle(R"({"cmd":"fill","kind":"social","hostFrame":[100,100,1000,700]})");
    // The first placement came first, then the fill covers the host.
    EXPECT_EQ(social()->frame(), (Rect{100, 100, 1000, 700}));
    handle(R"({"cmd":"fill","kind":"social","on":false})");
    EXPECT_EQ(social()->frame(), (Rect{176, 132, 900, 620}));
    handle(R"({"cmd":"fill","kind":"social","on":"no"})");
    EXPECT_EQ(social()->frame(), (Rect{100, 100, 1000, 700}));
}

// Every malformed host frame leaves the initial frame for the 1440 × 900 screen, 40, 85, 760 ×
// 479.5, and stores no host frame. A valid frame counts even on hide: the window is placed 24
// points inside the host's corner, at 124, 124, and the frame is kept with its fraction.
TEST_F(PlayerCommandsTest, HostFrameCountsOnlyAsFourNumbers) {
    for (const char* command : {R"({"cmd":"show","kind":"watch","hostFrame":[0,0,800]})",
                                R"({"cmd":"show","kind":"watch","hostFrame":[0,0,800,"600"]})",
                                R"({"cmd":"show","kind":"watch","hostFrame":{"x":0}})",
                                R"({"cmd":"show","kind":"watch","hostFrame":[0,0,800,600,1]})"}) {
        handle(command);
        EXPECT_EQ(watch()->frame(), (Rect{40, 85, 760, 479.5})) << command;
        EXPECT_FALSE(player().existingWindow(PlayerKind::watch)->hostFrame()) << command;
    }
    handle(R"({"cmd":"hide","kind":"watch","hostFrame":[100,100,1000,700.5]})");
    EXPECT_EQ(watch()->frame(), (Rect{124, 124, 760, 479.5}));
    EXPECT_EQ(player().existingWindow(PlayerKind::watch)->hostFrame(),
              (Rect{100, 100, 1000, 700.5}));
}

// The active command sets whether the windows float, and a missing on counts as true. The
// surface's own activation floats them at once. Losing it sinks them only after 0.3 s of the
// manual queue's clock, so 0.29 s leaves them floating and 0.31 s does not. A window in full
// screen ignores the command.
TEST_F(PlayerCommandsTest, LevelsFollowTheParentAndVxPlayersOwnActivation) {
    handle(R"({"cmd":"show","kind":"watch"})");
    EXPECT_EQ(watch()->floating, true);
    handle(R"({"cmd":"active","on":false})");
    EXPECT_EQ(watch()->floating, false);
    handle(R"({"cmd":"active"})");
    EXPECT_EQ(watch()->floating, true);
    handle(R"({"cmd":"active","on":false})");

    // VX Player itself active: the windows float at once; resigning sinks them 0.3 s later.
    watch()->active = true;
    watch()->events.activeChanged(true);
    EXPECT_EQ(watch()->floating, true);
    watch()->active = false;
    watch()->events.activeChanged(false);
    EXPECT_EQ(watch()->floating, true);
    platform.queue().advance(0.29);
    EXPECT_EQ(watch()->floating, true);
    platform.queue().advance(0.02);
    EXPECT_EQ(watch()->floating, false);

    // A window in the desktop's full screen keeps its level.
    watch()->fullscreen = true;
    handle(R"({"cmd":"active","on":true})");
    EXPECT_EQ(watch()->floating, false);
}

// active needs no kind, and an unknown one is ignored rather than rejected. quit calls the
// fixture's callback once, creates no window, and writes no event.
TEST_F(PlayerCommandsTest, QuitEndsTheProgramAndActiveOrQuitNeedNoKind) {
    handle(R"({"cmd":"active","on":true,"kind":"nope"})");
    EXPECT_EQ(quits, 0);
    handle(R"({"cmd":"quit"})");
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(watch());
    EXPECT_TRUE(takeEvents().empty());
}

// reopenSettings builds a new Settings from the file, so these values must already be on disk. The
// site index is stored per kind and the zoom per site name; one step up from the default 1 gives
// 1.1.
TEST_F(PlayerCommandsTest, SettingsInTheFileSurviveARestart) {
    handle(R"({"cmd":"show","kind":"watch","site":"YouTube"})");
    watch()->events.zoomStep(+1);
    reopenSettings();
    EXPECT_EQ(settings().get("vx.player.watch.site"), Json(3));
    EXPECT_EQ(settings().get("vx.player.watch.zoom.YouTube"), Json(1.1));
}

// A settings file holding a value nested a million levels deep ended the program at its first
// command, which reads and writes the settings: it is kept aside, and the command acts on the
// defaults.
TEST_F(PlayerCommandsTest, ANestedSettingsFileIsKeptAsideAndTheFirstCommandActs) {
    // The settings file name must match the one the fixture's Settings reads, so that reopening
    // picks up the damaged text.
    const auto file = folder / "vx-player.json";
    const std::string damaged = R"({"vx.player.watch.site":)" + std::string(1'000'000, '[') +
                                std::string(1'000'000, ']') + "}";
    ASSERT_TRUE(writeFileAtomically(file, damaged).ok());
    // The damaged file is read here, before any command touches the settings.
    reopenSettings();

    // The first command must still work on defaults and report shown.
    handle(R"({"cmd":"show","kind":"watch"})");
    EXPECT_EQ(takeEvents(), std::vector<Json>{event("shown", "watch")});
    // The rewritten file holds only what the show stored: site 0.
    EXPECT_EQ(parseJson(readWholeFile(file).value_or("")), Json({{"vx.player.watch.site", 0}}));
    const auto names = TempFolder::namesIn(folder.path());
    // Exactly the new settings file and the set-aside copy; no other file may be left behind.
    ASSERT_EQ(names.size(), 2u) << ::testing::PrintToString(names);
    // This takes the copy as the last name listed. Its name begins with the settings file's name
    // and is longer, so it sorts after it.
    const std::string aside = *names.rbegin();
    EXPECT_TRUE(aside.starts_with("vx-player.json.") && aside.ends_with(".damaged")) << aside;
    EXPECT_EQ(readWholeFile(folder / aside), damaged);
}

}  // namespace
}  // namespace vx::test
