/*
 * Builds a browser's frame in GTK: a vertical root box holding the bar (buttons, address entry,
 * menu and a scrolling strip of tab chips), then a thin progress bar, then an overlay that holds
 * the current page with a toast on top. Every user action goes to the delegate through the static
 * Signals functions, which recover the view from their user data and, for buttons and chips, an
 * integer stored on the widget under kButtonKey or kChipKey. The delegate drives the view back
 * through its setters. root_ holds a sunk reference that the destructor drops last, after the
 * handlers that point at this view are disconnected.
 */
#include "platform/gtk/GtkBrowserView.h"

#include <gtk/gtk.h>

#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/GtkDisplayStyle.h"
#include "platform/gtk/GtkWebView.h"

namespace vx {

namespace {

// Keys of the integers stored on widgets: a chip's number on both of its buttons, and a
// BrowserButton value on a bar button.
constexpr const char* kChipKey = "vx-browser-chip";
constexpr const char* kButtonKey = "vx-browser-button";
constexpr const char* kReloadIcon = "view-refresh-symbolic";
constexpr const char* kStopIcon = "process-stop-symbolic";

// Bar colour 0.07, 0.10, 0.18; accent 0.42, 0.64, 1.0; toast 0.15, 0.23, 0.39 at 0.96.
constexpr const char* kStyle = R"css(
.vx-browser, .vx-browser-bar { background-color: rgb(18, 26, 46); color: white; }
.vx-browser-bar { padding: 6px 10px 6px 10px; }
.vx-browser-bar button { color: white; background: none; border: none; box-shadow: none;
  min-height: 30px; }
.vx-browser-bar button:hover { background-color: alpha(white, 0.08); }
.vx-browser-bar button:disabled { color: alpha(white, 0.3); }
.vx-browser-leave, .vx-browser-ai { font-size: 13px; font-weight: 600; }
.vx-browser-orb { color: rgb(107, 163, 255); font-size: 18px; font-weight: bold; }
.vx-browser-address { background-color: alpha(white, 0.12); color: white; border: none;
  border-radius: 8px; min-height: 30px; font-size: 13px; box-shadow: none; }
.vx-browser-address text placeholder { color: alpha(white, 0.55); }
.vx-browser-address text selection { background-color: alpha(rgb(107, 163, 255), 0.45);
  color: white; }
.vx-chip { border-radius: 7px; background-color: alpha(white, 0.06); min-height: 28px; }
.vx-chip.selected { background-color: alpha(white, 0.2); }
.vx-chip button { min-height: 24px; padding: 0 2px 0 8px; }
.vx-chip .vx-chip-title { font-size: 12px; font-weight: 500; opacity: 0.75; }
.vx-chip.selected .vx-chip-title { opacity: 1; }
.vx-chip .vx-chip-close { opacity: 0.7; min-width: 22px; min-height: 22px; padding: 0; }
progressbar.vx-browser-progress, progressbar.vx-browser-progress trough,
progressbar.vx-browser-progress progress { min-height: 2px; border: none; border-radius: 0; }
progressbar.vx-browser-progress trough { background: none; }
progressbar.vx-browser-progress progress { background-color: rgb(107, 163, 255); }
.vx-browser-content { background-color: white; }
.vx-toast { background-color: rgb(38, 59, 99); color: white; font-size: 13px; font-weight: 500;
  border-radius: 10px; padding: 8px 4px; min-height: 18px; opacity: 0;
  transition: opacity 300ms ease-in; }
.vx-toast.shown { opacity: 0.96; transition: opacity 200ms ease-out; }
)css";

void ensureStyle(GtkWidget* widget) {
    addDisplayStyle(gtk_widget_get_display(widget), "vx-browser-style", kStyle);
}

// What the key of `keyval` gives with Shift on this display's keyboard; `keyval` itself when it
// cannot tell.
guint shiftedKeyval(GdkDisplay* display, guint keyval) {
    // Only the first keycode that gives the keyval is tried; keys is freed even when the mapping
    // fails.
    GdkKeymapKey* keys = nullptr;
    int count = 0;
    guint shifted = keyval;
    if (gdk_display_map_keyval(display, keyval, &keys, &count) && count > 0) {
        guint translated = 0;
        // The same keycode in the same group, read with Shift held; the level and the consumed
        // modifiers are not needed.
        if (gdk_display_translate_key(display, keys[0].keycode, GDK_SHIFT_MASK, keys[0].group,
                                      &translated, nullptr, nullptr, nullptr)) {
            shifted = translated;
        }
    }
    g_free(keys);
    return shifted;
}

int chipOf(GtkWidget* widget) {
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kChipKey));
}

}  // namespace

