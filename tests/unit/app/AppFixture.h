/*
 * A gtest fixture that builds the application over the fake platform, with all state files in a
 * private temporary folder. Members are built in declaration order, and each one takes references
 * to members built before it. The helpers open windows through the scene manager and drain the
 * fake queue. They find the fake window and web view behind a scene, and list the URLs of scenes
 * that have a page.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/AudiencePresenter.h"
#include "app/RestorationStore.h"
#include "app/Scene.h"
#include "app/SceneDelegate.h"
#include "app/SceneManager.h"
#include "core/PrivateTempDir.h"
#include "core/Settings.h"
#include "fakes/ContextFixture.h"
#include "fakes/FakeMenuBar.h"
#include "fakes/FakePlatform.h"
#include "fakes/RecordingBrowser.h"
#include "fakes/SourceTree.h"
#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"

namespace vx::test {

// Remembers the audience screens the scenes asked for.
class RecordingPresenter final : public AudiencePresenter {
public:
    // Scenes are kept as raw pointers, only for comparing identity.
    void showAudience(Scene& scene) override { shown.push_back(&scene); }
    void audienceSceneDidDisconnect(Scene& scene) override { disconnected.push_back(&scene); }
    // Empty unless a test sets externalFrame.
    std::optional<Rect> externalScreenFrame() const override { return externalFrame; }

    std::vector<const Scene*> shown;
    std::vector<const Scene*> disconnected;
    std::optional<Rect> externalFrame;
};

// The application over the fake platform: scenes, application delegate and menu bar, with the
// state folder in a private temporary folder.
class AppFixture : public ::testing::Test {
protected:
    // Initialization follows declaration order, not this list: folder, platform, settings,
    // context, restoration, presenter, scenes, menu bar, app. So each reference passed here is to
    // a member already built, and destruction runs in reverse, app first.
    AppFixture()
        : folder_(makePrivateTempDir("vx-app-")),
          settings_(folder_ / "settings.json"),
          context_{platform_,
                   Paths{folder_ / "data", folder_ / "config", folder_ / "state",
                         sourceTreeWww(), folder_ / "tmp"},
                   settings_},
          restoration_(context_.paths.stateDir),
          scenes_(context_, restoration_, presenter_),
          app_(context_, scenes_, menuBar_) {}
    ~AppFixture() override {
        // This runs in the destructor body, before any member is destroyed, so queued work is
        // dropped while everything it refers to still exists.
        platform_.queue().discardPending();
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(folder_, ignored);
    }

    // Opens a window on `path` as a page's request would, and returns its scene.
    std::shared_ptr<Scene> openWindow(const std::string& path) {
        scenes_.requestScene(UserActivity::window(path), {});
        platform_.queue().drain();
        // The new scene is taken to be the last one connected.
        return scenes_.connectedScenes().back();
    }

    FakeWindow& windowOf(const Scene& scene) {
        auto fake = platform_.windowBehind(&scene.window());
        // EXPECT rather than ASSERT, because gtest's ASSERT macros work only in functions
        // returning void.
        EXPECT_NE(fake, nullptr);
        return *fake;
    }

    FakeWebView& webViewOf(const Scene& scene) {
        auto fake = platform_.webViewBehind(scene.rootController()->webView());
        EXPECT_NE(fake, nullptr);
        return *fake;
    }

    std::shared_ptr<SceneDelegate> delegateOf(const Scene& scene) {
        // Empty when the scene's delegate is not a SceneDelegate, such as an external display's.
        return std::dynamic_pointer_cast<SceneDelegate>(scene.delegate());
    }

    // The page URLs the scenes with a page show, in order.
    std::vector<std::string> shownUrls() {
        std::vector<std::string> urls;
        for (const auto& scene : scenes_.connectedScenes()) {
            // Scenes without a root controller, such as an external display, are skipped.
            if (scene->rootController()) urls.push_back(webViewOf(*scene).url());
        }
        return urls;
    }

    std::filesystem::path folder_;
    FakePlatform platform_;
    Settings settings_;
    AppContext context_;
    RestorationStore restoration_;
    RecordingPresenter presenter_;
    SceneManager scenes_;
    FakeMenuBar menuBar_;
    AppDelegate app_;
};

}  // namespace vx::test
