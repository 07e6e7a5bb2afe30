// What the scenes need of a real desktop window: focus changes, a close the owner decides, and
// the screen and frame the own full screen works with.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "PlatformFixture.h"

namespace vx::e2e {
namespace {

class DesktopWindowSceneTest : public PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        window = std::make_unique<GtkDesktopWindow>(nullptr, platform.mainQueue());
        window->setDefaultSize({800, 600});
        window->present();
        // GTK reports a width of 0 until the window has been laid out, so every test starts only
        // once a real size exists to read and compare against.
        ASSERT_TRUE(waitFor([&] { return allocatedWidth() > 0; }, 10));
    }

    // These read the size GTK actually allocated to the window's widget, which the tests hold
    // against what frame() and setFrame() report.
    int allocatedWidth() const { return gtk_widget_get_width(GTK_WIDGET(window->gtkWindow())); }
    int allocatedHeight() const { return gtk_widget_get_height(GTK_WIDGET(window->gtkWindow())); }

    std::unique_ptr<GtkDesktopWindow> window;
};

TEST_F(DesktopWindowSceneTest, AskedToCloseItStaysUntilItsOwnerClosesIt) {
    int requests = 0;
    bool closed = false;
    window->setOnCloseRequest([&] { ++requests; });
    window->setOnClosed([&] { closed = true; });

    // This asks to close the way the window's own close button would; with a close-request handler
    // set, the window only reports the request.
    gtk_window_close(window->gtkWindow());
    // The short pause gives a wrongful close time to arrive before the test asserts that none
    // happened.
    pause(0.2);
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(closed);

    // Only the owner's close() ends the window, and the closed callback then fires.
    window->close();
    EXPECT_TRUE(waitFor([&] { return closed; }, 5));
}

TEST_F(DesktopWindowSceneTest, WithoutACloseHandlerAskingClosesAtOnce) {
    bool closed = false;
    window->setOnClosed([&] { closed = true; });
    gtk_window_close(window->gtkWindow());
    EXPECT_TRUE(waitFor([&] { return closed; }, 5));
}

TEST_F(DesktopWindowSceneTest, TheScreenIsTheMonitorInBothCoordinateSystems) {
    auto screen = window->screen();
    ASSERT_TRUE(screen);
    EXPECT_GT(screen->bounds.width, 0);
    EXPECT_GT(screen->bounds.height, 0);
    // One monitor: the flip keeps its size and puts its bottom at 0.
    EXPECT_EQ(screen->frame.width, screen->bounds.width);
    EXPECT_EQ(screen->frame.height, screen->bounds.height);
    EXPECT_EQ(screen->frame.y, 0);
    // The visible frame may be smaller than the monitor's frame, but it must not reach past its
    // top.
    EXPECT_LE(screen->visibleFrame.maxY(), screen->frame.maxY());
}

TEST_F(DesktopWindowSceneTest, AFrameSmallerThanTheScreenResizesTheWindow) {
    // The width still comes from the 800x600 default size set in SetUp.
    EXPECT_EQ(window->frame()->width, 800);
    // The check below uses only the 900x640 size from this rect; the window's position is not
    // checked.
    window->setFrame(Rect{100, 100, 900, 640});
    EXPECT_TRUE(waitFor([&] { return allocatedWidth() == 900 && allocatedHeight() == 640; }, 5))
        << allocatedWidth() << "x" << allocatedHeight();
    EXPECT_EQ(window->frame()->width, 900);
    EXPECT_EQ(window->frame()->height, 640);
}

}  // namespace
}  // namespace vx::e2e
