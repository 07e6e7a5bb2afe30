/*
 * Runs the real GTK platform on the test thread, with helpers that drive its main loop. Every wait
 * goes through waitFor, which iterates the loop until a condition holds or time runs out. evaluate
 * and pageResult build on it to get script results back from a web view, and pause is a wait whose
 * condition never holds.
 */
#include "PlatformFixture.h"

#include <chrono>

namespace vx::e2e {

std::string pageUrl(const std::string& path) {
    return "vxoffice://app/" + path;
}

void PlatformFixture::SetUp() {
    ASSERT_TRUE(platform.startWithoutApplication()) << "no X display: run under xvfb-run -a";
}

ShownView PlatformFixture::show(WebViewConfiguration configuration) {
    ShownView shown;
    shown.window = std::make_unique<GtkDesktopWindow>(nullptr, platform.mainQueue());
    shown.view = std::make_unique<GtkWebView>(std::move(configuration),
                                              static_cast<GlibMainQueue&>(platform.mainQueue()),
                                              platform.backgroundQueue());
    shown.window->setDefaultSize({800, 600});
    shown.window->setContent(*shown.view);
    shown.window->present();
    return shown;
}

bool PlatformFixture::waitFor(const std::function<bool()>& done, double timeoutSeconds) {
    return platform.iterateUntil(done, timeoutSeconds);
}

PlatformFixture::Evaluated PlatformFixture::evaluate(WebView& view, const std::string& script,
                                                     const std::string& world) {
    // The outcome is shared with the callback, so it stays valid even if the callback runs after
    // evaluate has timed out and returned.
    auto outcome = std::make_shared<std::optional<Evaluated>>();
    view.evaluate(script, world, [outcome](ScriptResult result) {
        *outcome = result.ok() ? Evaluated{std::move(result).value(), std::nullopt}
                               : Evaluated{std::nullopt, result.error()};
    });
    if (!waitFor([&] { return outcome->has_value(); }, 10)) {
        return {std::nullopt, std::string("no completion")};
    }
    return **outcome;
}

std::optional<Json> PlatformFixture::pageResult(WebView& view, double timeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<long>(timeoutSeconds * 1000));
    while (std::chrono::steady_clock::now() < deadline) {
        auto outcome = evaluate(view,
                                "window.__vxTestResult === undefined ? null : "
                                "window.__vxTestResult");
        // A failed evaluation and a null result both mean the page has not reported yet, so
        // polling goes on every 50 ms.
        if (outcome.result && !outcome.result->is_null()) return outcome.result;
        pause(0.05);
    }
    return std::nullopt;
}

void PlatformFixture::pause(double seconds) {
    waitFor([] { return false; }, seconds);
}

}  // namespace vx::e2e
