#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "PlatformFixture.h"

namespace vx::e2e {
namespace {

// The floating layer of a real window over a real page: its children where they were put, its
// empty area letting the page take the clicks.
class FloatingLayerTest : public PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        shown = show(WebViewConfiguration{});
        ASSERT_TRUE(waitFor([&] { return layer().bounds().width > 0; }, 10));
    }
    void TearDown() override {
        for (auto* card : cards) g_object_unref(card);
    }

    GtkFloatingLayer& layer() { return shown.window->gtkFloatingLayer(); }
    // A plain widget standing for a panel, kept alive by the test.
    GtkWidget* card() {
        GtkWidget* widget = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        cards.push_back(GTK_WIDGET(g_object_ref_sink(widget)));
        return widget;
    }
    // The rectangle a child was given, in the layer's coordinates.
    Rect allocated(GtkWidget* child) {
        graphene_rect_t bounds;
        if (!gtk_widget_compute_bounds(child, layer().widget(), &bounds)) return {};
        return {bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
    }
    GtkWidget* pickAt(double x, double y) {
        return gtk_widget_pick(GTK_WIDGET(shown.window->gtkWindow()), x, y, GTK_PICK_DEFAULT);
    }
    bool within(GtkWidget* picked, GtkWidget* widget) {
        return picked && (picked == widget || gtk_widget_is_ancestor(picked, widget));
    }

    ShownView shown;
    std::vector<GtkWidget*> cards;
};

TEST_F(FloatingLayerTest, ChildrenGoWhereTheyArePutAndTheEmptyAreaLetsClicksThrough) {
    GtkWidget* panel = card();
    const Rect frame{-50, 100, 300, 240};
    layer().place(panel, frame);
    ASSERT_TRUE(waitFor([&] { return allocated(panel) == frame; }, 10))
        << "at " << allocated(panel).x << ", " << allocated(panel).y;
    EXPECT_TRUE(layer().holds(panel));
    EXPECT_EQ(layer().frameOf(panel), frame);

    GtkWidget* page = shown.view->widget();
    EXPECT_TRUE(within(pickAt(100, 200), panel));
    EXPECT_TRUE(within(pickAt(500, 300), page));
    // The part left of the window is cut off, not drawn over anything.
    EXPECT_TRUE(within(pickAt(2, 200), panel));
}

TEST_F(FloatingLayerTest, TheLastPlacedOrRaisedChildIsOnTopAndFillingFollowsTheLayer) {
    GtkWidget* lower = card();
    GtkWidget* upper = card();
    layer().place(lower, {100, 100, 300, 240});
    layer().place(upper, {200, 150, 300, 240});
    ASSERT_TRUE(waitFor([&] { return allocated(upper).width == 300; }, 10));
    EXPECT_TRUE(within(pickAt(250, 200), upper));
    layer().raise(lower);
    ASSERT_TRUE(waitFor([&] { return within(pickAt(250, 200), lower); }, 10));

    layer().setFrame(upper, {200, 150, 300, 240}, true);
    ASSERT_TRUE(waitFor([&] { return allocated(upper) == layer().bounds(); }, 10));
    EXPECT_EQ(layer().frameOf(upper), layer().bounds());
    // Raised before, the lower one still lies above the filling one.
    EXPECT_TRUE(within(pickAt(150, 150), lower));
    EXPECT_TRUE(within(pickAt(600, 500), upper));
}

}  // namespace
}  // namespace vx::e2e
