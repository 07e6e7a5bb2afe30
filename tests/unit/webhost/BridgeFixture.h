#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "fakes/ContextFixture.h"
#include "fakes/FakePlatform.h"
#include "fakes/FakeWindowRequests.h"
#include "fakes/FakeWindowScene.h"
#include "fakes/RecordingBrowser.h"
#include "fakes/ReplyCapture.h"
#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"

namespace vx::test {

// Where pages of the suite are; the bridge serves frames of this origin only.
inline constexpr const char* kSuiteOrigin = "vxoffice://app";

// The top frame of a suite page at `url`.
FrameInfo mainFrame(std::string url);
// An inner frame of the suite at `url`.
FrameInfo innerFrame(std::string url);

// A context over the fake platform with one controller shown in a scene; messages reach the
// controller the way a page's do, through the web view's "vx" handler.
class BridgeFixture : public ContextFixture {
protected:
    BridgeFixture();
    ~BridgeFixture() override;

    // A controller whose web view shows `pageUrl`, in a scene of its own.
    struct Shown {
        std::shared_ptr<WebViewController> controller;
        std::shared_ptr<FakeWindowScene> scene;
    };
    Shown show(const std::string& pageUrl);

    // Posts `body` from `frame` to the controller's bridge and gives back what the page would get.
    std::shared_ptr<ReplyCapture> send(WebViewController& controller, Json body, FrameInfo frame);
    // Posts from the top frame of the page the fixture's controller shows.
    std::shared_ptr<ReplyCapture> send(Json body);
    // Runs main-queue work until `answer` has come (the documents store answers from its queue).
    void waitFor(const std::shared_ptr<ReplyCapture>& answer);

    FakeWebView& viewOf(const WebViewController& controller);
    std::vector<std::string> scriptsOf(const WebViewController& controller);
    std::vector<std::string> loadedUrls(const WebViewController& controller);

    // An incoming-file record named `name`.
    static Json record(const std::string& name);

    FakeWindowRequests windows_;
    std::shared_ptr<RecordingBrowser> browser_ = std::make_shared<RecordingBrowser>();
    // The fixture's controller; it shows the document app's start page.
    Shown shown_;
};

}  // namespace vx::test
