/*
 * Checks that bridge calls posted from a same-origin sub-frame are served under that frame's own
 * app, yet leave the window's title, document, activity, status bar and pending files alone. The
 * first test wraps each call with fromAppFrame so the page's step runner relays it from inside
 * #app-frame. It compares the window state afterwards, and finally sends docOpen from the main
 * frame to show that the same call does change the window there. The second test reads the reports
 * the test page gathers from sandboxed and data frames, whose calls must all be refused.
 */
#include <gtest/gtest.h>

#include "BridgeFixture.h"
#include "core/Files.h"

namespace vx::e2e {
namespace {

constexpr const char* kAppFrame = "#app-frame";
// Ready only once the frame's document has loaded and its window has the vx message handler, so
// relayed calls have something to post to.
constexpr const char* kAppFrameReady =
    "document.getElementById('app-frame').contentDocument.readyState === 'complete' && "
    "document.getElementById('app-frame').contentWindow.webkit.messageHandlers.vx";

Json fromAppFrame(Json body) {
    // The step runner sends the wrapped body from the frame matched by this selector instead of
    // from the page.
    return Json{{"frameCall", {{"frame", kAppFrame}, {"body", std::move(body)}}}};
}

// The test page of the test folder (no app) holds a page of the spreadsheet app in a frame.
class BridgeFramesTest : public BridgeFixture {};

TEST_F(BridgeFramesTest, SubFrameChangesNoWindowStateAndIsServedWithItsOwnApp) {
    // A file is left waiting, so the frame's pendingFiles answer of "[]" and the count of one
    // afterwards show that the frame neither saw nor cleared the window's list.
    context->pendingIncoming.push_back(
        Json{{"name", "budget.xlsx"}, {"url", "incoming/budget.xlsx"}, {"size", 4}, {"mime", ""}});
    open("test/bridge-frames.html", kAppFrameReady);
    const Json book = Json{{"op", "db"},
                           {"act", "put"},
                           {"store", "books"},
                           {"key", "frame-book"},
                           {"json", R"({"from":"frame"})"}};
    Json results = runSteps(Json::array({
        fromAppFrame({{"op", "docOpen"}, {"id", "from-frame"}, {"name", "Title from a frame"}}),
        fromAppFrame({{"op", "statusBar"}, {"style", "dark"}}),
        fromAppFrame({{"op", "pendingFiles"}}),
        fromAppFrame({{"op", "clearPending"}}),
        fromAppFrame(book),
        // The page itself has no app, so the store of the spreadsheet app is not its to use.
        Json{{"call", book}},
    }));
    ASSERT_TRUE(results.is_array() && results.size() == 6) << results.dump();
    EXPECT_EQ(results[0], (Json{{"value", "ok"}})) << "docOpen";
    EXPECT_EQ(results[1], (Json{{"value", "ok"}})) << "statusBar";
    EXPECT_EQ(results[2], (Json{{"value", "[]"}})) << "pendingFiles, with a file waiting";
    EXPECT_EQ(results[3], (Json{{"value", "ok"}})) << "clearPending";
    EXPECT_EQ(results[4], (Json{{"value", "ok"}})) << "db from the frame";
    // The identical put from the page is refused, while the frame's copy succeeded and landed in
    // the sheets app's books store.
    EXPECT_EQ(results[5], (Json{{"error", "Bad record"}})) << "db from the page";

    EXPECT_EQ(window->title(), kWindowTitle);
    EXPECT_FALSE(controller->docId());
    EXPECT_FALSE(scene->activity());
    // The frame's dark statusBar call answered ok, yet the style stayed lightContent.
    EXPECT_EQ(controller->statusStyle(), StatusBarStyle::lightContent);
    EXPECT_EQ(context->pendingIncoming.size(), 1u);
    EXPECT_EQ(readWholeFile(storeFolder("sheets", "books") / "frame-book.json"),
              R"({"from":"frame"})");

    // The same call from the main frame does change the window.
    results = runSteps(Json::array({Json{
        {"call", {{"op", "docOpen"}, {"id", "main-doc"}, {"name", "Title from the page"}}}}}));
    EXPECT_EQ(results, (Json::array({Json{{"value", "ok"}}})));
    EXPECT_EQ(window->title(), "Title from the page");
    EXPECT_EQ(controller->docId(), "main-doc");
}

TEST_F(BridgeFramesTest, FramesOfOtherOriginsAreRefused) {
    // At least three reports are awaited, one for each refused frame role checked below.
    open("test/bridge-frames.html", "window.__vxFrameReports.length >= 3");
    auto reports = evaluate(*controller->webView(), "window.__vxFrameReports");
    ASSERT_TRUE(reports.result && reports.result->is_array()) << reports.error.value_or("");
    for (const char* role : {"sandboxed-page", "sandboxed-srcdoc", "data"}) {
        SCOPED_TRACE(role);
        const Json* report = nullptr;
        for (const auto& candidate : *reports.result) {
            // When a role reports more than once, the last report is the one checked.
            if (candidate.value("role", "") == role) report = &candidate;
        }
        ASSERT_TRUE(report) << reports.result->dump();
        EXPECT_EQ(report->value("error", ""), "Not allowed") << report->dump();
        // No kv record named after the role exists, so the refused frame wrote nothing to the
        // shared store.
        EXPECT_FALSE(
            std::filesystem::exists(storeFolder("", "kv") / (std::string(role) + ".json")));
    }
}

}  // namespace
}  // namespace vx::e2e
