/*
 * Tests cover UpdateCheck::buildNumber, which reads a whole signed decimal number and gives 0 for
 * any other text or an overflow. They also cover the update-check service, which asks the fake
 * HTTP client for a manifest next to the download page and always answers once. That answer says
 * an update is available, gives this program's build and mode "open", and carries the manifest:
 * the parsed JSON of a 200 reply, else null. The fake client keeps its requests in the order sent,
 * and tests answer them by index.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

#include "Version.h"
#include "fakes/ContextFixture.h"
#include "fakes/ReplyCapture.h"
#include "services/UpdateCheck.h"
#include "webhost/DownloadPage.h"
#include "webhost/WebViewController.h"

namespace vx::test {
namespace {

struct BuildCase {
    const char* text;
    std::int64_t number;
};

// Shows a case as its quoted text in gtest output, so blank and space cases stay visible.
void PrintTo(const BuildCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class BuildNumberTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildNumberTest, ReadsAsADecimalWholeNumber) {
    EXPECT_EQ(UpdateCheck::buildNumber(GetParam().text), GetParam().number);
}

// Leading zeros and one leading sign are allowed. Surrounding spaces, dots, hex, exponents,
// non-ASCII digits, a sign alone or two signs give 0. The int64 limits read exactly, and one past
// the maximum gives 0 instead of wrapping. So 0 stands for both zero and unreadable text.
INSTANTIATE_TEST_SUITE_P(
    Texts, BuildNumberTest,
    ::testing::Values(BuildCase{"1", 1}, BuildCase{"412", 412}, BuildCase{"007", 7},
                      BuildCase{"+15", 15}, BuildCase{"-3", -3}, BuildCase{"1.2.3", 0},
                      BuildCase{"12.0", 0}, BuildCase{"", 0}, BuildCase{"+", 0}, BuildCase{"-", 0},
                      BuildCase{"+-5", 0}, BuildCase{"++5", 0}, BuildCase{" 5", 0},
                      BuildCase{"5 ", 0}, BuildCase{"0x10", 0}, BuildCase{"1e3", 0},
                      BuildCase{"٣", 0},
                      BuildCase{"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
                      BuildCase{"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
                      BuildCase{"9223372036854775808", 0}, BuildCase{"99999999999999999999", 0}));

TEST(BuildNumberTest, TheProgramsOwnBuildNumberIsAWholeNumber) {
    EXPECT_GT(UpdateCheck::buildNumber(kBuildNumber), 0) << kBuildNumber;
}

class UpdateCheckTest : public ContextFixture {
protected:
    UpdateCheckTest() : ContextFixture("vx-update-") {
        // The check is installed with the platform's HTTP client, which here is the fake one that
        // http() returns.
        addUpdateCheck(context_.pageServices, platform_.httpClient());
    }

    // Sends an "update" call with op "update" and no app, aimed at the download page address kept
    // in settings.
    std::shared_ptr<ReplyCapture> check() {
        auto capture = std::make_shared<ReplyCapture>();
        BridgeCall call{"update", Json{{"op", "update"}}, ReplyCapture::into(capture), *controller_,
                        std::nullopt};
        context_.pageServices.checkForUpdate(DownloadPage::address(settings_), std::move(call));
        return capture;
    }
    FakeHttpClient& http() { return platform_.fakeHttpClient(); }

    // Initialized after the base fixture, so context_ already exists.
    std::shared_ptr<WebViewController> controller_ =
        WebViewController::create(context_, std::nullopt);
};

// The manifest file latest-mac.json is asked for in the download page's own folder, with a
// 20-second timeout.
TEST_F(UpdateCheckTest, AsksForTheManifestBesideTheDownloadPageWithTwentySeconds) {
    settings_.set(DownloadPage::kSettingKey, "https://updates.example/vx/");
    check();
    ASSERT_EQ(http().requests().size(), 1u);
    EXPECT_EQ(http().requests()[0].url, "https://updates.example/vx/latest-mac.json");
    EXPECT_EQ(http().requests()[0].timeoutSeconds, 20);
}

struct ServerCase {
    const char* label;
    // A status of 0 makes the fake fail the request instead of responding.
    int status;  // 0: no answer at all
    const char* body;
    Json manifest;
};

void PrintTo(const ServerCase& c, std::ostream* out) {
    *out << c.label;
}

class UpdateAnswerTest : public UpdateCheckTest,
                         public ::testing::WithParamInterface<ServerCase> {};

// Whatever the server does, the reply comes once without error and differs only in the manifest.
TEST_P(UpdateAnswerTest, HandsTheManifestOnWithTheBuild) {
    const auto& c = GetParam();
    const auto reply = check();
    EXPECT_EQ(reply->answers, 0);

    if (c.status == 0) {
        http().fail(0, "The server did not answer in time");
    } else {
        http().respond(0, c.status, c.body);
    }

    EXPECT_EQ(reply->answers, 1);
    EXPECT_FALSE(reply->error);
    EXPECT_EQ(reply->value, (Json{{"available", true},
                                  {"build", UpdateCheck::buildNumber(kBuildNumber)},
                                  {"mode", "open"},
                                  {"manifest", c.manifest}}));
}

// A 200 reply passes any JSON body on as it is, including a bare number, text or null. A non-200
// status such as a redirect, a body that does not parse or is empty, and no answer at all each
// give a null manifest.
INSTANTIATE_TEST_SUITE_P(
    Answers, UpdateAnswerTest,
    ::testing::Values(ServerCase{"Object", 200, R"({"version":"2.1","build":500})",
                                 Json{{"version", "2.1"}, {"build", 500}}},
                      ServerCase{"Array", 200, R"([1,"two",{"three":3}])",
                                 Json::array({1, "two", Json{{"three", 3}}})},
                      ServerCase{"Number", 200, "17", 17},
                      ServerCase{"Text", 200, R"("soon")", "soon"},
                      ServerCase{"JsonNull", 200, "null", nullptr},
                      ServerCase{"NotFound", 404, R"({"version":"2.1"})", nullptr},
                      ServerCase{"Moved", 301, R"({"version":"2.1"})", nullptr},
                      ServerCase{"NoContent", 204, "", nullptr},
                      ServerCase{"NotJson", 200, "<html>Download</html>", nullptr},
                      ServerCase{"CutShort", 200, R"({"version":)", nullptr},
                      ServerCase{"Empty", 200, "", nullptr},
                      ServerCase{"NoAnswer", 0, "", nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(UpdateCheckTest, TwoCallsMakeTwoRequestsEachAnsweredByItsOwn) {
    const auto first = check();
    const auto second = check();
    ASSERT_EQ(http().requests().size(), 2u);

    // Answered in the reverse of their order to show each reply is tied to its own request.
    http().respond(1, 200, "[2]");
    http().respond(0, 404, "");

    EXPECT_EQ(first->value->at("manifest"), nullptr);
    EXPECT_EQ(second->value->at("manifest"), Json::array({2}));
}

TEST_F(UpdateCheckTest, TheAnswerComesAlsoWhenTheWindowIsGone) {
    const auto reply = check();
    // The reply still arrives after the controller is released.
    controller_.reset();
    http().respond(0, 200, "{}");
    EXPECT_EQ(reply->value->at("manifest"), Json::object());
}

}  // namespace
}  // namespace vx::test