struct GtkBrowserView::Signals {
    static void buttonClicked(GtkButton* button, gpointer self) {
        auto* view = static_cast<GtkBrowserView*>(self);
        // Read back from the integer that iconButton or buildBar stored on the button.
        const auto which = static_cast<BrowserButton>(
            GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), kButtonKey)));
        guardGlibCallback("browser button", [&] { view->delegate_.buttonTapped(which); });
    }
    static void chipClicked(GtkButton* button, gpointer self) {
        auto* view = static_cast<GtkBrowserView*>(self);
        const int chip = chipOf(GTK_WIDGET(button));
        guardGlibCallback("browser tab", [&] { view->delegate_.chipTapped(chip); });
    }
    static void chipCloseClicked(GtkButton* button, gpointer self) {
        auto* view = static_cast<GtkBrowserView*>(self);
        const int chip = chipOf(GTK_WIDGET(button));
        guardGlibCallback("browser tab close", [&] { view->delegate_.chipCloseTapped(chip); });
    }
    static void activated(GtkEntry* entry, gpointer self) {
        auto* view = static_cast<GtkBrowserView*>(self);
        // Copied before the delegate runs, so the text stays valid if the delegate changes the
        // entry.
        std::string text = gtk_editable_get_text(GTK_EDITABLE(entry));
        guardGlibCallback("address", [&] { view->delegate_.addressActivated(text); });
    }
    static void focusEntered(GtkEventControllerFocus*, gpointer self) {
        // editing_ follows the focus of the entry and is what isEditingAddress and
        // endAddressEditing read.
        static_cast<GtkBrowserView*>(self)->editing_ = true;
    }
    static void focusLeft(GtkEventControllerFocus*, gpointer self) {
        auto* view = static_cast<GtkBrowserView*>(self);
        // Cleared before the delegate is told, so the delegate already sees the address as not
        // being edited.
        view->editing_ = false;
        guardGlibCallback("address editing end", [&] { view->delegate_.addressEditingEnded(); });
    }
    static void menuEntry(GSimpleAction*, GVariant* parameter, gpointer self) {
        auto* view = static_cast<GtkBrowserView*>(self);
        // The parameter is the entry's position in the menu, set as its target in buildBar.
        const int entry = g_variant_get_int32(parameter);
        guardGlibCallback("browser menu", [&] { view->delegate_.menuEntryChosen(entry); });
    }
    static gboolean key(GtkWidget*, GVariant*, gpointer data) {
        auto* command = static_cast<std::pair<GtkBrowserView*, std::string>*>(data);
        guardGlibCallback("browser key",
                          [&] { command->first->delegate_.keyCommand(command->second); });
        // TRUE marks the shortcut as handled, so the key goes no further to the page or entry.
        return TRUE;
    }
    // The destroy notify of the pair allocated for each shortcut in buildKeys, called when the
    // action is freed.
    static void freeKey(gpointer data) {
        delete static_cast<std::pair<GtkBrowserView*, std::string>*>(data);
    }
};

