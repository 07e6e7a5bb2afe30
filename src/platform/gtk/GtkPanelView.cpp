/*
 * Shows a floating panel as a custom GTK widget, the card, that places its own children: a top bar
 * with site toggles and icon buttons, a box holding page widgets, the banner and resize grips, all
 * in the rectangles PanelLayout::of gives. Drags on the bar and grips, double clicks, site
 * toggles, button clicks and key shortcuts are reported to the PanelViewDelegate through Signals.
 * The card's frame in its floating layer is set through GtkFloatingLayer's static helpers, either
 * at once or animated by a frame-clock tick callback. card_ holds the panel's reference; the
 * card's owner pointer is cleared on destruction, so later allocations do nothing.
 */
#include "platform/gtk/GtkPanelView.h"

#include <gtk/gtk.h>

#include <memory>

#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/GtkDisplayStyle.h"
#include "platform/gtk/GtkFloatingLayer.h"
#include "platform/gtk/GtkWebView.h"

// The card itself, in GObject's C form: it places its parts where the panel's layout says.
struct VxPanelCard {
    GtkWidget parent_instance;
    // Set by GtkPanelView's constructor and cleared by its destructor; size_allocate lays out
    // nothing while it is null.
    vx::GtkPanelView* owner;
};
struct VxPanelCardClass {
    GtkWidgetClass parent_class;
};

G_DEFINE_TYPE(VxPanelCard, vx_panel_card, GTK_TYPE_WIDGET)

static void vx_panel_card_init(VxPanelCard* self) {
    // Null until the owning view sets it after creation.
    self->owner = nullptr;
    // The rounded corners cut the page and the bar too.
    gtk_widget_set_overflow(GTK_WIDGET(self), GTK_OVERFLOW_HIDDEN);
}

// Children given to the card with gtk_widget_set_parent must be unparented by it; the loop ends as
// soon as none are left, so a repeated dispose does nothing more.
static void vx_panel_card_dispose(GObject* object) {
    while (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(object))) {
        gtk_widget_unparent(child);
    }
    G_OBJECT_CLASS(vx_panel_card_parent_class)->dispose(object);
}

// The card takes any size its layer gives it (360 x 180 happens).
static void vx_panel_card_measure(GtkWidget*, GtkOrientation, int, int* minimum, int* natural,
                                  int* minimumBaseline, int* naturalBaseline) {
    *minimum = 0;
    *natural = 0;
    *minimumBaseline = -1;
    *naturalBaseline = -1;
}

// Layout goes to the owner, which places every part from the card's width and height; the baseline
// is ignored.
static void vx_panel_card_size_allocate(GtkWidget* widget, int width, int height, int) {
    if (auto* owner = reinterpret_cast<VxPanelCard*>(widget)->owner) {
        owner->allocateParts(width, height);
    }
}

// The CSS name vxpanel is what the panel style's selectors match.
static void vx_panel_card_class_init(VxPanelCardClass* klass) {
    G_OBJECT_CLASS(klass)->dispose = vx_panel_card_dispose;
    auto* widgetClass = GTK_WIDGET_CLASS(klass);
    widgetClass->measure = vx_panel_card_measure;
    widgetClass->size_allocate = vx_panel_card_size_allocate;
    gtk_widget_class_set_css_name(widgetClass, "vxpanel");
}

