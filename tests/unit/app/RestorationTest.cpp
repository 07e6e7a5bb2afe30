/*
 * Tests how windows are saved to the state folder and brought back on the next start, and how a
 * closing window first asks its page to keep its work. Each test drives the app through
 * AppFixture's fake platform: it activates, opens windows, then quits or closes. It then answers
 * the pages' pending script calls and drains the fake main queue so deferred teardown runs. The
 * saved result is read back through restoration_.load(), or by starting a second SceneManager over
 * the same state folder. DamagedStateTest feeds damaged state files to load(), and CloseWaitTest
 * pins the one-second wait for a page's answer.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "AppFixture.h"
#include "core/Files.h"

namespace vx::test {
namespace {

class RestorationTest : public AppFixture {
protected:
    // Answers every keep-safe call the pages were asked for.
    void answerKeepSafe() {
        // Every page is answered with a null result, which the close path accepts like any other
        // answer.
        for (const auto& view : platform_.webViews()) {
            for (const auto& script : view->scripts()) {
                // Scripts without a done callback expect no answer and are skipped.
                if (script.done) script.done(ScriptResult::success(Json(nullptr)));
            }
        }
        // Draining runs the work the answers queued, such as disconnecting closed scenes and
        // rewriting the saved state.
        platform_.queue().drain();
    }
};

// With no saved state, activation opens exactly one window, on the start page.
TEST_F(RestorationTest, AFirstStartOpensTheStartPage) {
    app_.applicationDidActivate();
    EXPECT_EQ(shownUrls(), std::vector<std::string>{"vxoffice://app/index.html"});
}

TEST_F(RestorationTest, QuitKeepsEveryWindowForTheNextStart) {
    app_.applicationDidActivate();
    openWindow("sheets/index.html");
    auto third = openWindow("doc/index.html");
    // Recording an open document is why the third window comes back as doc/editor.html?id=42
    // rather than the doc/index.html it was opened on.
    third->rootController()->setOpenDocument("42", OfficeApp::doc, "Letter");

    app_.perform("menuQuit");
    answerKeepSafe();
    // Every scene is gone only once every page has answered and the queue has drained.
    EXPECT_TRUE(scenes_.connectedScenes().empty());

    // The next run, over the same state folder.
    RestorationStore restoration(context_.paths.stateDir);
    // A new RestorationStore over the same stateDir can see only what the quit wrote to disk.
    SceneManager scenes(context_, restoration, presenter_);
    scenes.start();
    std::vector<std::string> urls;
    for (const auto& scene : scenes.connectedScenes()) {
        urls.push_back(platform_.webViewBehind(scene->rootController()->webView())->url());
    }
    // Windows come back in the order they were opened: start page, sheets, then the document
    // editor.
    EXPECT_EQ(urls, (std::vector<std::string>{"vxoffice://app/index.html",
                                              "vxoffice://app/sheets/index.html",
                                              "vxoffice://app/doc/editor.html?id=42"}));
}

TEST_F(RestorationTest, AClosedWindowDoesNotComeBack) {
    app_.applicationDidActivate();
    auto second = openWindow("slides/index.html");
    openWindow("pdf/index.html");

    // Closing one window rewrites the saved state without it and keeps the others in opening
    // order, so two sessions remain: the start page and the pdf window.
    windowOf(*second).requestClose();
    answerKeepSafe();

    auto saved = restoration_.load();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].stateRestorationActivity->path(), "index.html");
    EXPECT_EQ(saved[1].stateRestorationActivity->path(), "pdf/index.html");
}

TEST_F(RestorationTest, ClosingTheLastWindowLeavesAFreshStart) {
    app_.applicationDidActivate();
    // Closing the only window saves an empty list rather than keeping that last window, so the
    // next start still opens one fresh window.
    windowOf(*scenes_.connectedScenes()[0]).requestClose();
    answerKeepSafe();

    EXPECT_TRUE(restoration_.load().empty());
    SceneManager next(context_, restoration_, presenter_);
    next.start();
    EXPECT_EQ(next.connectedScenes().size(), 1u);
}

TEST_F(RestorationTest, TheStateFileIsPrivateAndReadable) {
    // A round trip of both roles, including a session that has no activity at all.
    restoration_.save(
        {SceneSession{SceneSession::kApplicationRole, UserActivity::window("doc/index.html")},
         SceneSession{SceneSession::kExternalDisplayRole, std::nullopt}});

    auto saved = restoration_.load();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].role, SceneSession::kApplicationRole);
    EXPECT_EQ(saved[0].stateRestorationActivity, UserActivity::window("doc/index.html"));
    EXPECT_EQ(saved[1].role, SceneSession::kExternalDisplayRole);
    EXPECT_EQ(saved[1].stateRestorationActivity, std::nullopt);
    auto mode = std::filesystem::status(restoration_.file()).permissions();
    // Masking with perms::all compares only the permission bits, and the expected value is owner
    // read and write alone (0600).
    EXPECT_EQ(mode & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

struct DamagedCase {
    std::string name;
    std::string text;
    // How many sessions load() must return for this text.
    std::size_t sessions;
    bool setAside = false;  // the file does not parse as an object, so it is kept aside as it was
};

class DamagedStateTest : public RestorationTest,
                         public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedStateTest, ReadsWhatItCanAndStartsAnyway) {
    // The state folder is created first, since this test writes the file before anything has saved
    // into it.
    std::filesystem::create_directories(context_.paths.stateDir);
    ASSERT_TRUE(writeFileAtomically(restoration_.file(), GetParam().text).ok());

    EXPECT_EQ(restoration_.load().size(), GetParam().sessions);
    std::vector<std::string> kept;
    // Afterwards the folder must hold exactly one entry: either the untouched scenes.json or its
    // renamed .damaged copy, and never both.
    for (const auto& entry : std::filesystem::directory_iterator(context_.paths.stateDir)) {
        kept.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(kept.size(), 1u);
    if (GetParam().setAside) {
        // A set-aside copy is named scenes.json.<something>.damaged and keeps the damaged text
        // byte for byte.
        EXPECT_TRUE(kept[0].starts_with("scenes.json.") && kept[0].ends_with(".damaged"))
            << kept[0];
        EXPECT_EQ(readWholeFile(context_.paths.stateDir / kept[0]), GetParam().text);
    } else {
        EXPECT_EQ(kept[0], "scenes.json");
    }
    // Damaged state never stops activation from opening at least one window.
    app_.applicationDidActivate();
    EXPECT_GE(scenes_.connectedScenes().size(), 1u);
}

// The cases split two ways. Text that does not parse as an object (broken JSON, an array, or
// 200,000 nested brackets under userInfo) yields no sessions and is set aside. An object with a
// bad scenes value stays in place. In badEntries only the fourth entry survives; the number, the
// numeric activity and the numeric type are dropped. A non-object userInfo still keeps its entry.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedStateTest,
    ::testing::Values(
        DamagedCase{"notJson", "{scenes: [", 0, true}, DamagedCase{"array", "[1, 2]", 0, true},
        DamagedCase{"tooDeep",
                    R"({"scenes": [{"activity": {"type": "t", "userInfo": {"a":)" +
                        std::string(200'000, '[') + std::string(200'000, ']') + "}}}]}",
                    0, true},
        DamagedCase{"scenesNotArray", R"({"scenes": {}})", 0},
        DamagedCase{"badEntries",
                    R"({"scenes": [7, {"activity": 3}, {"activity": {"type": 1}},
                        {"activity": {"type": "com.corbanix.vxoffice.window",
                                      "userInfo": {"path": "doc/index.html"}}}]})",
                    1},
        DamagedCase{"userInfoNotObject",
                    R"({"scenes": [{"activity": {"type": "t", "userInfo": "x"}}]})", 1}),
    [](const auto& info) { return info.param.name; });

TEST_F(RestorationTest, AStateWithoutAPageWindowStillOpensOne) {
    // A saved external-display session with no activity reconnects without a page controller. A
    // start-page window is then added after it, giving two scenes but only one shown URL.
    restoration_.save({SceneSession{SceneSession::kExternalDisplayRole, std::nullopt}});
    app_.applicationDidActivate();

    ASSERT_EQ(scenes_.connectedScenes().size(), 2u);
    EXPECT_EQ(scenes_.connectedScenes()[0]->rootController(), nullptr);
    EXPECT_EQ(shownUrls().size(), 1u);
    EXPECT_EQ(webViewOf(*scenes_.connectedScenes()[1]).url(), "vxoffice://app/index.html");
}

TEST_F(RestorationTest, QuitBeforeTheStartKeepsTheSavedState) {
    restoration_.save(
        {SceneSession{SceneSession::kApplicationRole, UserActivity::window("doc/index.html")}});
    // Quitting before activation has connected anything must leave the saved state as it was, not
    // overwrite it with an empty list.
    app_.menuQuit();
    EXPECT_EQ(restoration_.load().size(), 1u);
}

TEST_F(RestorationTest, ARestoredPathThatIsNoAppPathOpensTheStartPage) {
    // A path carrying a URL scheme is not an app path, so the restored window falls back to the
    // start page.
    restoration_.save(
        {SceneSession{SceneSession::kApplicationRole, UserActivity::window("file:///etc/passwd")}});
    app_.applicationDidActivate();
    EXPECT_EQ(shownUrls(), std::vector<std::string>{"vxoffice://app/index.html"});
}

// Closing a window: the page is asked to keep its work and the window waits for the answer,
// at most a second.
class CloseWaitTest : public AppFixture {
protected:
    // Each test starts from the single start-page scene that activation opens, and keeps the fake
    // window and web view behind it.
    void SetUp() override {
        app_.applicationDidActivate();
        scene_ = scenes_.connectedScenes()[0];
        window_ = platform_.windowBehind(&scene_->window());
        view_ = platform_.webViewBehind(scene_->rootController()->webView());
    }

    // The newest script on the view is the keep-safe request that requestClose sent.
    const FakeWebView::Script& keepSafeCall() { return view_->scripts().back(); }

    std::shared_ptr<Scene> scene_;
    std::shared_ptr<FakeWindow> window_;
    std::shared_ptr<FakeWebView> view_;
};

TEST_F(CloseWaitTest, TheWindowClosesOnceThePageHasKeptItsWork) {
    // The timer count is recorded so the test can show that the one-second wait is cancelled once
    // the page answers.
    auto timersBefore = platform_.queue().pendingTimers();
    window_->requestClose();

    ASSERT_EQ(view_->scriptSources(),
              std::vector<std::string>{"window.__vxKeepSafe && window.__vxKeepSafe()"});
    ASSERT_TRUE(keepSafeCall().done);
    EXPECT_FALSE(window_->closed());
    // A repeated close request while the answer is pending neither sends a second script nor
    // closes the window.
    window_->requestClose();
    EXPECT_EQ(view_->scripts().size(), 1u) << "a second request waits for the same answer";

    // Answering closes the window at once, but the scene disconnects only when the queue drains.
    keepSafeCall().done(ScriptResult::success(Json(true)));
    EXPECT_TRUE(window_->closed());
    platform_.queue().drain();
    EXPECT_TRUE(scenes_.connectedScenes().empty());
    // Dropping the test's last reference to the scene is what lets the web view be released.
    scene_.reset();
    EXPECT_TRUE(view_->released());
    // Disconnecting does not ask a second time, and no timer is left behind.
    EXPECT_EQ(view_->scripts().size(), 1u);
    EXPECT_EQ(platform_.queue().pendingTimers(), timersBefore);
}

// A failed script result counts as an answer and still closes the window.
TEST_F(CloseWaitTest, AnErrorInThePageStillCloses) {
    window_->requestClose();
    keepSafeCall().done(ScriptResult::failure("ReferenceError"));
    EXPECT_TRUE(window_->closed());
}

TEST_F(CloseWaitTest, APageThatNeverAnswersHoldsTheWindowForOneSecond) {
    window_->requestClose();

    // The wait ends at exactly one second: after 0.999 s the window is still open, and another
    // 0.001 s reaches 1.0 s and closes it.
    platform_.queue().advance(0.999);
    EXPECT_FALSE(window_->closed());
    platform_.queue().advance(0.001);
    EXPECT_TRUE(window_->closed());

    // A late answer changes nothing.
    keepSafeCall().done(ScriptResult::success(Json(nullptr)));
    platform_.queue().drain();
    EXPECT_TRUE(scenes_.connectedScenes().empty());
}

// Quit asks both pages at once. The first page answers and its window closes, while the silent
// second window closes only after the full second. Both windows still end up in the saved state.
TEST_F(CloseWaitTest, QuitWaitsForEveryPage) {
    auto second = openWindow("doc/index.html");
    auto secondWindow = platform_.windowBehind(&second->window());

    app_.perform("menuQuit");
    keepSafeCall().done(ScriptResult::success(Json(nullptr)));
    platform_.queue().drain();

    EXPECT_TRUE(window_->closed());
    EXPECT_FALSE(secondWindow->closed());
    platform_.queue().advance(1);
    EXPECT_TRUE(secondWindow->closed());
    EXPECT_TRUE(scenes_.connectedScenes().empty());
    EXPECT_EQ(restoration_.load().size(), 2u);
}

}  // namespace
}  // namespace vx::test