GtkBrowserView::GtkBrowserView(BrowserViewConfiguration configuration,
                               BrowserViewDelegate& delegate)
    : configuration_(std::move(configuration)),
      delegate_(delegate),
      root_(GTK_WIDGET(g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)))) {
    ensureStyle(root_);
    gtk_widget_add_css_class(root_, "vx-browser");
    gtk_widget_set_hexpand(root_, TRUE);
    gtk_widget_set_vexpand(root_, TRUE);
    buildBar();

    content_ = gtk_overlay_new();
    gtk_widget_add_css_class(content_, "vx-browser-content");
    gtk_widget_set_vexpand(content_, TRUE);
    gtk_widget_set_hexpand(content_, TRUE);
    toast_ = gtk_label_new("");
    gtk_widget_add_css_class(toast_, "vx-toast");
    gtk_label_set_wrap(GTK_LABEL(toast_), TRUE);
    gtk_label_set_lines(GTK_LABEL(toast_), 2);
    gtk_label_set_ellipsize(GTK_LABEL(toast_), PANGO_ELLIPSIZE_END);
    gtk_label_set_justify(GTK_LABEL(toast_), GTK_JUSTIFY_CENTER);
    gtk_label_set_max_width_chars(GTK_LABEL(toast_), 60);
    gtk_widget_set_halign(toast_, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(toast_, GTK_ALIGN_END);
    gtk_widget_set_margin_bottom(toast_, 24);
    gtk_widget_set_size_request(toast_, -1, 34);
    gtk_widget_set_can_target(toast_, FALSE);
    gtk_overlay_add_overlay(GTK_OVERLAY(content_), toast_);
    // Appended after buildBar, so the box reads top to bottom: bar, progress bar, content.
    gtk_box_append(GTK_BOX(root_), content_);
    buildKeys();
}

GtkBrowserView::~GtkBrowserView() {
    // Takes the page widget out of the overlay first, so a page owned elsewhere is not destroyed
    // along with these widgets.
    showPage(nullptr);
    // Every handler whose data is this view is disconnected, so a signal arriving while a closing
    // window still holds the widgets finds no freed view.
    g_signal_handlers_disconnect_by_data(entry_, this);
    for (auto& [number, chip] : chips_) {
        for (GtkWidget* child = gtk_widget_get_first_child(chip.box); child;
             child = gtk_widget_get_next_sibling(child)) {
            g_signal_handlers_disconnect_by_data(child, this);
        }
    }
    for (GtkWidget* button : {back_, forward_, reload_}) {
        g_signal_handlers_disconnect_by_data(button, this);
    }
    if (GtkWidget* parent = gtk_widget_get_parent(root_)) {
        // A stack tracks its pages, so it must remove the child itself; any other parent is left
        // by unparenting.
        if (GTK_IS_STACK(parent)) {
            gtk_stack_remove(GTK_STACK(parent), root_);
        } else {
            gtk_widget_unparent(root_);
        }
    }
    // Whatever still holds the widgets (a closing window) finds them quiet.
    g_object_unref(actions_);
    g_object_unref(root_);
}

GtkWidget* GtkBrowserView::iconButton(const char* iconName, const char* label,
                                      BrowserButton button) {
    GtkWidget* widget = gtk_button_new_from_icon_name(iconName);
    gtk_widget_set_tooltip_text(widget, label);
    // An icon-only button has no text, so the label is also given to assistive tools.
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, label,
                                   -1);
    gtk_widget_set_size_request(widget, 32, 30);
    // A click leaves the keyboard focus where it was, on the page or the address.
    gtk_widget_set_focus_on_click(widget, FALSE);
    g_object_set_data(G_OBJECT(widget), kButtonKey, GINT_TO_POINTER(static_cast<int>(button)));
    g_signal_connect(widget, "clicked", G_CALLBACK(Signals::buttonClicked), this);
    return widget;
}

