/*
 * Implements the web blocks' layer with two GtkFloatingLayers. The outer one is added to the
 * GtkOverlay that directly holds the page's widget, and the inner one sits inside it at the clip
 * rectangle and holds the block widgets. The destructor detaches. Block calls map the WebView to
 * its widget first, and all of them but add act only on widgets the inner layer holds.
 */
#include "platform/gtk/GtkPassThroughView.h"

#include <gtk/gtk.h>

#include <string>

#include "platform/gtk/GtkDisplayStyle.h"
#include "platform/gtk/GtkWebView.h"

namespace vx {

namespace {

// The dynamic_cast to a reference throws std::bad_cast for any WebView that is not a GtkWebView.
GtkWidget* widgetOf(const WebView& view) {
    return dynamic_cast<const GtkWebView&>(view).widget();
}

// Block views have slightly rounded corners; the widget clips its page to them.
void addBlockStyle() {
    const std::string style =
        std::string(".") + GtkPassThroughView::kBlockClass + " { border-radius: 2px; }";
    addDisplayStyle(gdk_display_get_default(), "vx-block-style", style.c_str());
}

}  // namespace

GtkPassThroughView::GtkPassThroughView() {
    addBlockStyle();
    outer_.place(inner_.widget(), Rect{});
}

GtkPassThroughView::~GtkPassThroughView() {
    detach();
}

bool GtkPassThroughView::attach(WebView& page) {
    GtkWidget* pageWidget = widgetOf(page);
    GtkWidget* overlay = gtk_widget_get_parent(pageWidget);
    // The page must be the main child of a GtkOverlay; if it is not, nothing changes and false is
    // returned.
    if (!overlay || !GTK_IS_OVERLAY(overlay) ||
        gtk_overlay_get_child(GTK_OVERLAY(overlay)) != pageWidget) {
        return false;
    }
    GtkWidget* layer = outer_.widget();
    // The layer is already in this overlay, so attaching twice to the same page does nothing.
    if (gtk_widget_get_parent(layer) == overlay) return true;
    detach();
    // The page's overlay holds only the page and this layer: the floating panels lie in the
    // window's overlay above it.
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), layer);
    return true;
}

void GtkPassThroughView::detach() {
    GtkWidget* layer = outer_.widget();
    GtkWidget* parent = gtk_widget_get_parent(layer);
    if (!parent) return;
    // A layer put in by attach is an overlay child and must leave through the overlay; any other
    // parent gets a plain unparent.
    if (GTK_IS_OVERLAY(parent)) {
        gtk_overlay_remove_overlay(GTK_OVERLAY(parent), layer);
    } else {
        gtk_widget_unparent(layer);
    }
}

bool GtkPassThroughView::isAttached() const {
    return gtk_widget_get_parent(outer_.widget()) != nullptr;
}

void GtkPassThroughView::setClip(Rect clip) {
    outer_.setFrame(inner_.widget(), clip);
}

Rect GtkPassThroughView::clip() const {
    return outer_.frameOf(inner_.widget());
}

void GtkPassThroughView::setHidden(bool hidden) {
    gtk_widget_set_visible(outer_.widget(), !hidden);
}

bool GtkPassThroughView::isHidden() const {
    return !gtk_widget_get_visible(outer_.widget());
}

void GtkPassThroughView::add(WebView& block) {
    GtkWidget* widget = widgetOf(block);
    // remove takes back both the class and the hidden overflow, so a block that is taken out looks
    // as it did before.
    gtk_widget_add_css_class(widget, kBlockClass);
    gtk_widget_set_overflow(widget, GTK_OVERFLOW_HIDDEN);
    inner_.place(widget, Rect{});
}

void GtkPassThroughView::remove(WebView& block) {
    GtkWidget* widget = widgetOf(block);
    // Removing a block that is not held here, or removing one twice, does nothing.
    if (!inner_.holds(widget)) return;
    gtk_widget_unparent(widget);
    gtk_widget_remove_css_class(widget, kBlockClass);
    gtk_widget_set_overflow(widget, GTK_OVERFLOW_VISIBLE);
}

void GtkPassThroughView::setFrame(WebView& block, Rect frame) {
    GtkWidget* widget = widgetOf(block);
    if (inner_.holds(widget)) inner_.setFrame(widget, frame);
}

Rect GtkPassThroughView::frameOf(const WebView& block) const {
    GtkWidget* widget = widgetOf(block);
    return inner_.holds(widget) ? inner_.frameOf(widget) : Rect{};
}

void GtkPassThroughView::setBlockHidden(WebView& block, bool hidden) {
    GtkWidget* widget = widgetOf(block);
    if (inner_.holds(widget)) gtk_widget_set_visible(widget, !hidden);
}

bool GtkPassThroughView::isBlockHidden(const WebView& block) const {
    GtkWidget* widget = widgetOf(block);
    return inner_.holds(widget) && !gtk_widget_get_visible(widget);
}

}  // namespace vx
