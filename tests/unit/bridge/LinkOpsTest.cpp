/*
 * Drives the bridge's openUrl and update-install operations through the fixture's send and checks
 * where each address ends up: the recording browser, the platform's desktop opener, or nowhere.
 * Each parameterised case builds a request body, leaving the key out when the case value is null,
 * then compares the answer and both recorders. The install rows pin the download-page check
 * against prefix tricks, dot segments, encoded separators, other schemes, hosts and ports, and
 * user info. The setting tests show that the page used for that check comes from the settings
 * store.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "BridgeFixture.h"
#include "webhost/DownloadPage.h"

namespace vx::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// --- openUrl ----------------------------------------------------------------------------------

struct OpenUrlCase {
    // A null here makes the test leave the url key out, so the nullptr row at the end of the table
    // checks a missing key rather than a JSON null member.
    Json url;  // null: no "url" key
    // The address expected as the browser's single recorded opening; nullopt means the browser
    // must record no opening at all.
    std::optional<std::string> browsed;
    // The one URI expected at the platform's desktop opener; nullopt means nothing may reach the
    // desktop.
    std::optional<std::string> toDesktop;
};

class OpenUrlTest : public BridgeFixture, public ::testing::WithParamInterface<OpenUrlCase> {};

// Every row expects the plain text ok, so the answer never tells the page whether anything was
// opened.
TEST_P(OpenUrlTest, OpensWebAddressesInTheBrowserAndMailInTheDesktopOnly) {
    Json body{{"op", "openUrl"}};
    if (!GetParam().url.is_null()) body["url"] = GetParam().url;

    auto answer = send(body);

    // The url is streamed into the failure message so a failing row can be told apart from the
    // others.
    EXPECT_EQ(answer->value, Json("ok")) << GetParam().url;
    if (GetParam().browsed) {
        ASSERT_EQ(browser_->openings.size(), 1u) << GetParam().url;
        EXPECT_EQ(browser_->openings[0].url, *GetParam().browsed);
        // A browser opening carries no query and always asks for a new tab, whichever web address
        // it was.
        EXPECT_EQ(browser_->openings[0].query, std::nullopt);
        EXPECT_TRUE(browser_->openings[0].newTab);
    } else {
        EXPECT_THAT(browser_->openings, IsEmpty()) << GetParam().url;
    }
    if (GetParam().toDesktop) {
        // ElementsAre pins exactly one URI, so a mailto address reaches the desktop once and the
        // browser not at all.
        EXPECT_THAT(platform_.openedURIs(), ElementsAre(*GetParam().toDesktop));
    } else {
        EXPECT_THAT(platform_.openedURIs(), IsEmpty()) << GetParam().url;
    }
}

// Reads as no destination in the table; std::nullopt converts to either optional column.
const auto kNowhere = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Addresses, OpenUrlTest,
    ::testing::Values(
        OpenUrlCase{"https://example.com/a?b=1", "https://example.com/a?b=1", kNowhere},
        OpenUrlCase{"http://example.com", "http://example.com", kNowhere},
        OpenUrlCase{"mailto:someone@example.com", kNowhere, "mailto:someone@example.com"},
        // The scheme is compared as the page wrote it.
        OpenUrlCase{"HTTPS://example.com/", kNowhere, kNowhere},
        OpenUrlCase{"Http://example.com/", kNowhere, kNowhere},
        OpenUrlCase{"MAILTO:someone@example.com", kNowhere, kNowhere},
        OpenUrlCase{"ftp://example.com/file", kNowhere, kNowhere},
        OpenUrlCase{"tel:+15551234", kNowhere, kNowhere},
        OpenUrlCase{"file:///etc/passwd", kNowhere, kNowhere},
        OpenUrlCase{"javascript:alert(1)", kNowhere, kNowhere},
        OpenUrlCase{"vxoffice://app/index.html", kNowhere, kNowhere},
        OpenUrlCase{"example.com", kNowhere, kNowhere},
        OpenUrlCase{"https://exa mple.com/", kNowhere, kNowhere},
        OpenUrlCase{"", kNowhere, kNowhere}, OpenUrlCase{42, kNowhere, kNowhere},
        OpenUrlCase{nullptr, kNowhere, kNowhere}));

// --- update "install" -------------------------------------------------------------------------

struct InstallCase {
    // Text for the link rows; the 7 and nullptr rows send a number or no url key at all.
    Json url;
    // Whether the platform must have opened exactly this url, and nothing else.
    bool opened;
};

class InstallTest : public BridgeFixture, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(InstallTest, OpensOnlyLinksInsideTheDownloadPageAndAlwaysAnswersOk) {
    Json body{{"op", "update"}, {"act", "install"}};
    if (!GetParam().url.is_null()) body["url"] = GetParam().url;

    auto answer = send(body);

    // The answer is {"ok": true} for every row, refused links included.
    EXPECT_EQ(answer->value, Json({{"ok", true}}));
    if (GetParam().opened) {
        // get<std::string> is reached only for opened rows, and each of those has a text url.
        EXPECT_THAT(platform_.openedURIs(), ElementsAre(GetParam().url.get<std::string>()));
    } else {
        EXPECT_THAT(platform_.openedURIs(), IsEmpty()) << GetParam().url;
    }
}

// Accepted rows show the host compared case-insensitively, the explicit default port 443 allowed,
// and the page path counted with or without its trailing slash; refused rows cover dot segments,
// percent-encoded dots, slashes and backslashes, a doubled slash, plain http, port 8443, user info
// and non-text values.
INSTANTIATE_TEST_SUITE_P(
    Links, InstallTest,
    ::testing::Values(InstallCase{"https://vxoffice.app/download/", true},
                      InstallCase{"https://vxoffice.app/download/vxoffice_1.2_amd64.deb", true},
                      InstallCase{"https://vxoffice.app/download/linux/vxoffice.tar.gz?sig=ab#x",
                                  true},
                      InstallCase{"https://VXOffice.App/download/vxoffice.deb", true},
                      InstallCase{"https://vxoffice.app:443/download/vxoffice.deb", true},
                      InstallCase{"https://vxoffice.app/download", true},
                      // A text prefix would let these through.
                      InstallCase{"https://vxoffice.app/downloads/evil.deb", false},
                      InstallCase{"https://vxoffice.app/download.evil/x.deb", false},
                      InstallCase{"https://vxoffice.app.evil.example/download/x.deb", false},
                      InstallCase{"https://vxoffice.app/download/../account/delete", false},
                      InstallCase{"https://vxoffice.app/download/%2e%2E/account", false},
                      InstallCase{"https://vxoffice.app/download/.%2e/account", false},
                      InstallCase{"https://vxoffice.app/download/./x.deb", false},
                      InstallCase{"https://vxoffice.app/download%2F..%2Faccount", false},
                      InstallCase{"https://vxoffice.app/download/a%5C..%5Cb", false},
                      InstallCase{"https://vxoffice.app//download/x.deb", false},
                      // Elsewhere.
                      InstallCase{"http://vxoffice.app/download/x.deb", false},
                      InstallCase{"https://evil.example/download/x.deb", false},
                      InstallCase{"https://vxoffice.app:8443/download/x.deb", false},
                      InstallCase{"https://vxoffice.app/", false},
                      InstallCase{"https://user@vxoffice.app/download/x.deb", false},
                      InstallCase{"https://vxoffice.app@evil.example/download/x.deb", false},
                      InstallCase{"https://vxoffice.app#@evil.example/download/x.deb", false},
                      InstallCase{"ftp://vxoffice.app/download/x.deb", false},
                      InstallCase{"file:///download/x.deb", false},
                      InstallCase{"javascript:'https://vxoffice.app/download/'", false},
                      InstallCase{"https://vxoffice.app/download/x y.deb", false},
                      InstallCase{"", false}, InstallCase{7, false}, InstallCase{nullptr, false}));

class InstallSettingTest : public BridgeFixture {};

TEST_F(InstallSettingTest, FollowsTheDownloadPageSetting) {
    // With the page replaced in settings, the default vxoffice.app link is refused, so only the
    // second send opens anything.
    settings_.set(DownloadPage::kSettingKey, "https://downloads.example.org/vx/");

    send(Json{{"op", "update"}, {"act", "install"}, {"url", "https://vxoffice.app/download/a"}});
    send(Json{{"op", "update"}, {"act", "install"}, {"url", "https://downloads.example.org/vx/a"}});

    EXPECT_THAT(platform_.openedURIs(), ElementsAre("https://downloads.example.org/vx/a"));
}

TEST_F(InstallSettingTest, AnInsecureDownloadPageOpensNothing) {
    // A download page that is not https opens nothing, even for a link under it, yet the answer
    // stays ok.
    settings_.set(DownloadPage::kSettingKey, "http://downloads.example.org/vx/");

    auto answer = send(
        Json{{"op", "update"}, {"act", "install"}, {"url", "http://downloads.example.org/vx/a"}});

    EXPECT_EQ(answer->value, Json({{"ok", true}}));
    EXPECT_THAT(platform_.openedURIs(), IsEmpty());
}

TEST_F(InstallSettingTest, ASettingThatIsNoTextFallsBackToTheDefaultPage) {
    // A number stored under the key is not used as the page, and address() returns the default.
    settings_.set(DownloadPage::kSettingKey, 12);

    EXPECT_EQ(DownloadPage::address(settings_), "https://vxoffice.app/download/");
}

}  // namespace
}  // namespace vx::test
