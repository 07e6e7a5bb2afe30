/*
 * Checks the main menu the app builds over the standard one: its menus, items, keys, and which
 * commands the system performs. It also checks how suite keys map to this desktop's shortcuts, how
 * the Orb's key comes from its setting, and that the browser's own keys stay apart from the
 * menu's. Menus come from builtMenu. describe flattens them into indented text lines, so a whole
 * menu compares as one vector, and forEachCommand walks every command for checks that span the
 * menu. Two fixture tests go through AppFixture to see the shown menu rebuilt, and to see a chosen
 * action carried out once the platform queue drains.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>

#include "AppFixture.h"
#include "app/DesktopKeys.h"
#include "app/MainMenu.h"
#include "app/MenuActionRoute.h"
#include "app/MenuBuilder.h"
#include "app/StandardMenus.h"
#include "services/OrbSettings.h"

namespace vx::test {
namespace {

using Kind = MenuElement::Kind;

// Starts from the standard main menu in a new builder, lets buildMainMenu add and replace items
// according to the options, then takes the finished tree out of the builder, so no two tests share
// a menu.
MenuElement builtMenu(MainMenuOptions options) {
    MenuBuilder builder(StandardMenus::mainMenu());
    buildMainMenu(builder, options);
    return builder.takeMainMenu();
}

MenuElement builtMenu() {
    // Default options: true keeps New Window in File (the test that passes false shows it gone),
    // and commandKey("k") is the Orb command's key, shown as [Ctrl+k].
    return builtMenu(MainMenuOptions{true, SuiteKey::commandKey("k")});
}

// One line per element, indented by depth: "Title -> action [keys]" for commands, "[Title]" for
// menus and "--" for inline groups, so a whole menu reads as one text.
void describe(const MenuElement& element, int depth, std::vector<std::string>& lines) {
    // Two spaces per depth: a top menu at depth 0 has no indent, its inline group gets 2 spaces,
    // and the group's commands get 4, as in the expected lines below.
    std::string line(static_cast<std::size_t>(depth) * 2, ' ');
    switch (element.kind) {
        case Kind::command:
            line += element.title + " -> " + element.action;
            if (element.key) {
                line += " [";
                // Modifiers are written in the fixed order Ctrl, Alt, Shift, so the Redo key reads
                // "Ctrl+Shift+z" whichever way it was built.
                if (element.key->control) line += "Ctrl+";
                if (element.key->alt) line += "Alt+";
                if (element.key->shift) line += "Shift+";
                line += element.key->key + "]";
            }
            break;
        case Kind::menu:
            line += "[" + element.title + "]";
            break;
        case Kind::group:
            line += "--";
            break;
    }
    lines.push_back(line);
    // Children follow their parent depth-first, so the lines read top to bottom like the open
    // menu.
    for (const auto& child : element.children) describe(child, depth + 1, lines);
}

std::vector<std::string> describeMenu(const MenuElement& root, const std::string& title) {
    std::vector<std::string> lines;
    for (const auto& menu : root.children) {
        // Only top-level menus are matched by title; an unknown title yields no lines at all.
        if (menu.title == title) describe(menu, 0, lines);
    }
    return lines;
}

void forEachCommand(const MenuElement& element,
                    const std::function<void(const MenuElement&)>& visit) {
    // Pre-order walk: a command is visited before its own children, and groups and submenus are
    // passed through, so visits come in the menu's top-to-bottom order, which the system-action
    // test relies on.
    if (element.kind == Kind::command) visit(element);
    for (const auto& child : element.children) forEachCommand(child, visit);
}

TEST(MainMenuTest, HasTheMenusInOrder) {
    auto menu = builtMenu();
    std::vector<std::string> titles;
    std::vector<std::string> identifiers;
    for (const auto& child : menu.children) {
        titles.push_back(child.title);
        identifiers.push_back(child.identifier);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit", "Format", "View", "Slideshow",
                                                "Orb", "Window", "Help"}));
    // Indexes 2, 4 and 5 are Format, Slideshow and Orb in the title list above; only these three
    // identifiers are pinned.
    EXPECT_EQ(identifiers[2], "com.corbanix.vxoffice.format");
    EXPECT_EQ(identifiers[4], "com.corbanix.vxoffice.slideshow");
    EXPECT_EQ(identifiers[5], "com.corbanix.vxoffice.orb");
}

TEST(MainMenuTest, FileHasTheSuitesItemsAroundTheStandardOnes) {
    // File leads with the group of New, New Window, Open and All Files, then the Close Window and
    // Quit group, then Save and Print; only items that have a key show a bracket, so Print and the
    // New submenu's entries have none.
    EXPECT_EQ(describeMenu(builtMenu(), "File"),
              (std::vector<std::string>{
                  "[File]",
                  "  --",
                  "    New… -> menuNew [Ctrl+n]",
                  "    [New]",
                  "      Lumra Page -> menuNewLumra",
                  "      Document -> menuNewDoc",
                  "      Spreadsheet -> menuNewSheet",
                  "      Presentation -> menuNewSlides",
                  "      PDF (merge, pictures, blank)… -> menuNewPdf",
                  "    New Window -> menuNewWindow [Ctrl+Alt+n]",
                  "    Open… -> menuOpen [Ctrl+o]",
                  "    All Files -> menuHome [Ctrl+Shift+h]",
                  "  --",
                  "    Close Window -> menuCloseWindow [Ctrl+w]",
                  "    Quit -> menuQuit [Ctrl+q]",
                  "  --",
                  "    Save -> menuSave [Ctrl+s]",
                  "    Print… -> menuPrint",
              }));
}

TEST(MainMenuTest, WithoutSeveralWindowsThereIsNoNewWindow) {
    auto lines = describeMenu(builtMenu(MainMenuOptions{false, SuiteKey::commandKey("k")}), "File");
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "    New Window -> menuNewWindow [Ctrl+Alt+n]"), 0);
    // The full File menu above has 18 lines; dropping New Window alone leaves 17, so nothing else
    // may vanish with it.
    EXPECT_EQ(lines.size(), 17u);
}

TEST(MainMenuTest, EditReplacesUndoRedoAndSelectAllInTheirPlaces) {
    // Undo, Redo and Select All carry the app's own actions in the standard places, while Cut,
    // Copy, Paste and Delete keep plain action names.
    EXPECT_EQ(describeMenu(builtMenu(), "Edit"), (std::vector<std::string>{
                                                     "[Edit]",
                                                     "  --",
                                                     "    Undo -> menuUndo [Ctrl+z]",
                                                     "    Redo -> menuRedo [Ctrl+Shift+z]",
                                                     "  --",
                                                     "    Cut -> cut [Ctrl+x]",
                                                     "    Copy -> copy [Ctrl+c]",
                                                     "    Paste -> paste [Ctrl+v]",
                                                     "    Delete -> delete",
                                                     "    Select All -> menuSelectAll [Ctrl+a]",
                                                     "  --",
                                                     "    Find… -> menuFind [Ctrl+f]",
                                                 }));
}

TEST(MainMenuTest, CutCopyAndPasteStayTheSystems) {
    auto menu = builtMenu();
    std::vector<std::string> bySystem;
    forEachCommand(menu, [&](const MenuElement& command) {
        // Collected in walk order: the four from Edit first, then minimize and about from later
        // menus.
        if (command.performedBySystem) bySystem.push_back(command.action);
    });
    EXPECT_EQ(bySystem,
              (std::vector<std::string>{"cut", "copy", "paste", "delete", "minimize", "about"}));
}

TEST(MainMenuTest, FormatSlideshowAndViewCarryTheSuitesCommands) {
    auto menu = builtMenu();
    // Format and Slideshow hold their commands directly, with no inline group, so the items sit at
    // two spaces; View wraps its one item in a group.
    EXPECT_EQ(describeMenu(menu, "Format"),
              (std::vector<std::string>{"[Format]", "  Bold -> menuBold [Ctrl+b]",
                                        "  Italic -> menuItalic [Ctrl+i]",
                                        "  Underline -> menuUnderline [Ctrl+u]"}));
    EXPECT_EQ(describeMenu(menu, "View"),
              (std::vector<std::string>{"[View]", "  --",
                                        "    Enter Full Screen -> menuFullScreen [F11]"}));
    EXPECT_EQ(
        describeMenu(menu, "Slideshow"),
        (std::vector<std::string>{"[Slideshow]", "  Play Slideshow -> menuPresent [Ctrl+Return]",
                                  "  Play in Presenter View -> menuPresenter [Ctrl+Alt+Return]"}));
}

TEST(MainMenuTest, OrbHasItsThreeGroups) {
    EXPECT_EQ(describeMenu(builtMenu(), "Orb"),
              (std::vector<std::string>{
                  "[Orb]",
                  "  --",
                  "    Command… -> menuOrb [Ctrl+k]",
                  "    Listen -> menuListen [Ctrl+Shift+k]",
                  "  --",
                  "    Browser -> menuBrowser [Ctrl+Alt+b]",
                  "    AI Assistant -> menuAssistant [Ctrl+Alt+a]",
                  "    Social -> menuSocial [Ctrl+Alt+s]",
                  "    Films & TV -> menuWatch [Ctrl+Alt+p]",
                  "    Mail -> menuMail [Ctrl+Alt+e]",
                  "    Notes -> menuNotes [Ctrl+Alt+j]",
                  "    Library -> menuLibrary [Ctrl+Shift+l]",
                  "    Videos -> menuVideos [Ctrl+Alt+v]",
                  "  --",
                  "    Orb Settings… -> menuOrbSettings",
              }));
}

TEST(MainMenuTest, TheOrbCommandCarriesTheShortcutSetting) {
    auto lines = describeMenu(builtMenu(MainMenuOptions{true, SuiteKey::commandShift("o")}), "Orb");
    // With commandShift("o") as the Orb key, the third line, the first command after the group
    // marker, shows Ctrl+Shift+o.
    EXPECT_EQ(lines[2], "    Command… -> menuOrb [Ctrl+Shift+o]");
}

TEST(MainMenuTest, NoKeyIsUsedTwice) {
    std::set<std::string> seen;
    forEachCommand(builtMenu(), [&](const MenuElement& command) {
        if (!command.key) return;
        // A key's identity is its three modifier flags as 0/1 digits plus the key name, so
        // Ctrl+Shift+z becomes "101z" and differs from Ctrl+z's "100z".
        auto key = std::to_string(command.key->control) + std::to_string(command.key->alt) +
                   std::to_string(command.key->shift) + command.key->key;
        // insert returns false in second on a repeat, and the failure names the later command that
        // reuses the key.
        EXPECT_TRUE(seen.insert(key).second) << command.title;
    });
}

TEST(MainMenuTest, EveryCommandOfTheApplicationHasOneRouteAndEveryRouteOneCommand) {
    std::multiset<std::string> actions;
    forEachCommand(builtMenu(), [&](const MenuElement& command) {
        // Commands the system performs, such as cut, need no route and are left out of the count.
        if (command.performedBySystem) return;
        // A multiset keeps duplicates, so an action used by two commands counts 2 and fails the
        // check below.
        actions.insert(command.action);
        EXPECT_NE(MenuActionRoute::find(command.action), nullptr) << command.action;
    });
    for (const auto& route : MenuActionRoute::all()) {
        // The other direction: each route's action must appear exactly once among the app's
        // commands, so a route without a menu item fails too.
        EXPECT_EQ(actions.count(std::string(route.action)), 1u) << route.action;
    }
}

TEST_F(AppFixture, TheShownMenuIsBuiltAndValidated) {
    // Activation builds the menu and hands it to the fake menu bar, whose shown holds the last
    // menu given.
    app_.applicationDidActivate();
    ASSERT_TRUE(menuBar_.shown);
    EXPECT_EQ(describeMenu(*menuBar_.shown, "View")[2],
              "    Enter Full Screen -> menuFullScreen [F11]");
    // Choosing an item only queues the work; the second scene connects once the queue drains.
    menuBar_.choose("menuNewWindow");
    platform_.queue().drain();
    EXPECT_EQ(scenes_.connectedScenes().size(), 2u);
}

// One row: a key as the suite writes it, and the shortcut this desktop must use for it.
struct KeyCase {
    SuiteKey suite;
    KeyShortcut desktop;
};

class DesktopKeysTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DesktopKeysTest, MapsTheSuitesKeysToThisDesktops) {
    EXPECT_EQ(desktopShortcut(GetParam().suite), GetParam().desktop);
}

// KeyShortcut fields read key, Ctrl, Alt, Shift, as the rows show. Command maps to Ctrl. The
// option modifier gives Alt for n and Return, but Shift for l, t and Left. commandControl("f")
// becomes F11 with no modifier, a carriage return becomes Return, a space becomes space, and F5
// passes through bare.
INSTANTIATE_TEST_SUITE_P(
    Keys, DesktopKeysTest,
    ::testing::Values(KeyCase{SuiteKey::commandKey("s"), KeyShortcut{"s", true}},
                      KeyCase{SuiteKey::commandShift("z"), KeyShortcut{"z", true, false, true}},
                      KeyCase{SuiteKey::commandOption("n"), KeyShortcut{"n", true, true}},
                      KeyCase{SuiteKey::commandKey("\r"), KeyShortcut{"Return", true}},
                      KeyCase{SuiteKey::commandOption("\r"), KeyShortcut{"Return", true, true}},
                      KeyCase{SuiteKey::commandControl("f"), KeyShortcut{"F11"}},
                      KeyCase{SuiteKey::commandOption("l"), KeyShortcut{"l", true, false, true}},
                      KeyCase{SuiteKey::commandOption("t"), KeyShortcut{"t", true, false, true}},
                      KeyCase{SuiteKey::commandOption("Left"),
                              KeyShortcut{"Left", true, false, true}},
                      KeyCase{SuiteKey{" ", false, true}, KeyShortcut{"space", true, true}},
                      KeyCase{SuiteKey::commandShift(" "), KeyShortcut{"space", true, false, true}},
                      KeyCase{SuiteKey{"F5"}, KeyShortcut{"F5"}}));

// --- The Orb's key, from its shortcut setting --------------------------------------------------

struct OrbKeyCase {
    // Row name, used both to print a failing row and as the generated test's name.
    const char* name;
    Json setting;  // the stored "shortcut"; null: nothing stored
    KeyShortcut desktop;
    // Text that shortcutLabel must produce for the desktop shortcut.
    const char* label;
};

// Lets gtest print a row by its name rather than as raw bytes.
void PrintTo(const OrbKeyCase& row, std::ostream* out) {
    *out << row.name;
}

class OrbShortcutTest : public ContextFixture, public ::testing::WithParamInterface<OrbKeyCase> {};

TEST_P(OrbShortcutTest, TakesTheKeyFromTheSetting) {
    const auto& row = GetParam();
    // Stores {"shortcut": setting} under the Orb settings key only for non-null rows, so
    // NothingStored reads a store with no Orb entry at all.
    if (!row.setting.is_null()) settings_.set(kOrbSettingsKey, Json{{"shortcut", row.setting}});

    const auto desktop = desktopShortcut(orbShortcut(settings_));

    EXPECT_EQ(desktop, row.desktop);
    // Labels put Shift before Ctrl and capitalise the key, e.g. Ctrl+Shift+space reads
    // "Shift+Ctrl+Space", an order unlike describe's.
    EXPECT_EQ(shortcutLabel(desktop), row.label);
    // Whatever the setting, the Orb's key is no other command's.
    std::set<std::string> seen;
    // Here a key's identity is its label, so two commands clash exactly when their labels match.
    forEachCommand(
        builtMenu(MainMenuOptions{true, orbShortcut(settings_)}), [&](const MenuElement& command) {
            if (!command.key) return;
            EXPECT_TRUE(seen.insert(shortcutLabel(*command.key)).second) << command.title;
        });
}

// Unknown text such as "ctrl-q" and a non-text value such as 5 both fall back to the Ctrl+K used
// when nothing is stored; the last argument names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Values, OrbShortcutTest,
    ::testing::Values(OrbKeyCase{"NothingStored", nullptr, KeyShortcut{"k", true}, "Ctrl+K"},
                      OrbKeyCase{"CmdK", "cmd-k", KeyShortcut{"k", true}, "Ctrl+K"},
                      OrbKeyCase{"OptSpace", "opt-space", KeyShortcut{"space", true, true},
                                 "Ctrl+Alt+Space"},
                      OrbKeyCase{"CmdJ", "cmd-j", KeyShortcut{"j", true}, "Ctrl+J"},
                      OrbKeyCase{"CmdShiftSpace", "cmd-shift-space",
                                 KeyShortcut{"space", true, false, true}, "Shift+Ctrl+Space"},
                      OrbKeyCase{"F5", "f5", KeyShortcut{"F5"}, "F5"},
                      OrbKeyCase{"AnyOtherText", "ctrl-q", KeyShortcut{"k", true}, "Ctrl+K"},
                      OrbKeyCase{"NotAText", 5, KeyShortcut{"k", true}, "Ctrl+K"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppFixture, ANewOrbShortcutRebuildsTheShownMenuOnce) {
    app_.applicationDidActivate();
    const auto shownBefore = menuBar_.showCount;

    // A new shortcut set through the settings handler rebuilds the menu and shows it again exactly
    // once.
    handleOrbSettings(context_, Json{{"set", {{"shortcut", "f5"}}}});

    EXPECT_EQ(menuBar_.showCount, shownBefore + 1);
    ASSERT_TRUE(menuBar_.shown);
    // f5 carries no modifier, so the Orb command's bracket holds F5 alone.
    EXPECT_EQ(describeMenu(*menuBar_.shown, "Orb")[2], "    Command… -> menuOrb [F5]");

    // Same shortcut again with another field changed: the show count stays the same, so an
    // unchanged shortcut causes no rebuild.
    handleOrbSettings(context_, Json{{"set", {{"shortcut", "f5"}, {"face", "orb"}}}});
    EXPECT_EQ(menuBar_.showCount, shownBefore + 1);
}

}  // namespace
}  // namespace vx::test

namespace vx::test {
namespace {

// The browser takes its keys before the page; none may shadow a command of the main menu,
// whatever key the Orb's setting gives its command.
TEST(BrowserKeysTest, TwelveKeysThatNoMenuCommandUses) {
    // The browser's own key commands; their count is pinned at 12.
    const auto browserKeys = browserKeyCommands();
    ASSERT_EQ(browserKeys.size(), 12u);
    std::set<std::string> own;
    for (const auto& command : browserKeys) {
        // No two browser commands share a label.
        EXPECT_TRUE(own.insert(shortcutLabel(command.key)).second) << command.title;
    }
    // The menu is checked with the Orb on k, the default, and on j, one of the settable keys,
    // since the Orb command's key moves with the setting.
    for (const char* orbKey : {"k", "j"}) {
        forEachCommand(builtMenu(MainMenuOptions{true, SuiteKey::commandKey(orbKey)}),
                       [&](const MenuElement& command) {
                           if (!command.key) return;
                           EXPECT_FALSE(own.count(shortcutLabel(*command.key))) << command.title;
                       });
    }
    // Two rows are pinned by position: index 6's label is "Shift+Ctrl+Bracketright", and index 2
    // is Ctrl+Alt+w in key, Ctrl, Alt, Shift order.
    EXPECT_EQ(shortcutLabel(browserKeys[6].key), "Shift+Ctrl+Bracketright");
    EXPECT_EQ(browserKeys[2].key, (KeyShortcut{"w", true, true, false}));
}

}  // namespace
}  // namespace vx::test