namespace vx {

namespace {

// The filling class removes the card's and the page's rounding and the shadow; the other classes
// match those set in buildBar and buildGrips.
constexpr const char* kPanelStyle = R"css(
vxpanel {
  background-color: rgb(23, 33, 59);
  border-radius: 14px;
  box-shadow: 0 8px 18px rgba(0, 0, 0, 0.35);
}
vxpanel.filling { border-radius: 0; box-shadow: none; }
vxpanel .vx-panel-web { border-radius: 10px; background-color: white; }
vxpanel.filling .vx-panel-web { border-radius: 0; }
vxpanel .vx-panel-picker { background-color: rgba(255, 255, 255, 0.1); border-radius: 8px; }
vxpanel .vx-panel-picker button {
  font-size: 12px; font-weight: 600; color: white;
  background: none; border: none; box-shadow: none;
  min-height: 24px; padding: 0 8px; border-radius: 7px;
}
vxpanel .vx-panel-picker button:checked {
  background-color: rgb(107, 163, 255); color: rgb(10, 18, 33);
}
vxpanel .vx-panel-button {
  color: white; min-width: 30px; min-height: 30px; padding: 0;
  background: none; border: none; box-shadow: none; border-radius: 8px;
}
vxpanel .vx-panel-button:hover { background-color: rgba(255, 255, 255, 0.12); }
vxpanel .vx-panel-knob { background-color: rgba(255, 255, 255, 0.28); border-radius: 4px; }
)css";

void installStyle() {
    addDisplayStyle(gdk_display_get_default(), "vx-panel-style", kPanelStyle);
}

// The pointer shapes of the grips, by index.
constexpr const char* kGripCursors[PanelLayout::kGripCount] = {
    "nwse-resize", "nesw-resize", "nesw-resize", "nwse-resize",
    "ew-resize",   "ew-resize",   "ns-resize"};

// Coordinates are truncated and negative sizes clamped to zero: {10.7, 5.2, -3, 40} gives {10, 5,
// 0, 40}.
GtkAllocation allocationOf(Rect frame) {
    return {static_cast<int>(frame.x), static_cast<int>(frame.y),
            std::max(0, static_cast<int>(frame.width)),
            std::max(0, static_cast<int>(frame.height))};
}

void allocateChild(GtkWidget* child, Rect frame) {
    // GTK wants every child measured before it is given a size.
    int minimum = 0;
    // The measured sizes are discarded; only the measuring itself is needed.
    gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, nullptr, nullptr, nullptr);
    gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, -1, &minimum, nullptr, nullptr, nullptr);
    const GtkAllocation allocation = allocationOf(frame);
    gtk_widget_size_allocate(child, &allocation, -1);
}

// Maps each modifier flag of the shortcut to its GDK mask and ORs them.
GdkModifierType modifiersOf(const KeyShortcut& key) {
    int modifiers = 0;
    if (key.control) modifiers |= GDK_CONTROL_MASK;
    if (key.alt) modifiers |= GDK_ALT_MASK;
    if (key.shift) modifiers |= GDK_SHIFT_MASK;
    return static_cast<GdkModifierType>(modifiers);
}

// What a key of the panel reports.
struct KeyAction {
    // Owned by its shortcut's callback action and deleted through that action's destroy notify.
    PanelViewDelegate* delegate;
    std::string button;
};

}  // namespace

struct GtkPanelView::Signals {
    static GtkPanelView& self(gpointer data) { return *static_cast<GtkPanelView*>(data); }

    // The pointer's position now, in the layer's coordinates (the panel's own move under the
    // pointer would otherwise feed back into the drag).
    static bool pointInLayer(GtkPanelView& view, GtkGestureDrag* gesture, double offsetX,
                             double offsetY, double* x, double* y) {
        // The layer is the card's parent; with no parent, or no drag start point, there is no
        // position and the caller skips the step.
        GtkWidget* layer = gtk_widget_get_parent(view.card_.get());
        GtkWidget* source = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
        double startX = 0, startY = 0;
        if (!layer || !gtk_gesture_drag_get_start_point(gesture, &startX, &startY)) return false;
        return gtk_widget_translate_coordinates(source, layer, startX + offsetX, startY + offsetY,
                                                x, y);
    }

    static void dragBegin(GtkGestureDrag* gesture, double, double, gpointer data) {
        auto& view = self(data);
        GtkWidget* source = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
        // The bar moves the panel (-1); a grip resizes it by the index buildGrips stored as
        // vx-grip.
        view.dragGrip_ = source == view.bar_
                             ? -1
                             : GPOINTER_TO_INT(g_object_get_data(G_OBJECT(source), "vx-grip"));
        view.dragCancelled_ = false;
        // Without a start point the delegate is not told that the drag began.
        if (!pointInLayer(view, gesture, 0, 0, &view.dragStartX_, &view.dragStartY_)) return;
        guardGlibCallback("panel drag", [&] {
            if (view.dragGrip_ < 0) {
                view.delegate_.dragBegan();
            } else {
                view.delegate_.resizeBegan(view.dragGrip_);
            }
        });
    }

