/*
 * Builds a horizontal box holding a wrapping label, a box of action buttons rebuilt on every
 * showBanner, and a close button, with the look added once per display. Clicks reach the tapped
 * and closed callbacks stored by showBanner through Signals; each action button carries its
 * position as object data. hideBanner hides the bar and drops the buttons and callbacks, and the
 * destructor disconnects its handlers and takes the root out of its parent.
 */
#include "platform/gtk/GtkPanelBanner.h"

#include <gtk/gtk.h>

#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/GtkDisplayStyle.h"

namespace vx {

namespace {

// Object-data key holding an action button's position in the list passed to showBanner.
constexpr const char* kIndexKey = "vx-banner-index";

// The look, once per display.
void addStyle() {
    // The selectors match the classes set in the constructor and showBanner: vx-banner on the
    // root, vx-banner-text on the label, vx-banner-action on action buttons and vx-banner-close on
    // the close button.
    addDisplayStyle(gdk_display_get_default(), "vx-banner-style",
                    ".vx-banner {"
                    "  background-color: rgba(33, 48, 84, 0.97);"
                    "  border-radius: 12px;"
                    "  box-shadow: 0 0 10px rgba(0, 0, 0, 0.4);"
                    "  padding: 6px 8px 6px 12px;"
                    "}"
                    ".vx-banner label.vx-banner-text {"
                    "  color: white; font-size: 13pt; font-weight: 500;"
                    "}"
                    ".vx-banner button.vx-banner-action {"
                    "  background: rgb(107, 163, 255); color: rgb(10, 18, 33);"
                    "  padding: 4px 10px; border-radius: 8px; border: none;"
                    "  box-shadow: none; font-size: 12.5pt; font-weight: 600;"
                    "  min-height: 0;"
                    "}"
                    ".vx-banner button.vx-banner-close {"
                    "  color: white; background: none; border: none;"
                    "  box-shadow: none; min-height: 0;"
                    "}");
}

// Removes children one at a time until the box is empty; each removed button leaves the box and
// its click handler goes with it unless something else holds it.
void clearButtons(GtkWidget* box) {
    while (GtkWidget* child = gtk_widget_get_first_child(box)) gtk_box_remove(GTK_BOX(box), child);
}

}  // namespace

struct GtkPanelBanner::Signals {
    static void actionClicked(GtkButton* button, gpointer self) {
        auto* banner = static_cast<GtkPanelBanner*>(self);
        // The index was stored by showBanner, so it runs from 0 to the number of buttons minus
        // one.
        const int index = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), kIndexKey));
        // Copied: the action may replace the banner's buttons.
        auto tapped = banner->tapped_;
        guardGlibCallback("banner button", [&] {
            if (tapped) tapped(index);
        });
    }
    static void closeClicked(GtkButton*, gpointer self) {
        // Copied for the same reason as tapped: the callback may call hideBanner, which clears
        // closed_ while it runs.
        auto closed = static_cast<GtkPanelBanner*>(self)->closed_;
        guardGlibCallback("banner close", [&] {
            if (closed) closed();
        });
    }
};

GtkPanelBanner::GtkPanelBanner() {
    addStyle();
    GtkWidget* root = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    // The sunk reference makes root_ an owner of the widget whether or not a parent holds it too;
    // the label and both boxes are owned by the root.
    root_ = GObjectPtr<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(root)));
    gtk_widget_add_css_class(root, "vx-banner");
    // Aligned to the bottom with kInset margins and kHeight as its height request.
    gtk_widget_set_valign(root, GTK_ALIGN_END);
    gtk_widget_set_halign(root, GTK_ALIGN_FILL);
    gtk_widget_set_margin_start(root, kInset);
    gtk_widget_set_margin_end(root, kInset);
    gtk_widget_set_margin_bottom(root, kInset);
    gtk_widget_set_size_request(root, -1, kHeight);

    label_ = gtk_label_new("");
    gtk_widget_add_css_class(label_, "vx-banner-text");
    gtk_label_set_wrap(GTK_LABEL(label_), TRUE);
    // Text wraps to at most two lines, then ends in an ellipsis.
    gtk_label_set_lines(GTK_LABEL(label_), 2);
    gtk_label_set_ellipsize(GTK_LABEL(label_), PANGO_ELLIPSIZE_END);
    gtk_label_set_xalign(GTK_LABEL(label_), 0);
    gtk_widget_set_hexpand(label_, TRUE);
    gtk_widget_set_valign(label_, GTK_ALIGN_CENTER);
    gtk_box_append(GTK_BOX(root), label_);

    buttons_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_set_valign(buttons_, GTK_ALIGN_CENTER);
    gtk_box_append(GTK_BOX(root), buttons_);

    GtkWidget* close = gtk_button_new_from_icon_name("window-close-symbolic");
    gtk_widget_add_css_class(close, "vx-banner-close");
    gtk_widget_set_tooltip_text(close, "Close");
    gtk_accessible_update_property(GTK_ACCESSIBLE(close), GTK_ACCESSIBLE_PROPERTY_LABEL, "Close",
                                   -1);
    gtk_widget_set_valign(close, GTK_ALIGN_CENTER);
    g_signal_connect(close, "clicked", G_CALLBACK(Signals::closeClicked), this);
    gtk_box_append(GTK_BOX(root), close);

    // Hidden until showBanner.
    gtk_widget_set_visible(root, FALSE);
}

GtkPanelBanner::~GtkPanelBanner() {
    GtkWidget* root = root_.get();
    // Our handlers go before we do; the widget may outlive us in its parent for a moment.
    for (GtkWidget* child = gtk_widget_get_first_child(root); child;
         child = gtk_widget_get_next_sibling(child)) {
        // Covers the root's direct children, among them the close button with its handler; action
        // buttons sit inside buttons_ and go with clearButtons.
        g_signal_handlers_disconnect_by_data(child, this);
    }
    clearButtons(buttons_);
    if (gtk_widget_get_parent(root)) gtk_widget_unparent(root);
}

void GtkPanelBanner::showBanner(const std::string& text, const std::vector<std::string>& buttons,
                                std::function<void(int)> tapped, std::function<void()> closed) {
    // Callbacks are replaced before the buttons are rebuilt. Buttons {"Allow", "Block"} make
    // "Block" report index 1.
    tapped_ = std::move(tapped);
    closed_ = std::move(closed);
    gtk_label_set_text(GTK_LABEL(label_), text.c_str());
    clearButtons(buttons_);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        GtkWidget* button = gtk_button_new_with_label(buttons[i].c_str());
        gtk_widget_add_css_class(button, "vx-banner-action");
        // Never gives way to the text.
        gtk_widget_set_hexpand(button, FALSE);
        g_object_set_data(G_OBJECT(button), kIndexKey, GINT_TO_POINTER(static_cast<int>(i)));
        g_signal_connect(button, "clicked", G_CALLBACK(Signals::actionClicked), this);
        gtk_box_append(GTK_BOX(buttons_), button);
    }
    gtk_widget_set_visible(root_.get(), TRUE);
}

void GtkPanelBanner::hideBanner() {
    // Hidden first, then the buttons and callbacks are dropped, so no click can reach a cleared
    // callback.
    gtk_widget_set_visible(root_.get(), FALSE);
    clearButtons(buttons_);
    tapped_ = nullptr;
    closed_ = nullptr;
}

}  // namespace vx
