/*
 * Turns the standard main menu into the application's through a fixed sequence of MenuBuilder
 * edits. Each edit is anchored on an identifier from StandardMenus or one defined here. Every
 * shortcut goes through desktopShortcut, so the menus show this desktop's keys rather than the
 * suite's. Order matters: the Orb menu is anchored on the Slideshow menu, so Slideshow must be
 * inserted first. Any edit whose anchor is not found is skipped without notice.
 */
#include "app/MainMenu.h"

#include <utility>
#include <vector>

#include "app/DesktopKeys.h"
#include "app/MenuBuilder.h"
#include "app/StandardMenus.h"
#include "platform/MenuBar.h"

namespace vx {

namespace {

using Element = MenuElement;

// These identifiers let later edits anchor on the menus added here, as the Orb menu anchors on the
// Slideshow identifier.
constexpr const char* kFormatMenu = "com.corbanix.vxoffice.format";
constexpr const char* kSlideshowMenu = "com.corbanix.vxoffice.slideshow";
constexpr const char* kOrbMenu = "com.corbanix.vxoffice.orb";

Element keyCommand(std::string title, std::string action, const SuiteKey& key) {
    return Element::command(std::move(title), std::move(action), desktopShortcut(key));
}

Element plainCommand(std::string title, std::string action) {
    return Element::command(std::move(title), std::move(action));
}

// A titleless section with no identifier of its own.
Element inlineGroup(std::vector<Element> children) {
    return Element::group({}, std::move(children));
}

// The group goes at the start of File. New Window appears only when several scenes are supported,
// and its option+command N shows as Ctrl+Alt+N.
Element fileItems(const MainMenuOptions& options) {
    std::vector<Element> items{
        keyCommand("New…", "menuNew", SuiteKey::commandKey("n")),
        Element::menu(
            "New", {},
            {plainCommand("Lumra Page", "menuNewLumra"), plainCommand("Document", "menuNewDoc"),
             plainCommand("Spreadsheet", "menuNewSheet"),
             plainCommand("Presentation", "menuNewSlides"),
             plainCommand("PDF (merge, pictures, blank)…", "menuNewPdf")})};
    if (options.supportsMultipleScenes) {
        items.push_back(keyCommand("New Window", "menuNewWindow", SuiteKey::commandOption("n")));
    }
    items.push_back(keyCommand("Open…", "menuOpen", SuiteKey::commandKey("o")));
    items.push_back(keyCommand("All Files", "menuHome", SuiteKey::commandShift("h")));
    return inlineGroup(std::move(items));
}

Element orbMenu(const MainMenuOptions& options) {
    // The Command… key comes from options, so the Orb setting decides it. Library's option+command
    // L is in the exception table and shows as Ctrl+Shift+L, not Ctrl+Alt+L.
    return Element::menu(
        "Orb", kOrbMenu,
        {inlineGroup({keyCommand("Command…", "menuOrb", options.orbShortcut),
                      keyCommand("Listen", "menuListen", SuiteKey::commandShift("k"))}),
         inlineGroup({keyCommand("Browser", "menuBrowser", SuiteKey::commandOption("b")),
                      keyCommand("AI Assistant", "menuAssistant", SuiteKey::commandOption("a")),
                      keyCommand("Social", "menuSocial", SuiteKey::commandOption("s")),
                      keyCommand("Films & TV", "menuWatch", SuiteKey::commandOption("p")),
                      keyCommand("Mail", "menuMail", SuiteKey::commandOption("e")),
                      keyCommand("Notes", "menuNotes", SuiteKey::commandOption("j")),
                      keyCommand("Library", "menuLibrary", SuiteKey::commandOption("l")),
                      keyCommand("Videos", "menuVideos", SuiteKey::commandOption("v"))}),
         inlineGroup({plainCommand("Orb Settings…", "menuOrbSettings")})});
}

}  // namespace

void buildMainMenu(MenuBuilder& builder, const MainMenuOptions& options) {
    // 1-2. The suite's File items around the standard ones.
    builder.insertChildAtStart(fileItems(options), StandardMenus::kFile);
    // Save and Print go after the standard File items, while fileItems went before them.
    builder.insertChildAtEnd(inlineGroup({keyCommand("Save", "menuSave", SuiteKey::commandKey("s")),
                                          plainCommand("Print…", "menuPrint")}),
                             StandardMenus::kFile);

    // 3. The pages format and find for themselves.
    builder.remove(StandardMenus::kFormat);
    builder.remove(StandardMenus::kFind);

    // 4-5. Undo, Redo and Select All go through the page's key bridge; Cut, Copy and Paste stay.
    builder.replaceChildren(StandardMenus::kUndoRedo, [](std::vector<Element>) {
        // The standard Undo and Redo children are discarded and replaced by the suite's two
        // commands.
        return std::vector<Element>{keyCommand("Undo", "menuUndo", SuiteKey::commandKey("z")),
                                    keyCommand("Redo", "menuRedo", SuiteKey::commandShift("z"))};
    });
    builder.replaceChildren(StandardMenus::kStandardEdit, [](std::vector<Element> children) {
        for (auto& child : children) {
            // Select All is found by its action, not its position, and replaced in place, so the
            // other standard editing commands keep their order.
            if (child.kind == Element::Kind::command && child.action == MenuBar::kSelectAllAction) {
                child = keyCommand("Select All", "menuSelectAll", SuiteKey::commandKey("a"));
            }
        }
        return children;
    });

    // 6. Find, right after the standard editing commands.
    builder.insertSiblingAfter(
        inlineGroup({keyCommand("Find…", "menuFind", SuiteKey::commandKey("f"))}),
        StandardMenus::kStandardEdit);

    // 7-9. The suite's own menus.
    builder.insertSiblingAfter(
        Element::menu("Format", kFormatMenu,
                      {keyCommand("Bold", "menuBold", SuiteKey::commandKey("b")),
                       keyCommand("Italic", "menuItalic", SuiteKey::commandKey("i")),
                       keyCommand("Underline", "menuUnderline", SuiteKey::commandKey("u"))}),
        StandardMenus::kEdit);
    // "\r" maps to Return, so Play Slideshow shows Ctrl+Return and Presenter View shows
    // Ctrl+Alt+Return.
    builder.insertSiblingAfter(
        Element::menu(
            "Slideshow", kSlideshowMenu,
            {keyCommand("Play Slideshow", "menuPresent", SuiteKey::commandKey("\r")),
             keyCommand("Play in Presenter View", "menuPresenter", SuiteKey::commandOption("\r"))}),
        StandardMenus::kView);
    // If the Slideshow menu were absent, parentOf would find nothing and the Orb menu would be
    // dropped without notice.
    builder.insertSiblingAfter(orbMenu(options), kSlideshowMenu);

    // 10. The application's own full screen in place of the desktop's.
    builder.remove(StandardMenus::kFullScreen);
    // control+command F is in the exception table, so Enter Full Screen shows F11 and leaves
    // Ctrl+F to the page's find.
    builder.insertChildAtStart(inlineGroup({keyCommand("Enter Full Screen", "menuFullScreen",
                                                       SuiteKey::commandControl("f"))}),
                               StandardMenus::kView);
}

}  // namespace vx
