#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "fakes/ContextFixture.h"
#include "fakes/FakeWindowRequests.h"
#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"

namespace vx::test {

// A context over the fake platform, with window requests recorded instead of carried out.
class ControllerFixture : public ContextFixture {
protected:
    explicit ControllerFixture(const char* folderPrefix = "vx-webhost-")
        : ContextFixture(folderPrefix) {
        context_.windows = &windows_;
    }

    // A controller with its web view built and its start page loaded.
    std::shared_ptr<WebViewController> shownController(
        std::optional<std::string> startPath = std::nullopt) {
        auto controller = WebViewController::create(context_, std::move(startPath));
        controller->loadView();
        controller->viewDidLoad();
        return controller;
    }

    FakeWebView& webViewOf(const WebViewController& controller) {
        auto fake = platform_.webViewBehind(controller.webView());
        EXPECT_NE(fake, nullptr);
        return *fake;
    }

    FakeWindowRequests windows_;
};

}  // namespace vx::test