    static void dragUpdate(GtkGestureDrag* gesture, double offsetX, double offsetY, gpointer data) {
        auto& view = self(data);
        double x = 0, y = 0;
        if (!pointInLayer(view, gesture, offsetX, offsetY, &x, &y)) return;
        // Offsets from the start, both in layer coordinates: start (100, 40) and pointer now at
        // (130, 35) give dx 30, dy -5.
        const double dx = x - view.dragStartX_;
        const double dy = y - view.dragStartY_;
        guardGlibCallback("panel drag", [&] {
            if (view.dragGrip_ < 0) {
                view.delegate_.dragMoved(dx, dy);
            } else {
                view.delegate_.resizeMoved(view.dragGrip_, dx, dy);
            }
        });
    }

    static void dragCancel(GtkGesture*, GdkEventSequence*, gpointer data) {
        // drag-end follows; it reports the cancellation.
        self(data).dragCancelled_ = true;
    }

    static void dragEnd(GtkGestureDrag*, double, double, gpointer data) {
        auto& view = self(data);
        // The flag is reset for the next drag as it is read.
        const bool cancelled = std::exchange(view.dragCancelled_, false);
        guardGlibCallback("panel drag", [&] {
            if (view.dragGrip_ < 0) {
                view.delegate_.dragEnded(cancelled);
            } else {
                view.delegate_.resizeEnded(view.dragGrip_, cancelled);
            }
        });
    }

    static void barPressed(GtkGestureClick*, int presses, double, double, gpointer data) {
        auto& view = self(data);
        // Only the second press of a double click counts, and only when the configuration named a
        // button for it.
        if (presses != 2 || view.barDoubleClickButton_.empty()) return;
        guardGlibCallback("panel bar",
                          [&] { view.delegate_.buttonTapped(view.barDoubleClickButton_); });
    }

    static void siteToggled(GtkToggleButton* toggle, gpointer data) {
        auto& view = self(data);
        // selecting_ silences the change selectSite makes itself, and the toggle losing its active
        // state is ignored, so one pick reports once.
        if (view.selecting_ || !gtk_toggle_button_get_active(toggle)) return;
        const int index = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(toggle), "vx-site"));
        guardGlibCallback("panel picker", [&] { view.delegate_.picked(index); });
    }

    static void buttonClicked(GtkButton* button, gpointer data) {
        auto& view = self(data);
        // Finds the button's name by its widget; the name is copied before the delegate runs.
        for (const auto& [name, widget] : view.buttons_) {
            if (widget != GTK_WIDGET(button)) continue;
            const std::string tapped = name;
            guardGlibCallback("panel button", [&] { view.delegate_.buttonTapped(tapped); });
            return;
        }
    }

    static gboolean keyPressed(GtkWidget*, GVariant*, gpointer data) {
        auto* action = static_cast<KeyAction*>(data);
        guardGlibCallback("panel key", [&] { action->delegate->buttonTapped(action->button); });
        // TRUE marks the shortcut as handled.
        return TRUE;
    }

    static gboolean tick(GtkWidget*, GdkFrameClock* clock, gpointer data) {
        auto& view = self(data);
        const long long now = gdk_frame_clock_get_frame_time(clock);
        // The start is taken from the first tick's frame time, -1 until then. Frame times are
        // microseconds: started at 1,000,000 and now at 1,150,000 gives 0.15 s.
        if (view.animationStart_ < 0) view.animationStart_ = now;
        const double elapsed = static_cast<double>(now - view.animationStart_) / G_USEC_PER_SEC;
        const Rect frame =
            animatedFrame(view.animationFrom_, view.animationTo_, elapsed, view.animationSeconds_);
        const bool done = frame == view.animationTo_;
        // animationTick_ is cleared before applyFrame so the last frame of a filling panel already
        // follows the layer; returning G_SOURCE_REMOVE then ends the callback.
        if (done) view.animationTick_ = 0;
        view.applyFrame(frame);
        return done ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    }
};