void GtkBrowserView::buildBar() {
    GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_widget_add_css_class(bar, "vx-browser-bar");
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);

    GtkWidget* leave = gtk_button_new_with_label("\u2039 VX Office");
    gtk_widget_add_css_class(leave, "vx-browser-leave");
    gtk_widget_set_tooltip_text(leave, "Back to VX Office");
    gtk_widget_set_focus_on_click(leave, FALSE);
    gtk_widget_set_margin_end(leave, 10);
    g_object_set_data(G_OBJECT(leave), kButtonKey,
                      GINT_TO_POINTER(static_cast<int>(BrowserButton::leave)));
    g_signal_connect(leave, "clicked", G_CALLBACK(Signals::buttonClicked), this);
    gtk_box_append(GTK_BOX(row), leave);

    back_ = iconButton("go-previous-symbolic", "Back", BrowserButton::back);
    forward_ = iconButton("go-next-symbolic", "Forward", BrowserButton::forward);
    reload_ = iconButton(kReloadIcon, "Reload", BrowserButton::reload);
    gtk_widget_set_margin_end(reload_, 8);
    for (GtkWidget* button : {back_, forward_, reload_}) gtk_box_append(GTK_BOX(row), button);

    entry_ = gtk_entry_new();
    gtk_widget_add_css_class(entry_, "vx-browser-address");
    gtk_widget_set_hexpand(entry_, TRUE);
    gtk_widget_set_margin_end(entry_, 8);
    gtk_entry_set_placeholder_text(GTK_ENTRY(entry_), "Search Google or type a web address");
    gtk_entry_set_input_purpose(GTK_ENTRY(entry_), GTK_INPUT_PURPOSE_URL);
    gtk_entry_set_input_hints(
        GTK_ENTRY(entry_),
        static_cast<GtkInputHints>(GTK_INPUT_HINT_NO_SPELLCHECK | GTK_INPUT_HINT_NO_EMOJI));
    g_signal_connect(entry_, "activate", G_CALLBACK(Signals::activated), this);
    GtkEventController* focus = gtk_event_controller_focus_new();
    g_signal_connect(focus, "enter", G_CALLBACK(Signals::focusEntered), this);
    g_signal_connect(focus, "leave", G_CALLBACK(Signals::focusLeft), this);
    gtk_widget_add_controller(entry_, focus);
    gtk_box_append(GTK_BOX(row), entry_);

    gtk_box_append(GTK_BOX(row), iconButton("tab-new-symbolic", "New tab", BrowserButton::newTab));

    // The "✦ AI" menu: each entry reports its position.
    actions_ = g_simple_action_group_new();
    GSimpleAction* choose = g_simple_action_new("ai", G_VARIANT_TYPE_INT32);
    g_signal_connect(choose, "activate", G_CALLBACK(Signals::menuEntry), this);
    g_action_map_add_action(G_ACTION_MAP(actions_), G_ACTION(choose));
    // The action map holds its own reference to the action.
    g_object_unref(choose);
    // Installed on root_ under the "browser" prefix, which is what lets the menu's "browser.ai"
    // targets reach the action.
    gtk_widget_insert_action_group(root_, "browser", G_ACTION_GROUP(actions_));
    GMenu* menu = g_menu_new();
    for (std::size_t i = 0; i < configuration_.aiMenu.size(); ++i) {
        const auto& entry = configuration_.aiMenu[i];
        GMenuItem* item = g_menu_item_new(entry.title.c_str(), nullptr);
        g_menu_item_set_action_and_target_value(item, "browser.ai",
                                                g_variant_new_int32(static_cast<int>(i)));
        if (!entry.iconName.empty()) {
            GIcon* icon = g_themed_icon_new(entry.iconName.c_str());
            g_menu_item_set_icon(item, icon);
            g_object_unref(icon);
        }
        g_menu_append_item(menu, item);
        g_object_unref(item);
    }
    GtkWidget* ai = gtk_menu_button_new();
    gtk_menu_button_set_label(GTK_MENU_BUTTON(ai), "\u2726 AI");
    gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(ai), G_MENU_MODEL(menu));
    g_object_unref(menu);
    gtk_widget_add_css_class(ai, "vx-browser-ai");
    gtk_widget_set_tooltip_text(ai, "AI assistants");
    gtk_box_append(GTK_BOX(row), ai);

    GtkWidget* orb = gtk_button_new_with_label("\u25c9");
    gtk_widget_add_css_class(orb, "vx-browser-orb");
    gtk_widget_set_tooltip_text(orb, "Orb command");
    gtk_widget_set_focus_on_click(orb, FALSE);
    g_object_set_data(G_OBJECT(orb), kButtonKey,
                      GINT_TO_POINTER(static_cast<int>(BrowserButton::orb)));
    g_signal_connect(orb, "clicked", G_CALLBACK(Signals::buttonClicked), this);
    gtk_box_append(GTK_BOX(row), orb);
    gtk_box_append(GTK_BOX(bar), row);

    strip_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    stripScroll_ = gtk_scrolled_window_new();
    // External: the strip can be scrolled horizontally, but no scrollbar is drawn; it never
    // scrolls vertically.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(stripScroll_), GTK_POLICY_EXTERNAL,
                                   GTK_POLICY_NEVER);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(stripScroll_), strip_);
    gtk_widget_set_size_request(stripScroll_, -1, 28);
    gtk_box_append(GTK_BOX(bar), stripScroll_);
    gtk_box_append(GTK_BOX(root_), bar);

    progress_ = gtk_progress_bar_new();
    gtk_widget_add_css_class(progress_, "vx-browser-progress");
    // Always laid out, shown by opacity: a bar that came and went would resize the page under it
    // at the start and end of every load.
    gtk_widget_set_opacity(progress_, 0);
    gtk_box_append(GTK_BOX(root_), progress_);
}

