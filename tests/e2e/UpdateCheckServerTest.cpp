// The update check over the real HTTP client, against a server of the test's own on the loopback:
// whatever the server does, the page gets its answer, with the manifest only when there is one.
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string>

#include "LoopbackServer.h"
#include "PlatformFixture.h"
#include "services/UpdateCheck.h"

namespace vx::e2e {
namespace {

class UpdateCheckServerTest : public PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        server_ = std::make_unique<LoopbackServer>(serve, LoopbackServer::Where::mainContext);
        ASSERT_GT(server_->port(), 0);
    }

    // The download page at `folder` of the test's server.
    std::string page(const std::string& folder) const { return server_->url("/" + folder + "/"); }

    struct Answer {
        int count = 0;
        std::optional<Json> value;
        std::optional<std::string> error;
    };
    std::shared_ptr<Answer> check(const std::string& folder) { return checkAt(page(folder)); }
    std::shared_ptr<Answer> checkAt(const std::string& downloadPage) {
        auto answer = std::make_shared<Answer>();
        UpdateCheck::check(
            platform.httpClient(), "412", downloadPage,
            Reply([answer](std::optional<Json> value, std::optional<std::string> error) {
                ++answer->count;
                answer->value = std::move(value);
                answer->error = std::move(error);
            }));
        return answer;
    }
    static Json expected(Json manifest) {
        return Json{{"available", true}, {"build", 412}, {"mode", "open"}, {"manifest", manifest}};
    }

    // Answers by folder; "silent" never answers at all.
    static void serve(SoupServerMessage* message, const std::string& at, GHashTable*) {
        const auto reply = [message](int status, const std::string& type, const std::string& body) {
            LoopbackServer::answer(message, status, type, body);
        };
        if (at == "/object/latest-mac.json") {
            reply(200, "application/json", R"({"version":"2.4","build":500,"notes":"Faster"})");
        } else if (at == "/array/latest-mac.json") {
            reply(200, "application/json", R"([{"build":500},{"build":480}])");
        } else if (at == "/html/latest-mac.json") {
            reply(200, "text/html", "<html><body>Download VX Office</body></html>");
        } else if (at == "/silent/latest-mac.json") {
            soup_server_message_pause(message);
        } else {
            reply(404, "application/json", R"({"error":"not here"})");
        }
    }

    int requests(const std::string& path) const { return server_->count(path); }

    std::unique_ptr<LoopbackServer> server_;
};

TEST_F(UpdateCheckServerTest, EachServerAnswerGivesItsReply) {
    const struct {
        const char* folder;
        Json manifest;
    } cases[] = {
        {"object", Json{{"version", "2.4"}, {"build", 500}, {"notes", "Faster"}}},
        {"array", Json::array({Json{{"build", 500}}, Json{{"build", 480}}})},
        {"missing", nullptr},
        {"html", nullptr},
    };
    for (const auto& c : cases) {
        const auto answer = check(c.folder);
        ASSERT_TRUE(waitFor([&] { return answer->count > 0; })) << c.folder;
        EXPECT_EQ(answer->count, 1) << c.folder;
        EXPECT_FALSE(answer->error) << c.folder << ": " << answer->error.value_or("");
        EXPECT_EQ(answer->value, expected(c.manifest)) << c.folder;
        EXPECT_EQ(requests(std::string("/") + c.folder + "/latest-mac.json"), 1) << c.folder;
    }
}

TEST_F(UpdateCheckServerTest, TwoCallsMakeTwoRequests) {
    const auto first = check("object");
    const auto second = check("object");
    ASSERT_TRUE(waitFor([&] { return first->count > 0 && second->count > 0; }));
    EXPECT_EQ(requests("/object/latest-mac.json"), 2);
    EXPECT_EQ(first->value, second->value);
}

// A download page that makes no address with the manifest's name is answered too, later.
TEST_F(UpdateCheckServerTest, AnAddressThatIsNoUrlGivesNoManifest) {
    const auto answer = checkAt("no address at all/");
    EXPECT_EQ(answer->count, 0);
    ASSERT_TRUE(waitFor([&] { return answer->count > 0; }));
    EXPECT_EQ(answer->value, expected(nullptr));
}

TEST_F(UpdateCheckServerTest, NoServerAtAllGivesNoManifest) {
    server_->stop();
    const auto answer = check("object");
    ASSERT_TRUE(waitFor([&] { return answer->count > 0; }));
    EXPECT_EQ(answer->value, expected(nullptr));
}

// A server that takes the request and never answers is given up on after the check's 20 seconds.
TEST_F(UpdateCheckServerTest, AServerThatStaysSilentGivesNoManifestInTheEnd) {
    const auto answer = check("silent");
    ASSERT_TRUE(waitFor([&] { return requests("/silent/latest-mac.json") == 1; }));
    // Still waiting well inside the time it is given.
    pause(5);
    EXPECT_EQ(answer->count, 0);
    ASSERT_TRUE(waitFor([&] { return answer->count > 0; }, 3 * UpdateCheck::kTimeoutSeconds));
    EXPECT_EQ(answer->value, expected(nullptr));
}

}  // namespace
}  // namespace vx::e2e
