// Links in a suite page that lead out of the suite: web addresses open in the in-app browser and
// mail addresses go to the desktop, while the page stays where it is.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "BridgeFixture.h"
#include "webhost/BrowserOpener.h"

namespace vx::e2e {
namespace {

// Keeps every request for the in-app browser instead of opening one.
class RecordingBrowser final : public BrowserOpener {
public:
    struct Request {
        std::string url;
        std::optional<std::string> query;
        bool newTab = false;
        bool operator==(const Request&) const = default;
    };

    void openBrowser(WebViewController& /*controller*/, const std::string& url,
                     const std::optional<std::string>& query, bool newTab,
                     bool /*skipHandOver*/) override {
        requests.push_back(Request{url, query, newTab});
    }

    std::vector<Request> requests;
};

void PrintTo(const RecordingBrowser::Request& request, std::ostream* out) {
    *out << "{" << request.url << ", " << request.query.value_or("no query") << ", "
         << (request.newTab ? "new tab" : "same tab") << "}";
}

constexpr const char* kPage = "desktop/links.html";
constexpr const char* kSentinelUrl = "https://example.com/sentinel";

struct LinkCase {
    const char* id;
    // What reaches the in-app browser; none for a link that goes elsewhere.
    std::optional<const char*> browserUrl;
};

void PrintTo(const LinkCase& link, std::ostream* out) {
    *out << link.id;
}

class PageLinksTest : public BridgeFixture, public ::testing::WithParamInterface<LinkCase> {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        if (HasFatalFailure()) return;
        context->browser = browser;
        open(kPage);
        // Gone with any reload or navigation of the page.
        ASSERT_EQ(evaluate(*controller->webView(), "window.__stillHere = true").result, Json(true));
    }

    void click(const std::string& id) {
        auto clicked = evaluate(*controller->webView(),
                                "document.getElementById(" + Json(id).dump() + ").click(); true");
        ASSERT_EQ(clicked.result, Json(true)) << clicked.error.value_or("");
    }

    std::shared_ptr<RecordingBrowser> browser = std::make_shared<RecordingBrowser>();
};

// Each link is followed by a web link whose arrival marks that the page's navigations have been
// decided; only then is it sure that the link under test reached nothing else.
TEST_P(PageLinksTest, TheLinkLeavesThePageWhereItIs) {
    const LinkCase& link = GetParam();
    ASSERT_NO_FATAL_FAILURE(click(link.id));
    if (link.browserUrl) {
        ASSERT_TRUE(waitFor([&] { return !browser->requests.empty(); }))
            << "the link never reached the browser";
    } else {
        pause(0.3);  // the link's own decision first
    }
    ASSERT_NO_FATAL_FAILURE(click("sentinel"));
    ASSERT_TRUE(waitFor([&] {
        return !browser->requests.empty() && browser->requests.back().url == kSentinelUrl;
    })) << "the last link never reached the browser";

    std::vector<RecordingBrowser::Request> expected;
    if (link.browserUrl) expected.push_back({*link.browserUrl, std::nullopt, true});
    expected.push_back({kSentinelUrl, std::nullopt, true});
    EXPECT_EQ(browser->requests, expected);

    pause(0.3);  // room for a navigation that must not come
    EXPECT_EQ(evaluate(*controller->webView(), "location.href").result, Json(pageUrl(kPage)));
    EXPECT_EQ(evaluate(*controller->webView(), "window.__stillHere === true").result, Json(true))
        << "the page was replaced or reloaded";
    EXPECT_EQ(controller->webView()->url(), pageUrl(kPage));
}

INSTANTIATE_TEST_SUITE_P(
    Links, PageLinksTest,
    ::testing::Values(LinkCase{"web", "https://example.org/reports/2024?view=summary"},
                      LinkCase{"web-new-window", "https://example.net/news"},
                      LinkCase{"mail", std::nullopt}),
    [](const ::testing::TestParamInfo<LinkCase>& info) {
        std::string name = info.param.id;
        std::erase(name, '-');
        return name;
    });

}  // namespace
}  // namespace vx::e2e