void GtkBrowserView::buildKeys() {
    GtkEventController* controller = gtk_shortcut_controller_new();
    // The capture phase runs the shortcuts before the focused page or entry can take the key.
    gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
    // A local scope fires only while the focus is inside root_.
    gtk_shortcut_controller_set_scope(GTK_SHORTCUT_CONTROLLER(controller),
                                      GTK_SHORTCUT_SCOPE_LOCAL);
    for (const auto& command : configuration_.keys) {
        const guint keyval = gdk_keyval_from_name(command.key.key.c_str());
        // A key name GDK does not know gives VoidSymbol, and its command is skipped.
        if (keyval == GDK_KEY_VoidSymbol) continue;
        auto modifiers = static_cast<GdkModifierType>((command.key.control ? GDK_CONTROL_MASK : 0) |
                                                      (command.key.alt ? GDK_ALT_MASK : 0) |
                                                      (command.key.shift ? GDK_SHIFT_MASK : 0));
        // Each action owns its own pair of view and command string, freed through freeKey.
        GtkShortcutAction* action = gtk_callback_action_new(
            Signals::key, new std::pair<GtkBrowserView*, std::string>(this, command.action),
            Signals::freeKey);
        GtkShortcutTrigger* trigger = gtk_keyval_trigger_new(keyval, modifiers);
        // With Shift held the key reports its shifted symbol ("]" arrives as "}"): either one.
        if (command.key.shift) {
            if (guint shifted = shiftedKeyval(gtk_widget_get_display(root_), keyval);
                shifted != keyval) {
                // The alternative trigger takes over both triggers, so either the plain or the
                // shifted keyval fires the one action.
                trigger = gtk_alternative_trigger_new(trigger,
                                                      gtk_keyval_trigger_new(shifted, modifiers));
            }
        }
        gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(controller),
                                             gtk_shortcut_new(trigger, action));
    }
    gtk_widget_add_controller(root_, controller);
}

int GtkBrowserView::addChip() {
    // Numbers only grow and are never reused within a view, so a stale number given to the chip
    // methods finds nothing.
    const int number = nextChip_++;
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    gtk_widget_add_css_class(box, "vx-chip");
    gtk_widget_set_size_request(box, 190, -1);
    GtkWidget* title = gtk_button_new_with_label("New tab");
    gtk_widget_add_css_class(title, "flat");
    gtk_widget_add_css_class(title, "vx-chip-title");
    gtk_widget_set_hexpand(title, TRUE);
    gtk_widget_set_focus_on_click(title, FALSE);
    // Ellipsized, left-aligned and at least one character wide, so a long title shrinks inside the
    // chip's fixed width instead of widening it.
    if (auto* label = gtk_button_get_child(GTK_BUTTON(title)); GTK_IS_LABEL(label)) {
        gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        gtk_label_set_width_chars(GTK_LABEL(label), 1);
    }
    GtkWidget* close = gtk_button_new_from_icon_name("window-close-symbolic");
    gtk_widget_add_css_class(close, "flat");
    gtk_widget_add_css_class(close, "vx-chip-close");
    gtk_widget_set_tooltip_text(close, "Close tab");
    gtk_widget_set_valign(close, GTK_ALIGN_CENTER);
    gtk_widget_set_margin_end(close, 4);
    gtk_widget_set_focus_on_click(close, FALSE);
    for (GtkWidget* button : {title, close}) {
        g_object_set_data(G_OBJECT(button), kChipKey, GINT_TO_POINTER(number));
        gtk_box_append(GTK_BOX(box), button);
    }
    g_signal_connect(title, "clicked", G_CALLBACK(Signals::chipClicked), this);
    g_signal_connect(close, "clicked", G_CALLBACK(Signals::chipCloseClicked), this);
    gtk_box_append(GTK_BOX(strip_), box);
    // The title button is kept to set its text later; the box is what gets styled, scrolled to and
    // removed.
    chips_.emplace(number, Chip{box, title});
    return number;
}

void GtkBrowserView::removeChip(int chip) {
    auto found = chips_.find(chip);
    if (found == chips_.end()) return;
    for (GtkWidget* child = gtk_widget_get_first_child(found->second.box); child;
         child = gtk_widget_get_next_sibling(child)) {
        // The title and close buttons lose their handlers before the box leaves the strip.
        g_signal_handlers_disconnect_by_data(child, this);
    }
    gtk_box_remove(GTK_BOX(strip_), found->second.box);
    chips_.erase(found);
}

