/*
 * Gives each webhost test a fresh private temporary folder holding the data, config, state and tmp
 * paths plus the settings file, an AppContext over a FakePlatform, and a window-request recorder
 * plugged into that context. Web assets come from the www folder of the source tree. The whole
 * folder is removed when the test ends, with removal errors ignored.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/PrivateTempDir.h"
#include "core/Settings.h"
#include "fakes/FakePlatform.h"
#include "fakes/FakeWindowRequests.h"
#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"

namespace vx::test {

// A context over the fake platform, with window requests recorded instead of carried out.
class HostFixture : public ::testing::Test {
  protected:
    // Members are built in declaration order, so folder_ and platform_ exist before settings_ and
    // context_ use them, and windows_ is built before the body takes its address.
    HostFixture()
        : folder_(makePrivateTempDir("vx-webhost-")),
          settings_(folder_ / "settings.json"),
          context_{platform_,
                   Paths{folder_ / "data", folder_ / "config", folder_ / "state",
                         std::filesystem::path(VX_SOURCE_DIR) / "www", folder_ / "tmp"},
                   settings_} {
        context_.windows = &windows_;
    }
    ~HostFixture() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // A host with its web view built and its start page loaded.
    std::shared_ptr<WebViewController> shownController(
        std::optional<std::string> startPath = std::nullopt) {
        auto controller = WebViewController::create(context_, std::move(startPath));
        // Builds the web view first, then runs the after-load step; the start page is requested
        // between them.
        controller->loadView();
        controller->viewDidLoad();
        return controller;
    }

    FakeWebView& webViewOf(const WebViewController& controller) {
        auto fake = platform_.webViewBehind(controller.webView());
        EXPECT_NE(fake, nullptr);
        return *fake;
    }

    std::filesystem::path folder_;
    FakePlatform platform_;
    Settings settings_;
    AppContext context_;
    FakeWindowRequests windows_;
};

}  // namespace vx::test
