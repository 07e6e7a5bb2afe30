/*
 * Tests full-screen geometry and the full-screen command. fullScreenFrame leaves the top-bar
 * height, which is measured from the screen's frames when plausible and otherwise 24.
 * centredWindowFrame insets the bounds by a tenth on every side. The fixture places one active
 * window on a 1440x900 screen with a 30-high bar. It checks the delayed frame request on entering,
 * the return to the saved or a centred frame, delivery after the window closed, and the menu title
 * for the active window.
 */
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "app/FullScreenGeometry.h"

namespace vx::test {
namespace {

// The screen's frame and visible frame as given, and the bar height expected from them.
struct MenuBarCase {
    std::string name;
    std::optional<Rect> frame;
    std::optional<Rect> visibleFrame;
    double barHeight;
};

class FullScreenFrameTest : public ::testing::TestWithParam<MenuBarCase> {};

TEST_P(FullScreenFrameTest, LeavesTheMenuBarsHeightAtTheTop) {
    // The measured gap, frame maxY minus visible maxY, is used from 0 up to below 80, as in 900 -
    // 875 = 25 and 79.5. A gap of 80, 200 or -5, or an unknown frame, gives 24 instead.
    const Rect bounds{0, 0, 1440, 900};
    auto frame = fullScreenFrame(bounds, GetParam().frame, GetParam().visibleFrame);
    EXPECT_EQ(frame, (Rect{0, GetParam().barHeight, 1440, 900 - GetParam().barHeight}));
}

// Desktop coordinates: y grows upward, so the top bar is the gap between the two maxY.
INSTANTIATE_TEST_SUITE_P(
    Screens, FullScreenFrameTest,
    ::testing::Values(MenuBarCase{"measured25", Rect{0, 0, 1440, 900}, Rect{0, 60, 1440, 815}, 25},
                      MenuBarCase{"noBarAtAll", Rect{0, 0, 1440, 900}, Rect{0, 0, 1440, 900}, 0},
                      MenuBarCase{"justBelow80", Rect{0, 0, 1440, 900}, Rect{0, 0, 1440, 820.5},
                                  79.5},
                      MenuBarCase{"exactly80", Rect{0, 0, 1440, 900}, Rect{0, 0, 1440, 820}, 24},
                      MenuBarCase{"over80", Rect{0, 0, 1440, 900}, Rect{0, 0, 1440, 700}, 24},
                      MenuBarCase{"negative", Rect{0, 0, 1440, 900}, Rect{0, 0, 1440, 905}, 24},
                      MenuBarCase{"unknown", std::nullopt, std::nullopt, 24}),
    [](const auto& info) { return info.param.name; });

TEST(FullScreenGeometryTest, KeepsTheBoundsOriginAndWidth) {
    // The bar is 1080 - 1050 = 30, so y becomes 100 + 30 = 130 and the height 1080 - 30 = 1050.
    EXPECT_EQ(fullScreenFrame(Rect{1440, 100, 1920, 1080}, Rect{1440, 0, 1920, 1080},
                              Rect{1440, 0, 1920, 1050}),
              (Rect{1440, 130, 1920, 1050}));
}

TEST(FullScreenGeometryTest, CentredFrameIsInsetATenthOnEverySide) {
    // 1000x800 is inset by 100 and 80, giving 800x640; the origin is added, so (200, 50) becomes
    // (300, 130).
    EXPECT_EQ(centredWindowFrame(Rect{0, 0, 1000, 800}), (Rect{100, 80, 800, 640}));
    EXPECT_EQ(centredWindowFrame(Rect{200, 50, 1000, 800}), (Rect{300, 130, 800, 640}));
}

// One window on a 1440x900 screen whose top bar is 30 high.
class FullScreenTest : public AppFixture {
protected:
    static constexpr Rect kBounds{0, 0, 1440, 900};
    static constexpr Rect kWindowFrame{100, 120, 900, 700};

    void SetUp() override {
        app_.applicationDidActivate();
        scene_ = scenes_.connectedScenes()[0];
        window_ = &windowOf(*scene_);
        // The visible frame tops out at 870, so the bar is 30 and the full-screen frame is {0, 30,
        // 1440, 870}.
        window_->placeOnScreen(Screen{kBounds, Rect{0, 0, 1440, 900}, Rect{0, 0, 1440, 870}});
        window_->placeFrame(kWindowFrame);
        // The window is active so that menu commands reach its scene.
        window_->setActive(true);
        delegate_ = delegateOf(*scene_);
    }

