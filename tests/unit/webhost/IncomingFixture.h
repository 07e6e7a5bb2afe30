#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "core/PrivateTempDir.h"
#include "core/Settings.h"
#include "fakes/FakePlatform.h"
#include "fakes/FakeVideoImport.h"
#include "fakes/FakeWindowRequests.h"
#include "fakes/FakeWindowScene.h"
#include "fakes/RecordingBrowser.h"
#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"

namespace vx::test {

// A context over the fake platform, in a private folder that also holds the user's files.
class IncomingFixture : public ControllerFixture {
protected:
    IncomingFixture() : ControllerFixture("vx-incoming-") {
        context_.browser = browser_;
        context_.videoImport = videos_;
    }
    // A controller shown in a scene.
    std::shared_ptr<WebViewController> controllerInScene(
        std::optional<std::string> startPath = std::nullopt) {
        auto controller = shownController(std::move(startPath));
        controller->setScene(scene_);
        return controller;
    }
    // The page at `url` has finished loading.
    void finishLoading(WebViewController& controller, const std::string& url) {
        auto& view = viewOf(controller);
        view.setUrl(url);
        view.finishNavigation();
    }

    FakeWebView& viewOf(const WebViewController& controller) {
        auto fake = platform_.webViewBehind(controller.webView());
        if (!fake) throw std::logic_error("the controller has no web view");
        return *fake;
    }
    std::vector<std::string> loadedUrls(const WebViewController& controller) {
        std::vector<std::string> urls;
        for (const auto& load : viewOf(controller).loads()) urls.push_back(load.url);
        return urls;
    }

    // A file of the user's, with `bytes` in it, under `relative` in the user's folder.
    std::filesystem::path userFile(const std::filesystem::path& relative,
                                   const std::string& bytes = "content") {
        auto path = folder_ / "home" / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::filesystem::path incomingDir() const { return context_.incomingDir(); }

    std::shared_ptr<RecordingBrowser> browser_ = std::make_shared<RecordingBrowser>();
    std::shared_ptr<FakeVideoImport> videos_ = std::make_shared<FakeVideoImport>();
    std::shared_ptr<FakeWindowScene> scene_ = std::make_shared<FakeWindowScene>();
};

}  // namespace vx::test