GtkPanelView::GtkPanelView(const PanelViewConfiguration& configuration, PanelViewDelegate& delegate)
    : delegate_(delegate),
      barDoubleClickButton_(configuration.barDoubleClickButton),
      card_(GObjectPtr<GtkWidget>::adopt(
          GTK_WIDGET(g_object_ref_sink(g_object_new(vx_panel_card_get_type(), nullptr))))) {
    installStyle();
    // The owner is set before the parts are built, so any allocation from then on reaches
    // allocateParts.
    reinterpret_cast<VxPanelCard*>(card_.get())->owner = this;

    web_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_add_css_class(web_, "vx-panel-web");
    gtk_widget_set_overflow(web_, GTK_OVERFLOW_HIDDEN);
    gtk_widget_set_parent(web_, card_.get());

    // The card gives the banner its place itself.
    GtkWidget* banner = banner_.widget();
    gtk_widget_set_margin_start(banner, 0);
    gtk_widget_set_margin_end(banner, 0);
    gtk_widget_set_margin_bottom(banner, 0);
    gtk_widget_set_valign(banner, GTK_ALIGN_FILL);
    gtk_widget_set_parent(banner, card_.get());

    // Grips are added after the page, banner and bar, which puts them above those parts.
    buildBar(configuration);
    buildGrips();
    buildKeys(configuration);
}

GtkPanelView::~GtkPanelView() {
    stopAnimation();
    reinterpret_cast<VxPanelCard*>(card_.get())->owner = nullptr;
    // The pages belong to their owner, which may show them elsewhere.
    page_.reset();
    while (GtkWidget* page = gtk_widget_get_first_child(web_)) gtk_box_remove(GTK_BOX(web_), page);
    if (gtk_widget_get_parent(card_.get())) gtk_widget_unparent(card_.get());
}

void GtkPanelView::buildBar(const PanelViewConfiguration& configuration) {
    bar_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_set_parent(bar_, card_.get());

    GtkWidget* picker = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_add_css_class(picker, "vx-panel-picker");
    gtk_widget_set_margin_start(picker, 10);
    gtk_widget_set_valign(picker, GTK_ALIGN_CENTER);
    gtk_widget_set_halign(picker, GTK_ALIGN_START);
    gtk_widget_set_hexpand(picker, TRUE);
    // Each toggle joins the group of the one before, so all share one group and only one can be
    // active.
    GtkToggleButton* group = nullptr;
    for (std::size_t i = 0; i < configuration.siteNames.size(); ++i) {
        GtkWidget* toggle = gtk_toggle_button_new();
        GtkWidget* label = gtk_label_new(configuration.siteNames[i].c_str());
        // Names give way before the buttons do in a narrow panel.
        gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
        gtk_button_set_child(GTK_BUTTON(toggle), label);
        gtk_widget_set_focus_on_click(toggle, FALSE);
        if (group) gtk_toggle_button_set_group(GTK_TOGGLE_BUTTON(toggle), group);
        group = GTK_TOGGLE_BUTTON(toggle);
        g_object_set_data(G_OBJECT(toggle), "vx-site", GINT_TO_POINTER(static_cast<int>(i)));
        g_signal_connect(toggle, "toggled", G_CALLBACK(Signals::siteToggled), this);
        gtk_box_append(GTK_BOX(picker), toggle);
        sites_.push_back(toggle);
    }
    gtk_box_append(GTK_BOX(bar_), picker);

    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    gtk_widget_set_margin_end(buttons, 6);
    gtk_widget_set_valign(buttons, GTK_ALIGN_CENTER);
    for (const auto& spec : configuration.buttons) {
        GtkWidget* button = gtk_button_new_from_icon_name(spec.iconName.c_str());
        gtk_widget_add_css_class(button, "vx-panel-button");
        gtk_widget_set_size_request(button, 30, 30);
        gtk_widget_set_focus_on_click(button, FALSE);
        gtk_widget_set_tooltip_text(button, spec.label.c_str());
        gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                       spec.label.c_str(), -1);
        g_signal_connect(button, "clicked", G_CALLBACK(Signals::buttonClicked), this);
        gtk_box_append(GTK_BOX(buttons), button);
        buttons_.emplace_back(spec.name, button);
    }
    gtk_box_append(GTK_BOX(bar_), buttons);

    // The whole bar drags the panel; its click gesture only watches for double clicks.
    addDrag(bar_);

    GtkGesture* click = gtk_gesture_click_new();
    g_signal_connect(click, "pressed", G_CALLBACK(Signals::barPressed), this);
    gtk_widget_add_controller(bar_, GTK_EVENT_CONTROLLER(click));
}