void GtkBrowserView::setChipTitle(int chip, const std::string& title) {
    auto found = chips_.find(chip);
    if (found == chips_.end()) return;
    // The label settings are applied again after the text is set, so the title keeps the same
    // layout as in addChip.
    gtk_button_set_label(GTK_BUTTON(found->second.title), title.c_str());
    if (auto* label = gtk_button_get_child(GTK_BUTTON(found->second.title)); GTK_IS_LABEL(label)) {
        gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        gtk_label_set_width_chars(GTK_LABEL(label), 1);
    }
}

void GtkBrowserView::setChipSelected(int chip, bool selected) {
    auto found = chips_.find(chip);
    if (found == chips_.end()) return;
    if (selected) {
        gtk_widget_add_css_class(found->second.box, "selected");
    } else {
        gtk_widget_remove_css_class(found->second.box, "selected");
    }
}

void GtkBrowserView::scrollToChip(int chip) {
    auto found = chips_.find(chip);
    if (found == chips_.end()) return;
    double x = 0;
    double y = 0;
    // The chip's position inside the strip; when none can be found, the strip is not scrolled.
    if (!gtk_widget_translate_coordinates(found->second.box, strip_, 0, 0, &x, &y)) return;
    GtkAdjustment* adjustment =
        gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(stripScroll_));
    const double width = gtk_widget_get_width(found->second.box);
    const double value = gtk_adjustment_get_value(adjustment);
    const double page = gtk_adjustment_get_page_size(adjustment);
    // Scrolls just enough to show the whole chip: with value 100 and page 300, a chip at x 380 of
    // width 190 ends at 570, past 400, so the value becomes 270; a chip at x 50 sets it to 50.
    if (x < value) {
        gtk_adjustment_set_value(adjustment, x);
    } else if (x + width > value + page) {
        gtk_adjustment_set_value(adjustment, x + width - page);
    }
}

void GtkBrowserView::showPage(WebView* page) {
    // A page that is not a GtkWebView is treated like none and empties the overlay.
    auto* gtkPage = dynamic_cast<GtkWebView*>(page);
    GtkWidget* widget = gtkPage ? gtkPage->widget() : nullptr;
    // Showing the page already shown does nothing.
    if (widget == page_) return;
    if (widget) {
        gtk_widget_set_hexpand(widget, TRUE);
        gtk_widget_set_vexpand(widget, TRUE);
    }
    // The page shown before stays alive with its owner, out of the overlay.
    gtk_overlay_set_child(GTK_OVERLAY(content_), widget);
    page_ = widget;
}

std::string GtkBrowserView::address() const {
    return gtk_editable_get_text(GTK_EDITABLE(entry_));
}

void GtkBrowserView::setAddress(const std::string& text) {
    gtk_editable_set_text(GTK_EDITABLE(entry_), text.c_str());
}

bool GtkBrowserView::isEditingAddress() const {
    return editing_;
}

void GtkBrowserView::focusAddress() {
    gtk_widget_grab_focus(entry_);
    gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
}

void GtkBrowserView::endAddressEditing() {
    if (!editing_) return;
    // Focus goes to the page when it takes it; otherwise the window's focus is unset, and either
    // way the entry loses focus and focusLeft runs.
    if (page_ && gtk_widget_grab_focus(page_)) return;
    if (GtkRoot* root = gtk_widget_get_root(entry_)) gtk_root_set_focus(root, nullptr);
}

void GtkBrowserView::focusPage() {
    if (page_) gtk_widget_grab_focus(page_);
}

void GtkBrowserView::setNavigation(bool canGoBack, bool canGoForward, bool loading) {
    gtk_widget_set_sensitive(back_, canGoBack);
    gtk_widget_set_sensitive(forward_, canGoForward);
    // While loading, the same button shows the stop icon but still reports BrowserButton::reload
    // to the delegate.
    gtk_button_set_icon_name(GTK_BUTTON(reload_), loading ? kStopIcon : kReloadIcon);
}

void GtkBrowserView::setProgress(std::optional<double> progress) {
    // No value hides the bar through opacity alone, keeping its space.
    gtk_widget_set_opacity(progress_, progress ? 1 : 0);
    if (progress) gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress_), *progress);
}

void GtkBrowserView::showToast(const std::string& text) {
    gtk_label_set_text(GTK_LABEL(toast_), text.c_str());
    // Adding "shown" starts the fade-in set in the style; hideToast removes it to fade out, and
    // the text stays until the next toast.
    gtk_widget_add_css_class(toast_, "shown");
}

void GtkBrowserView::hideToast() {
    gtk_widget_remove_css_class(toast_, "shown");
}

}  // namespace vx