    std::shared_ptr<Scene> scene_;
    FakeWindow* window_ = nullptr;
    std::shared_ptr<SceneDelegate> delegate_;
};

TEST_F(FullScreenTest, EnteringFillsTheScreenBelowTheBarAfterADelay) {
    app_.perform("menuFullScreen");

    EXPECT_TRUE(delegate_->isFullScreen());
    EXPECT_EQ(delegate_->frameBefore(), kWindowFrame);
    // Nothing is requested by 0.14 s, and the frame is requested by 0.15 s.
    platform_.queue().advance(0.14);
    EXPECT_TRUE(window_->frameRequests().empty());
    platform_.queue().advance(0.01);
    EXPECT_EQ(window_->frameRequests(), std::vector<Rect>{(Rect{0, 30, 1440, 870})});
}

// What a page's controller reaches through its window scene, also when another window is active.
TEST_F(FullScreenTest, TheScenesOwnToggleRunsItsDelegatesFullScreen) {
    // Inactive, so the command cannot have reached the delegate through the front window.
    window_->setActive(false);

    scene_->toggleFullScreen();
    EXPECT_TRUE(delegate_->isFullScreen());
    scene_->toggleFullScreen();
    EXPECT_FALSE(delegate_->isFullScreen());
}

TEST_F(FullScreenTest, LeavingGoesBackToTheSavedFrame) {
    app_.perform("menuFullScreen");
    // Advancing one second lets each delayed frame request run.
    platform_.queue().advance(1);
    app_.perform("menuFullScreen");
    platform_.queue().advance(1);

    EXPECT_FALSE(delegate_->isFullScreen());
    EXPECT_EQ(window_->frameRequests().back(), kWindowFrame);
    // The saved frame stays after leaving full screen.
    EXPECT_EQ(delegate_->frameBefore(), kWindowFrame);
}

TEST_F(FullScreenTest, LeavingWithoutASavedFrameCentresTheWindow) {
    // With no frame known, nothing is saved. Leaving then centres the window: 1440x900 inset by
    // 144 and 90 gives 1152x720.
    window_->placeFrame(std::nullopt);
    app_.perform("menuFullScreen");
    platform_.queue().advance(1);
    EXPECT_EQ(delegate_->frameBefore(), std::nullopt);

    app_.perform("menuFullScreen");
    platform_.queue().advance(1);

    EXPECT_EQ(window_->frameRequests().back(), (Rect{144, 90, 1152, 720}));
}

TEST_F(FullScreenTest, TheFrameIsStillRequestedAfterTheWindowClosed) {
    app_.perform("menuFullScreen");
    window_->close();
    platform_.queue().drain();
    ASSERT_TRUE(scenes_.connectedScenes().empty());
    // The test's own references to the scene and delegate are dropped before the delay runs out.
    scene_.reset();
    delegate_.reset();

    platform_.queue().advance(1);

    EXPECT_EQ(window_->frameRequests(), std::vector<Rect>{(Rect{0, 30, 1440, 870})});
}

TEST_F(FullScreenTest, TheMenuItemTellsWhichWayItGoes) {
    // Each call validates a fresh command, so the title reflects the current front window.
    auto title = [this] {
        auto command = MenuElement::command({}, "menuFullScreen");
        app_.validateCommand(command);
        return command.title;
    };
    EXPECT_EQ(title(), "Enter Full Screen");

    app_.perform("menuFullScreen");
    EXPECT_EQ(title(), "Exit Full Screen");
    // The menu bar's shown title is updated along with the validated one.
    EXPECT_EQ(menuBar_.titles["menuFullScreen"], "Exit Full Screen");

    // Another window in front is not in full screen.
    auto other = openWindow("doc/index.html");
    window_->setActive(false);
    windowOf(*other).setActive(true);
    EXPECT_EQ(title(), "Enter Full Screen");
    EXPECT_EQ(menuBar_.titles["menuFullScreen"], "Enter Full Screen");

    // The other window goes in and straight back out, so going back to the first window shows Exit
    // again.
    app_.perform("menuFullScreen");
    app_.perform("menuFullScreen");
    windowOf(*other).setActive(false);
    window_->setActive(true);
    EXPECT_EQ(menuBar_.titles["menuFullScreen"], "Exit Full Screen");
}

// The base fixture alone, without activation, so there is no window.
TEST_F(AppFixture, FullScreenWithoutAnyWindowDoesNothing) {
    app_.perform("menuFullScreen");
    auto command = MenuElement::command({}, "menuFullScreen");
    app_.validateCommand(command);
    EXPECT_EQ(command.title, "Enter Full Screen");
}

}  // namespace
}  // namespace vx::test
