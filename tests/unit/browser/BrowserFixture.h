#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/BrowserTab.h"
#include "browser/BrowserViewController.h"
#include "fakes/ContextFixture.h"
#include "fakes/FakeSpeechRecognizer.h"
#include "fakes/FakeSpeechSynthesizer.h"
#include "fakes/FakeWindowScene.h"
#include "fakes/RecordingPanels.h"
#include "services/OrbBridge.h"
#include "webhost/BrowserOpener.h"
#include "webhost/WebViewController.h"

namespace vx::test {

// A controller in a window, with the real browser behind the context's opener, fake pages and a
// fake screen; the search page is a loopback address so that results are easy to read.
class BrowserFixture : public ContextFixture {
protected:
    static constexpr const char* kSearch = "http://127.0.0.1:9/search";

    BrowserFixture() : ContextFixture("vx-browser-") {
        settings_.set(BrowserSites::kSearchPageKey, kSearch);
        context_.panels = panels_;
        context_.browser = std::make_shared<BrowserOpener>([this](WebViewController& host) {
            return BrowserViewController::create(
                context_, host.weak_from_this(),
                BrowserViewController::Options{{}, [this] { ++silencedVoices_; }, &orb_});
        });
        controller_ = WebViewController::create(context_, std::nullopt);
        controller_->setScene(scene_);
    }

    // Opens the browser as the menu's Browser command does, with nothing, to the end of that turn
    // of the main loop (when the reopened tab in front loads).
    BrowserViewController& openBrowser(const std::string& url = {}, bool newTab = false) {
        controller_->openBrowser(url, std::nullopt, newTab);
        platform_.queue().drain();
        return browser();
    }
    BrowserViewController& browser() {
        return *static_cast<BrowserViewController*>(controller_->browser());
    }
    FakeBrowserView& view() { return *platform_.browserViews().back(); }
    FakeWindow& window() { return static_cast<FakeWindow&>(scene_->window()); }
    // The fake page of the tab at `position`, and of the current tab. A reopened tab gets its page
    // when it is first shown: one not shown yet is shown once, as a user looking at it would,
    // and the tab in front comes back.
    FakeWebView& page(std::size_t position) {
        const BrowserTab& tab = *browser().tabs().at(position);
        if (!tab.hasPage()) {
            const BrowserTab* front = browser().current();
            browser().selectTab(tab);
            platform_.queue().drain();
            if (front) browser().selectTab(*front);
        }
        return *platform_.webViewBehind(&tab.webView());
    }
    FakeWebView& currentPage() { return *platform_.webViewBehind(&browser().current()->webView()); }
    std::size_t currentPosition() {
        const auto& tabs = browser().tabs();
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            if (tabs[i].get() == browser().current()) return i;
        }
        return tabs.size();
    }
    std::vector<std::string> tabUrls() {
        std::vector<std::string> urls;
        for (const auto& tab : browser().tabs()) urls.push_back(tab->address());
        return urls;
    }
    // The setting once the browser's pending write of its tabs is due.
    Json stored(const char* key) {
        platform_.queue().advance(BrowserViewController::kSaveDelaySeconds);
        return settings_.get(key);
    }
    void saveTabs(const Json& tabs, const Json& current) {
        settings_.set(BrowserViewController::kTabsKey, tabs);
        if (!current.is_null()) settings_.set(BrowserViewController::kCurrentKey, current);
    }

    // The Orb outlives the controller, and with it the browser.
    FakeSpeechRecognizer recognizer_{platform_.mainQueue()};
    FakeSpeechSynthesizer synthesizer_;
    OrbBridge orb_{context_, recognizer_, synthesizer_};
    std::shared_ptr<RecordingPanels> panels_ = std::make_shared<RecordingPanels>();
    std::shared_ptr<FakeWindowScene> scene_ = std::make_shared<FakeWindowScene>();
    std::shared_ptr<WebViewController> controller_;
    int silencedVoices_ = 0;
};

}  // namespace vx::test
