/*
 * Lays out child widgets at absolute frames in a custom GTK widget that lies over the page. Each
 * child's frame, or its fill flag, is stored on the child itself as qdata under one quark.
 * size_allocate reads that data back to size every visible child, and a fill child covers the
 * whole layer. place and add move a widget into the layer and put it last among the siblings; that
 * order decides which child is drawn on top and which gets clicks first. The layer asks for no
 * size, cuts off what overflows its edges and takes no clicks itself, so only its children receive
 * input.
 */
#include "platform/gtk/GtkFloatingLayer.h"

#include <gtk/gtk.h>

#include "platform/gtk/GtkPanelView.h"

namespace vx {

namespace {

// Where a child of the layer goes.
struct ChildPlace {
    // The child's rectangle in the layer's own coordinates.
    Rect frame;
    // When set, the stored frame is ignored during layout and the child covers the layer's current
    // size.
    bool fill = false;
};

GQuark placeQuark() {
    // One key shared by every child. setFrameOf stores under it and placeOf reads it back.
    static const GQuark quark = g_quark_from_static_string("vx-floating-layer-place");
    return quark;
}

ChildPlace* placeOf(GtkWidget* child) {
    // Null for a widget that was never given a frame.
    return static_cast<ChildPlace*>(g_object_get_qdata(G_OBJECT(child), placeQuark()));
}

}  // namespace

}  // namespace vx

// The widget type itself, in GObject's C form.
struct VxFloatingLayerWidget {
    // GObject requires the parent instance as the first member, so a pointer to this struct can be
    // cast to GtkWidget.
    GtkWidget parent_instance;
};
struct VxFloatingLayerWidgetClass {
    GtkWidgetClass parent_class;
};

// Generates vx_floating_layer_widget_get_type and the parent_class pointer used by dispose.
G_DEFINE_TYPE(VxFloatingLayerWidget, vx_floating_layer_widget, GTK_TYPE_WIDGET)

static void vx_floating_layer_widget_init(VxFloatingLayerWidget* self) {
    // Children that reach past an edge are cut there.
    gtk_widget_set_overflow(GTK_WIDGET(self), GTK_OVERFLOW_HIDDEN);
}

static void vx_floating_layer_widget_dispose(GObject* object) {
    // A parent that adopted children with gtk_widget_set_parent must unparent them itself. Each
    // unparent shortens the list, so the loop keeps taking the first child until none is left.
    while (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(object))) {
        gtk_widget_unparent(child);
    }
    G_OBJECT_CLASS(vx_floating_layer_widget_parent_class)->dispose(object);
}

// The layer asks for no room: it lies over the page and takes the size it is given.
static void vx_floating_layer_widget_measure(GtkWidget*, GtkOrientation, int, int* minimum,
                                             int* natural, int* minimumBaseline,
                                             int* naturalBaseline) {
    *minimum = 0;
    *natural = 0;
    *minimumBaseline = -1;
    *naturalBaseline = -1;
}

// A child with no place is given an empty rectangle at the origin. Example: in an 800x600 layer a
// fill child gets 0,0,800,600 whatever frame it stores. A negative width or height is clamped to
// 0.
static void vx_floating_layer_widget_size_allocate(GtkWidget* widget, int width, int height, int) {
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
         child = gtk_widget_get_next_sibling(child)) {
        // Hidden children are skipped.
        if (!gtk_widget_should_layout(child)) continue;
        const auto* place = vx::placeOf(child);
        vx::Rect frame = place ? place->frame : vx::Rect{};
        if (place && place->fill) frame = {0, 0, double(width), double(height)};
        // GTK wants every child measured before it is given a size.
        int minimum = 0;
        gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, nullptr, nullptr,
                           nullptr);
        gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, -1, &minimum, nullptr, nullptr,
                           nullptr);
        const GtkAllocation allocation{vx::pixelsOf(frame.x), vx::pixelsOf(frame.y),
                                       std::max(0, vx::pixelsOf(frame.width)),
                                       std::max(0, vx::pixelsOf(frame.height))};
        gtk_widget_size_allocate(child, &allocation, -1);
    }
}

// GTK tries the children first; the empty layer itself takes no click.
static gboolean vx_floating_layer_widget_contains(GtkWidget*, double, double) {
    return FALSE;
}

