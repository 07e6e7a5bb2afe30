/*
 * Builds the application's menu bar from a MenuElement tree and routes what its items do. show
 * registers one application action per command name, records where each item sits in placed_ so
 * setTitle can rebuild it, and turns the bar on in every current and later application window not
 * marked with kLeftOut. Activations reach perform through Signals::activated: ordinary commands go
 * to the handler stored by show, while system commands act on the active window, editing ones on
 * its focused widget and minimize and about on the window. forgetActions takes this object's
 * actions and their keys back out of the application, before each rebuild and on destruction.
 */
#include "platform/gtk/GtkMenuBar.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <utility>

#include "Version.h"
#include "core/ThreadCheck.h"
#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/GtkPlatform.h"

namespace vx {

namespace {

// Set on a window that keeps the menu bar out.
constexpr const char* kLeftOut = "vx-menu-bar-left-out";

// A web view's editing command, and the GTK widget action that does the same in a text field.
struct EditingAction {
    const char* action;
    const char* webCommand;
    const char* widgetAction;
};

// Pairs each MenuBar editing action name with the WebKit command sent to a focused web view and
// the GTK widget action tried on any other focused widget.
constexpr EditingAction kEditingActions[] = {
    {MenuBar::kCutAction, WEBKIT_EDITING_COMMAND_CUT, "clipboard.cut"},
    {MenuBar::kCopyAction, WEBKIT_EDITING_COMMAND_COPY, "clipboard.copy"},
    {MenuBar::kPasteAction, WEBKIT_EDITING_COMMAND_PASTE, "clipboard.paste"},
    {MenuBar::kDeleteAction, "Delete", "selection.delete"},
    {MenuBar::kSelectAllAction, WEBKIT_EDITING_COMMAND_SELECT_ALL, "selection.select-all"},
    {MenuBar::kUndoAction, WEBKIT_EDITING_COMMAND_UNDO, "text.undo"},
    {MenuBar::kRedoAction, WEBKIT_EDITING_COMMAND_REDO, "text.redo"},
};

// Linear search by action name; null for any action not in the table, which lets perform fall
// through to its minimize and about cases.
const EditingAction* editingAction(const std::string& action) {
    for (const auto& editing : kEditingActions) {
        if (action == editing.action) return &editing;
    }
    return nullptr;
}

// Walks from the window's focus widget up through its parents. The first web view met gets the
// WebKit command and ends the walk; otherwise the walk ends at the first widget for which GTK
// reports the widget action as activated. With no focus widget, nothing happens.
void runEditing(GtkWindow* window, const EditingAction& editing) {
    for (GtkWidget* widget = gtk_root_get_focus(GTK_ROOT(window)); widget;
         widget = gtk_widget_get_parent(widget)) {
        if (WEBKIT_IS_WEB_VIEW(widget)) {
            webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(widget), editing.webCommand);
            return;
        }
        if (gtk_widget_activate_action(widget, editing.widgetAction, nullptr)) return;
    }
}

void showAbout(GtkWindow* window) {
    gtk_show_about_dialog(window, "program-name", kProgramName, "version", kVersion, nullptr);
}

// One per registered action, created in addCommand and deleted by Signals::freeTarget when the
// signal connection is torn down, so the action's callback can reach this bar and the command's
// name and flag.
struct ActionTarget {
    GtkMenuBar* bar;
    std::string action;
    bool bySystem;
};

}  // namespace

struct GtkMenuBar::Signals {
    static void activated(GSimpleAction*, GVariant*, gpointer data) {
        auto* target = static_cast<ActionTarget*>(data);
        guardGlibCallback("menu action " + target->action,
                          [&] { target->bar->perform(target->action, target->bySystem); });
    }

    static void freeTarget(gpointer data, GClosure*) { delete static_cast<ActionTarget*>(data); }

    // Used both as the window-added handler and directly by show for windows that already exist;
    // windows that are not application windows, and those marked by leaveOut, keep their setting.
    static void windowAdded(GtkApplication*, GtkWindow* window, gpointer) {
        if (GTK_IS_APPLICATION_WINDOW(window) && !g_object_get_data(G_OBJECT(window), kLeftOut)) {
            gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), TRUE);
        }
    }
};

GtkMenuBar::GtkMenuBar(GtkPlatform& platform) : platform_(platform) {}

// The marker is set before the bar is hidden so that a later show, which calls
// Signals::windowAdded for every window, does not turn it back on. Plain GtkWindows are ignored.
void GtkMenuBar::leaveOut(GtkWindow* window) {
    if (!GTK_IS_APPLICATION_WINDOW(window)) return;
    g_object_set_data(G_OBJECT(window), kLeftOut, GINT_TO_POINTER(1));
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), FALSE);
}

// Without an application there is nothing to disconnect or unregister, so the destructor returns
// early.
GtkMenuBar::~GtkMenuBar() {
    GtkApplication* application = platform_.application();
    if (!application) return;
    if (windowAdded_) g_signal_handler_disconnect(application, windowAdded_);
    forgetActions(application);
}

// Modifiers come in the fixed order Control, Alt, Shift, then the key name unchanged; control and
// shift with key "n" give "<Control><Shift>n".
std::string GtkMenuBar::accelerator(const KeyShortcut& key) {
    std::string text;
    if (key.control) text += "<Control>";
    if (key.alt) text += "<Alt>";
    if (key.shift) text += "<Shift>";
    return text + key.key;
}