void GtkPanelView::buildGrips() {
    for (int i = 0; i < PanelLayout::kGripCount; ++i) {
        GtkWidget* grip = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        g_object_set_data(G_OBJECT(grip), "vx-grip", GINT_TO_POINTER(i));
        gtk_widget_set_cursor_from_name(grip, kGripCursors[i]);
        // Corner grips are indices up to bottomRight and carry a knob; its margin is 2 for the top
        // corners and 4 for the bottom ones.
        if (i <= PanelLayout::bottomRight) {
            // The corners carry a knob the pointer passes through.
            GtkWidget* knob = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
            gtk_widget_add_css_class(knob, "vx-panel-knob");
            gtk_widget_set_size_request(knob, 8, 8);
            const int inset = i <= PanelLayout::topRight ? 2 : 4;
            gtk_widget_set_margin_start(knob, inset);
            gtk_widget_set_margin_top(knob, inset);
            gtk_widget_set_halign(knob, GTK_ALIGN_START);
            gtk_widget_set_valign(knob, GTK_ALIGN_START);
            gtk_widget_set_can_target(knob, FALSE);
            gtk_box_append(GTK_BOX(grip), knob);
        }
        addDrag(grip);
        // Above the page and the bar.
        gtk_widget_set_parent(grip, card_.get());
        grips_.push_back(grip);
    }
}

// Each handle has its own gesture, but all share the view's drag fields, which hold one drag at a
// time.
void GtkPanelView::addDrag(GtkWidget* handle) {
    GtkGesture* drag = gtk_gesture_drag_new();
    g_signal_connect(drag, "drag-begin", G_CALLBACK(Signals::dragBegin), this);
    g_signal_connect(drag, "drag-update", G_CALLBACK(Signals::dragUpdate), this);
    g_signal_connect(drag, "drag-end", G_CALLBACK(Signals::dragEnd), this);
    g_signal_connect(drag, "cancel", G_CALLBACK(Signals::dragCancel), this);
    gtk_widget_add_controller(handle, GTK_EVENT_CONTROLLER(drag));
}

void GtkPanelView::buildKeys(const PanelViewConfiguration& configuration) {
    // With no keys no controller is added. Names GDK does not know are skipped.
    if (configuration.keys.empty()) return;
    GtkEventController* controller = gtk_shortcut_controller_new();
    // Before the page: a focused site page would take these keys for itself.
    gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
    for (const auto& key : configuration.keys) {
        const guint keyval = gdk_keyval_from_name(key.shortcut.key.c_str());
        if (keyval == GDK_KEY_VoidSymbol) continue;
        auto* action = new KeyAction{&delegate_, key.button};
        GtkShortcut* shortcut = gtk_shortcut_new(
            gtk_keyval_trigger_new(keyval, modifiersOf(key.shortcut)),
            gtk_callback_action_new(Signals::keyPressed, action,
                                    [](gpointer data) { delete static_cast<KeyAction*>(data); }));
        gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(controller), shortcut);
    }
    // On the card, the shortcuts work while focus is anywhere inside the panel.
    gtk_widget_add_controller(card_.get(), controller);
}

void GtkPanelView::allocateParts(int width, int height) {
    const auto layout = PanelLayout::of(width, height, filling_);
    // The bar takes the full width at the top at kBarHeight; a hidden banner gets no allocation.
    allocateChild(bar_, Rect{0, 0, double(width), PanelLayout::kBarHeight});
    allocateChild(web_, layout.web);
    if (gtk_widget_get_visible(banner_.widget())) allocateChild(banner_.widget(), layout.banner);
    for (int i = 0; i < PanelLayout::kGripCount; ++i) {
        // Grips are hidden or shown as the layout says on every allocation.
        gtk_widget_set_visible(grips_[i], !layout.gripsHidden);
        if (!layout.gripsHidden) allocateChild(grips_[i], layout.grips[i]);
    }
}