static void vx_floating_layer_widget_class_init(VxFloatingLayerWidgetClass* klass) {
    G_OBJECT_CLASS(klass)->dispose = vx_floating_layer_widget_dispose;
    auto* widgetClass = GTK_WIDGET_CLASS(klass);
    widgetClass->measure = vx_floating_layer_widget_measure;
    widgetClass->size_allocate = vx_floating_layer_widget_size_allocate;
    widgetClass->contains = vx_floating_layer_widget_contains;
}

namespace vx {

GtkFloatingLayer::GtkFloatingLayer()
    : widget_(GObjectPtr<GtkWidget>::adopt(GTK_WIDGET(
          g_object_ref_sink(g_object_new(vx_floating_layer_widget_get_type(), nullptr))))) {
    // Expands in both directions so the layer takes all the room its container offers.
    gtk_widget_set_hexpand(widget_.get(), TRUE);
    gtk_widget_set_vexpand(widget_.get(), TRUE);
}

GtkWidget* GtkFloatingLayer::widget() const {
    return widget_.get();
}

Rect GtkFloatingLayer::bounds() const {
    return {0, 0, double(gtk_widget_get_width(widget_.get())),
            double(gtk_widget_get_height(widget_.get()))};
}

void GtkFloatingLayer::place(GtkWidget* child, Rect frame) {
    // The extra reference keeps the child alive while it is unparented, in case its old parent
    // held its only reference. A child already in the layer is raised; any other child is
    // parented, which adds it last, on top.
    g_object_ref(child);
    if (GtkWidget* parent = gtk_widget_get_parent(child); parent && parent != widget_.get()) {
        gtk_widget_unparent(child);
    }
    setFrame(child, frame);
    if (gtk_widget_get_parent(child) == widget_.get()) {
        raise(child);
    } else {
        gtk_widget_set_parent(child, widget_.get());
    }
    g_object_unref(child);
}

void GtkFloatingLayer::setFrame(GtkWidget* child, Rect frame, bool fill) {
    setFrameOf(child, frame, fill);
}

void GtkFloatingLayer::setFrameOf(GtkWidget* child, Rect frame, bool fill) {
    // Replaces any earlier place, and the destroy notify frees the old ChildPlace. The parent's
    // layout is queued again so the new frame takes effect.
    g_object_set_qdata_full(G_OBJECT(child), placeQuark(), new ChildPlace{frame, fill},
                            [](gpointer place) { delete static_cast<ChildPlace*>(place); });
    if (GtkWidget* parent = gtk_widget_get_parent(child)) gtk_widget_queue_allocate(parent);
}

Rect GtkFloatingLayer::frameOf(GtkWidget* child) const {
    return shownFrameOf(child).value_or(Rect{});
}

// A fill child reports its parent's current size. A child without a place gives none, which
// frameOf turns into an empty Rect.
std::optional<Rect> GtkFloatingLayer::shownFrameOf(GtkWidget* child) {
    const auto* place = placeOf(child);
    if (!place) return std::nullopt;
    GtkWidget* parent = gtk_widget_get_parent(child);
    if (place->fill && parent) {
        return Rect{0, 0, double(gtk_widget_get_width(parent)),
                    double(gtk_widget_get_height(parent))};
    }
    return place->frame;
}

bool GtkFloatingLayer::holds(GtkWidget* child) const {
    return gtk_widget_get_parent(child) == widget_.get();
}

void GtkFloatingLayer::raise(GtkWidget* child) {
    // Does nothing for a widget that is not a child of this layer.
    if (!holds(child)) return;
    // Last among the siblings: drawn last and picked first.
    gtk_widget_insert_before(child, widget_.get(), nullptr);
}

void GtkFloatingLayer::add(PanelView& panel, Rect frame) {
    // Casting to a reference throws std::bad_cast for any PanelView that is not a GtkPanelView.
    // The panel is also told its frame.
    auto& view = dynamic_cast<GtkPanelView&>(panel);
    place(view.widget(), frame);
    view.setFrame(frame);
}

bool GtkFloatingLayer::holds(const PanelView& panel) const {
    // False for any other kind of PanelView.
    const auto* view = dynamic_cast<const GtkPanelView*>(&panel);
    return view && holds(view->widget());
}

void GtkFloatingLayer::raise(PanelView& panel) {
    // Other kinds of PanelView are ignored.
    if (auto* view = dynamic_cast<GtkPanelView*>(&panel)) raise(view->widget());
}

}  // namespace vx
