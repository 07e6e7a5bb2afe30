/*
 * Builds the one table that pairs each main-menu action name with its target and handler, and
 * looks actions up in it. Small factories wrap page operations into functions over a
 * WebViewController: running a script, sending a key, loading a path or toggling a panel.
 * onOwnPage, onFrontPage and onApplication attach these to an action and a target. all builds the
 * table once on first use. find scans it and returns a pointer into that static vector, which
 * stays valid for the rest of the program.
 */
#include "app/MenuActionRoute.h"

#include <algorithm>
#include <string>

#include "app/AppDelegate.h"
#include "app/StandardMenus.h"
#include "content/OfficeApp.h"
#include "core/ScriptCall.h"
#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"

namespace vx {

namespace {

using Target = MenuActionRoute::Target;

std::function<void(WebViewController&)> script(std::string source) {
    // The source is moved into the closure once, and each call runs the same script text again.
    return [source = std::move(source)](WebViewController& page) { page.runScript(source); };
}

std::function<void(WebViewController&)> pageCommand(const std::string& command) {
    // Calls the page's command function with the command as its only argument, for example "save"
    // for menuSave.
    return script(scriptCall(WebViewController::kCommandFunction, {command}));
}

std::function<void(WebViewController&)> key(char letter, bool shift = false) {
    // The letter goes to the page as a key, with shift when asked: menuRedo sends z with shift, to
    // match its Shift+Ctrl+Z.
    return [letter, shift](WebViewController& page) { page.sendKey(letter, shift); };
}

std::function<void(WebViewController&)> newDocument(OfficeApp kind) {
    return [kind](WebViewController& page) { page.newDocument(kind); };
}

std::function<void(WebViewController&)> load(std::string path) {
    return [path = std::move(path)](WebViewController& page) { page.load(path); };
}

std::function<void(WebViewController&)> togglePanel(std::string kind) {
    return [kind = std::move(kind)](WebViewController& page) {
        // The same object is sent on every call, so one menu item both opens and closes the panel.
        page.handlePanel(Json{{"kind", kind}, {"show", "toggle"}});
    };
}

// Home: back to the start page, unless the page already is it.
void goHome(WebViewController& page) {
    if (page.currentApp()) page.load(WebViewController::kStartPage);
}

void openBrowser(WebViewController& page) {
    page.openBrowser({}, std::nullopt, false);
}

void openOrbSettings(WebViewController& page) {
    page.callWindowFunction("vxOrbOpenSettings", Json::object());
}

void presentOpenPicker(WebViewController& page) {
    page.presentOpenPicker();
}

MenuActionRoute onOwnPage(std::string_view action, std::function<void(WebViewController&)> onPage) {
    // Each route sets only the function for its target and leaves the other null, so callers must
    // choose the function by target.
    return MenuActionRoute{action, Target::ownPageFirst, std::move(onPage), nullptr};
}

MenuActionRoute onFrontPage(std::string_view action,
                            std::function<void(WebViewController&)> onPage) {
    return MenuActionRoute{action, Target::frontPage, std::move(onPage), nullptr};
}

MenuActionRoute onApplication(std::string_view action, std::function<void(AppDelegate&)> run) {
    return MenuActionRoute{action, Target::application, nullptr, std::move(run)};
}

// action is a string_view, so every name must be a literal or other storage that lives as long as
// the static table. An action left out of this list gets no route from find.
std::vector<MenuActionRoute> makeRoutes() {
    return {
        onOwnPage("menuNew", pageCommand("new")),
        onOwnPage("menuSave", pageCommand("save")),
        onOwnPage("menuPrint", pageCommand("print")),
        onOwnPage("menuPresent", pageCommand("present")),
        onOwnPage("menuPresenter", pageCommand("presenter")),
        onApplication("menuNewWindow", [](AppDelegate& app) { app.menuNewWindow(); }),
        onFrontPage("menuNewLumra", newDocument(OfficeApp::lumra)),
        onFrontPage("menuNewDoc", newDocument(OfficeApp::doc)),
        onFrontPage("menuNewSheet", newDocument(OfficeApp::sheets)),
        onFrontPage("menuNewSlides", newDocument(OfficeApp::slides)),
        onFrontPage("menuNewPdf", newDocument(OfficeApp::pdf)),
        onOwnPage("menuHome", goHome),
        onOwnPage("menuOpen", presentOpenPicker),
        onFrontPage("menuBold", key('b')),
        onFrontPage("menuItalic", key('i')),
        onFrontPage("menuUnderline", key('u')),
        onFrontPage("menuUndo", key('z')),
        onFrontPage("menuRedo", key('z', true)),
        onFrontPage("menuSelectAll", key('a')),
        onFrontPage("menuFind", key('f')),
        onOwnPage("menuOrb", script(scriptCall("vxOrb.command"))),
        onOwnPage("menuListen", script(scriptCall("vxOrb.listen"))),
        onOwnPage("menuNotes", script(scriptCall("vxOrb.run", {"my notes"}))),
        onOwnPage("menuBrowser", openBrowser),
        onOwnPage("menuLibrary", load(appPagePath(OfficeApp::orb))),
        onOwnPage("menuVideos", load(appPagePath(OfficeApp::video))),
        onOwnPage("menuOrbSettings", openOrbSettings),
        onOwnPage("menuAssistant", togglePanel("ai")),
        onOwnPage("menuSocial", togglePanel("social")),
        onOwnPage("menuWatch", togglePanel("watch")),
        onOwnPage("menuMail", togglePanel("mail")),
        onApplication("menuFullScreen", [](AppDelegate& app) { app.menuFullScreen(); }),
        onApplication(StandardMenus::kCloseWindowAction,
                      [](AppDelegate& app) { app.menuCloseWindow(); }),
        onApplication(StandardMenus::kQuitAction, [](AppDelegate& app) { app.menuQuit(); }),
    };
}

}  // namespace

const std::vector<MenuActionRoute>& MenuActionRoute::all() {
    // A function-local static, so the table is built on the first call and that initialisation is
    // thread-safe under the language rules.
    static const std::vector<MenuActionRoute> routes = makeRoutes();
    return routes;
}

const MenuActionRoute* MenuActionRoute::find(std::string_view action) {
    const auto& routes = all();
    auto found = std::find_if(routes.begin(), routes.end(), [action](const MenuActionRoute& route) {
        return route.action == action;
    });
    // The first match is returned, and each action is listed once. An unknown action gives
    // nullptr.
    return found == routes.end() ? nullptr : &*found;
}

}  // namespace vx