void GtkPanelView::setFrame(Rect frame, double seconds) {
    // Any running animation stops; it starts again from where the card is shown now, or from the
    // last frame when the layer has none for it yet.
    stopAnimation();
    const Rect shown = GtkFloatingLayer::shownFrameOf(card_.get()).value_or(frame_);
    frame_ = frame;
    // It jumps at once when no time is given, the card is not mapped, or it is already there.
    if (seconds <= 0 || !gtk_widget_get_mapped(card_.get()) || shown == frame) {
        applyFrame(frame);
        return;
    }
    animationFrom_ = shown;
    animationTo_ = frame;
    // -1 lets the first tick record the start time.
    animationStart_ = -1;
    animationSeconds_ = seconds;
    animationTick_ = gtk_widget_add_tick_callback(card_.get(), Signals::tick, this, nullptr);
}

// While an animation runs, the card stays at the animated frame even when filling.
void GtkPanelView::applyFrame(Rect frame) {
    // A filling panel follows its layer's size once the animation has got there.
    GtkFloatingLayer::setFrameOf(card_.get(), frame, filling_ && animationTick_ == 0);
}

void GtkPanelView::stopAnimation() {
    if (animationTick_ == 0) return;
    gtk_widget_remove_tick_callback(card_.get(), animationTick_);
    animationTick_ = 0;
}

bool GtkPanelView::isHidden() const {
    return !gtk_widget_get_visible(card_.get());
}

void GtkPanelView::setHidden(bool hidden) {
    if (hidden && animationTick_ != 0) {
        // A hidden panel ends where it was going.
        stopAnimation();
        applyFrame(frame_);
    }
    // Visibility is the card's own, which isHidden reads back.
    gtk_widget_set_visible(card_.get(), !hidden);
}

void GtkPanelView::setFilling(bool filling) {
    filling_ = filling;
    if (filling) {
        gtk_widget_add_css_class(card_.get(), "filling");
    } else {
        gtk_widget_remove_css_class(card_.get(), "filling");
        // Back to the frame it is given, not the layer's size.
        GtkFloatingLayer::setFrameOf(
            card_.get(), GtkFloatingLayer::shownFrameOf(card_.get()).value_or(frame_), false);
    }
    // Queuing an allocation runs allocateParts again with the new filling_.
    gtk_widget_queue_allocate(card_.get());
}

void GtkPanelView::showPage(WebView* page) {
    // A null page, or one that is not a GtkWebView, hides the current page and shows none.
    auto* gtkPage = dynamic_cast<GtkWebView*>(page);
    GtkWidget* widget = gtkPage ? gtkPage->widget() : nullptr;
    // Pages shown before stay in the card, hidden. A page taken out is unrealized, which drops
    // the engine's last frame of it, and a page that does not change draws none again: put back,
    // it would stay blank.
    if (page_ && page_.get() != widget && gtk_widget_get_parent(page_.get()) == web_) {
        gtk_widget_set_visible(page_.get(), FALSE);
    }
    page_.reset();
    if (!widget) return;
    // A page held by another parent is moved here, set to expand, and appended; one already in the
    // box stays where it is.
    if (gtk_widget_get_parent(widget) != web_) {
        if (gtk_widget_get_parent(widget)) gtk_widget_unparent(widget);
        gtk_widget_set_hexpand(widget, TRUE);
        gtk_widget_set_vexpand(widget, TRUE);
        gtk_box_append(GTK_BOX(web_), widget);
    }
    gtk_widget_set_visible(widget, TRUE);
    // page_ holds a reference to the shown page until the next showPage or the destructor.
    page_ = GObjectPtr<GtkWidget>::retain(widget);
}

void GtkPanelView::selectSite(int index) {
    // Out-of-range indices are ignored; selecting_ is on only while the toggle is set, so
    // siteToggled does not report it.
    if (index < 0 || index >= static_cast<int>(sites_.size())) return;
    selecting_ = true;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(sites_[index]), TRUE);
    selecting_ = false;
}

void GtkPanelView::setButtonIcon(std::string_view button, const std::string& iconName) {
    // Every button with that name gets the icon; an unknown name changes nothing.
    for (const auto& [name, widget] : buttons_) {
        if (name == button) gtk_button_set_icon_name(GTK_BUTTON(widget), iconName.c_str());
    }
}

}  // namespace vx
