#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "BuildPaths.h"
#include "core/Json.h"
#include "platform/gtk/GtkDesktopWindow.h"
#include "platform/gtk/GtkPlatform.h"
#include "platform/gtk/GtkWebView.h"

namespace vx::e2e {

// A web view shown in a window of its own.
struct ShownView {
    std::unique_ptr<GtkDesktopWindow> window;
    std::unique_ptr<GtkWebView> view;
};

// The real platform on this thread, without an application, on the X display of the run.
class PlatformFixture : public ::testing::Test {
protected:
    static constexpr double kPageTimeoutSeconds = 30;

    void SetUp() override;

    ShownView show(WebViewConfiguration configuration);

    // Runs the main loop until `done` holds; false when `timeoutSeconds` pass first.
    bool waitFor(const std::function<bool()>& done, double timeoutSeconds = kPageTimeoutSeconds);

    struct Evaluated {
        std::optional<Json> result;
        std::optional<std::string> error;
    };
    // Evaluates `script` and waits for its completion.
    Evaluated evaluate(WebView& view, const std::string& script, const std::string& world = {});

    // Waits until the page's own script has reported through the test harness (harness.js), and
    // returns what it reported; nothing when it never did.
    std::optional<Json> pageResult(WebView& view, double timeoutSeconds = kPageTimeoutSeconds);

    // Lets the main loop run for a while, for polling what has no event of its own.
    void pause(double seconds);

    GtkPlatform platform{"com.corbanix.vxoffice.e2e", false};
};

// "vxoffice://app/" followed by the path.
std::string pageUrl(const std::string& path);

}  // namespace vx::e2e
