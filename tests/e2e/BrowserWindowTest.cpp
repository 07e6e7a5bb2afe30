// The in-app browser in a real window over a real page, with sites from a loopback server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BridgeFixture.h"
#include "LoopbackReports.h"
#include "app/DesktopKeys.h"
#include "browser/BrowserTab.h"
#include "browser/BrowserViewController.h"
#include "webhost/BrowserOpener.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

// A site page named by its path, large type so a picture shows which one it is.
std::string sitePage(const std::string& path) {
    return "<!doctype html><meta charset=utf-8><title>Site " + path +
           "</title><body style=\"font:40px sans-serif;background:#eef3ff\"><h1>Site page " + path +
           "</h1><p>Served from the loopback server.</p></body>";
}

class BrowserWindowTest : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_GT(site.port(), 0);
        site.servePages(sitePage);
        context->browser = std::make_shared<BrowserOpener>([this](WebViewController& host) {
            return BrowserViewController::create(
                *context, host.weak_from_this(),
                BrowserViewController::Options{browserKeyCommands(), nullptr});
        });
        open("index.html");
    }

    std::string siteUrl(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(site.port()) + path;
    }
    BrowserViewController& browser() {
        return *static_cast<BrowserViewController*>(controller->browser());
    }
    bool titlesAre(const std::vector<std::string>& names) {
        const auto& tabs = browser().tabs();
        if (tabs.size() != names.size()) return false;
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            if (tabs[i]->name() != names[i]) return false;
        }
        return true;
    }
    void snapshot(const std::string& name) {
        fs::create_directories(outputDir());
        ASSERT_TRUE(window->saveSnapshot(outputDir() / name));
        // Kept beside the other evidence of the run as well, when that folder exists.
        const fs::path shots = "/work/wt/shots";
        std::error_code ignored;
        if (fs::is_directory(shots))
            fs::copy_file(outputDir() / name, shots / name, fs::copy_options::overwrite_existing,
                          ignored);
    }

    LoopbackReports site;
};

TEST_F(BrowserWindowTest, ThreeTabsAndAToastShowOverTheWindowsPage) {
    controller->openBrowser(siteUrl("/one"), std::nullopt, false);
    controller->openBrowser(siteUrl("/two"), std::nullopt, true);
    controller->openBrowser(siteUrl("/three"), std::nullopt, true);
    ASSERT_TRUE(waitFor([&] {
        return titlesAre({"Site /one", "Site /two", "Site /three"});
    })) << browser().tabs().size()
        << " tabs";
    EXPECT_TRUE(browser().isShown());
    // The first opening made a new-tab page, which the first address replaced: each address was
    // asked for once. The three views load side by side, so the engine orders their requests.
    auto gets = site.gets();
    std::sort(gets.begin(), gets.end());
    EXPECT_EQ(gets, (std::vector<std::string>{"/one", "/three", "/two"}));
    // The tabs are written a moment after their last change.
    pause(BrowserViewController::kSaveDelaySeconds + 0.2);
    EXPECT_EQ(settings->get(BrowserViewController::kTabsKey),
              Json::array({siteUrl("/one"), siteUrl("/two"), siteUrl("/three")}));
    EXPECT_EQ(settings->get(BrowserViewController::kCurrentKey), 2);

    browser().toast("Saved to your Library");
    pause(0.8);
    snapshot("browser-three-tabs.png");

    // Leaving shows the page again; the tabs live on.
    browser().leave();
    EXPECT_FALSE(browser().isShown());
    pause(0.5);
    snapshot("browser-left.png");
    EXPECT_EQ(browser().tabs().size(), 3u);
}

TEST_F(BrowserWindowTest, ABrowserOfTheSameSettingsReopensTheTabs) {
    settings->set(BrowserViewController::kTabsKey,
                  Json::array({siteUrl("/a"), siteUrl("/b"), "about:blank", 5}));
    settings->set(BrowserViewController::kCurrentKey, 0);
    controller->openBrowser({}, std::nullopt, false);
    ASSERT_TRUE(waitFor([&] { return titlesAre({"Site /a", "Site /b", "New tab"}); }));
    EXPECT_EQ(browser().current(), browser().tabs()[0].get());
}

TEST_F(BrowserWindowTest, TheTabObservesTitleAddressLoadingAndHistory) {
    controller->openBrowser(siteUrl("/first"), std::nullopt, false);
    ASSERT_TRUE(waitFor([&] { return titlesAre({"Site /first"}); }));
    auto& page = browser().current()->webView();
    page.load(siteUrl("/second"), 60);
    ASSERT_TRUE(waitFor([&] {
        const auto state = page.pageState();
        return state.title == "Site /second" && !state.loading && state.canGoBack;
    }));
    pause(BrowserViewController::kSaveDelaySeconds + 0.2);
    EXPECT_EQ(settings->get(BrowserViewController::kTabsKey), Json::array({siteUrl("/second")}));
    page.goBack();
    ASSERT_TRUE(waitFor([&] { return page.pageState().canGoForward; }));
    EXPECT_EQ(page.url(), siteUrl("/first"));
    page.setZoom(1.5);
    EXPECT_DOUBLE_EQ(page.zoom(), 1.5);
}

}  // namespace
}  // namespace vx::e2e