// The handler is stored before the application check, so it is kept even when nothing can be built
// yet.
void GtkMenuBar::show(const MenuElement& mainMenu, ActionHandler handler) {
    VX_MAIN_THREAD_ONLY(platform_.mainQueue());
    handler_ = std::move(handler);
    GtkApplication* application = platform_.application();
    if (!application) return;
    // Old actions are removed first so that addCommand's lookup cannot find one from the previous
    // menu, and placed_ is cleared because its sections belong to the old bar.
    forgetActions(application);
    placed_.clear();

    bar_ = GObjectPtr<GMenu>::adopt(g_menu_new());
    for (const auto& menu : mainMenu.children) append(bar_.get(), menu, application);
    gtk_application_set_menubar(application, G_MENU_MODEL(bar_.get()));

    // The handler is connected only once across repeated show calls; the loop that follows covers
    // windows opened before it existed.
    if (!windowAdded_) {
        windowAdded_ = g_signal_connect(application, "window-added",
                                        G_CALLBACK(Signals::windowAdded), nullptr);
    }
    for (GList* window = gtk_application_get_windows(application); window; window = window->next) {
        Signals::windowAdded(application, GTK_WINDOW(window->data), nullptr);
    }
}

// GMenu cannot relabel an item in place, so the item is copied with its attributes from the
// section, relabelled, removed and inserted again at the same index. Unknown actions and unchanged
// titles leave the menu untouched.
void GtkMenuBar::setTitle(const std::string& action, const std::string& title) {
    VX_MAIN_THREAD_ONLY(platform_.mainQueue());
    auto found = placed_.find(action);
    if (found == placed_.end() || found->second.title == title) return;
    auto& placed = found->second;
    GMenu* section = placed.section.get();
    g_autoptr(GMenuItem) item = g_menu_item_new_from_model(G_MENU_MODEL(section), placed.index);
    g_menu_item_set_label(item, title.c_str());
    g_menu_remove(section, placed.index);
    g_menu_insert_item(section, placed.index, item);
    placed.title = title;
}

// Each accelerator is cleared with an empty null-terminated list before the action goes. Only
// names in actions_ are touched, so actions the application registered elsewhere stay.
void GtkMenuBar::forgetActions(GtkApplication* application) {
    const char* none[] = {nullptr};
    for (const auto& action : actions_) {
        std::string detailed = "app." + action;
        gtk_application_set_accels_for_action(application, detailed.c_str(), none);
        g_action_map_remove_action(G_ACTION_MAP(application), action.c_str());
    }
    actions_.clear();
}

// Recurses depth first: a group becomes an untitled section and a menu a submenu with the
// element's title, each built into a fresh GMenu before it is attached.
void GtkMenuBar::append(GMenu* into, const MenuElement& element, GtkApplication* application) {
    switch (element.kind) {
        case MenuElement::Kind::command:
            addCommand(into, element, application);
            return;
        case MenuElement::Kind::group:
        case MenuElement::Kind::menu: {
            auto children = GObjectPtr<GMenu>::adopt(g_menu_new());
            for (const auto& child : element.children) append(children.get(), child, application);
            if (element.kind == MenuElement::Kind::group) {
                g_menu_append_section(into, nullptr, G_MENU_MODEL(children.get()));
            } else {
                g_menu_append_submenu(into, element.title.c_str(), G_MENU_MODEL(children.get()));
            }
            return;
        }
    }
}

void GtkMenuBar::addCommand(GMenu* into, const MenuElement& command, GtkApplication* application) {
    const std::string& name = command.action;
    // A name GLib rejects yields no action and no menu item at all.
    if (!g_action_name_is_valid(name.c_str())) return;
    // A name already in the map reuses the existing action, so for a repeated name the first
    // command's performedBySystem decides how it runs, while every command still gets its own
    // item.
    if (!g_action_map_lookup_action(G_ACTION_MAP(application), name.c_str())) {
        g_autoptr(GSimpleAction) action = g_simple_action_new(name.c_str(), nullptr);
        g_signal_connect_data(action, "activate", G_CALLBACK(Signals::activated),
                              new ActionTarget{this, name, command.performedBySystem},
                              Signals::freeTarget, GConnectFlags(0));
        g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action));
        actions_.push_back(name);
    }

    std::string detailed = "app." + name;
    g_autoptr(GMenuItem) item = g_menu_item_new(command.title.c_str(), detailed.c_str());
    if (command.key) {
        auto accel = accelerator(*command.key);
        if (command.performedBySystem && editingAction(name)) {
            // Shown only: the key stays with the focused widget, which does the same itself.
            g_menu_item_set_attribute(item, "accel", "s", accel.c_str());
        } else {
            // Registered as the action's accelerator, the key activates the action from any window
            // of the application, whatever widget has focus.
            const char* accels[] = {accel.c_str(), nullptr};
            gtk_application_set_accels_for_action(application, detailed.c_str(), accels);
        }
    }
    // The count before appending is the new item's position; for example a section holding 3 items
    // gives index 3.
    int index = g_menu_model_get_n_items(G_MENU_MODEL(into));
    g_menu_append_item(into, item);
    // The section is retained so setTitle can still reach it; for a repeated name the last placed
    // item wins.
    placed_[name] = Placed{GObjectPtr<GMenu>::retain(into), index, command.title};
}

// Commands not performed by the system go to the handler when one is set. System commands need an
// active window; an action that is neither an editing one nor minimize or about does nothing.
void GtkMenuBar::perform(const std::string& action, bool bySystem) {
    if (!bySystem) {
        if (handler_) handler_(action);
        return;
    }
    GtkApplication* application = platform_.application();
    GtkWindow* window = application ? gtk_application_get_active_window(application) : nullptr;
    if (!window) return;
    if (const auto* editing = editingAction(action)) {
        runEditing(window, *editing);
    } else if (action == kMinimizeAction) {
        gtk_window_minimize(window);
    } else if (action == kAboutAction) {
        showAbout(window);
    }
}

}  // namespace vx
