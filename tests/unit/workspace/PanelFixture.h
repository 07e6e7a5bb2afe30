#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fakes/ContextFixture.h"
#include "fakes/FakePanelView.h"
#include "fakes/FakeWindowScene.h"
#include "fakes/RecordingBrowser.h"
#include "fakes/RecordingPlayer.h"
#include "webhost/WebViewController.h"
#include "workspace/FloatingPanel.h"
#include "workspace/PanelRouter.h"

namespace vx::test {

// A controller in a window whose floating layer is 1200 x 800, and the router of its panels
// (the player unavailable until a test makes it so), with fake panel widgets and site pages.
class PanelFixture : public ContextFixture {
protected:
    PanelFixture() : ContextFixture("vx-workspace-") {
        context_.browser = browser_;
        context_.panels = router_;
        window().setFloatingLayer(&layer_);
        controller_ = WebViewController::create(context_, std::nullopt);
        controller_->setScene(scene_);
    }

    FloatingPanel::Parts parts() {
        return {[this](const PanelViewConfiguration& configuration, PanelViewDelegate& delegate) {
                    auto view = std::make_unique<FakePanelView>(configuration, delegate);
                    views_.push_back(view.get());
                    view->gone = [this](FakePanelView* gone) { std::erase(views_, gone); };
                    return view;
                },
                [this](WebViewConfiguration configuration) {
                    return platform_.makeWebView(std::move(configuration));
                },
                {}};
    }

    FakeWindow& window() { return static_cast<FakeWindow&>(scene_->window()); }
    void request(const Json& body) { controller_->handlePanel(body); }
    std::shared_ptr<FloatingPanel> panel(PanelKind kind) {
        return router_->panel(*controller_, kind);
    }
    FakePanelView& viewOf(const FloatingPanel& panel) {
        for (auto* view : views_) {
            if (&view->delegate() == &panel) return *view;
        }
        ADD_FAILURE() << "no widget for the panel";
        return *views_.front();
    }
    // The fake behind the page a panel shows now.
    FakeWebView& pageOf(FloatingPanel& panel) {
        return *platform_.webViewBehind(viewOf(panel).page());
    }

    // Declared before the panels, so it outlives their widgets.
    FakeFloatingLayer layer_{Rect{0, 0, 1200, 800}};
    // The panels' widgets still alive; the router is declared after it, so its panels go first.
    std::vector<FakePanelView*> views_;
    std::shared_ptr<RecordingBrowser> browser_ = std::make_shared<RecordingBrowser>();
    std::shared_ptr<FakeWindowScene> scene_ = std::make_shared<FakeWindowScene>();
    std::shared_ptr<RecordingPlayer> player_ = std::make_shared<RecordingPlayer>();
    std::shared_ptr<PanelRouter> router_ =
        std::make_shared<PanelRouter>(platform_, settings_, player_, parts());
    std::shared_ptr<WebViewController> controller_;
};

}  // namespace vx::test
