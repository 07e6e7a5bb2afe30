// The update check over the real HTTP client, against a server of the test's own on the loopback:
// whatever the server does, the page gets its answer, with the manifest only when there is one.
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "PlatformFixture.h"
#include "services/UpdateCheck.h"

namespace vx::e2e {
namespace {

class UpdateCheckServerTest : public PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        server_ = soup_server_new(nullptr, nullptr);
        soup_server_add_handler(server_, nullptr, serve, this, nullptr);
        g_autoptr(GError) error = nullptr;
        ASSERT_TRUE(soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error))
            << (error ? error->message : "");
        GSList* uris = soup_server_get_uris(server_);
        ASSERT_NE(uris, nullptr);
        port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }

    void TearDown() override {
        if (server_) {
            soup_server_disconnect(server_);
            g_object_unref(server_);
        }
    }

    // The download page at `folder` of the test's server.
    std::string page(const std::string& folder) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + folder + "/";
    }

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
    static void serve(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                      gpointer data) {
        auto* self = static_cast<UpdateCheckServerTest*>(data);
        ++self->requests_[path];
        const std::string at(path);
        const auto reply = [message](int status, const std::string& type, const std::string& body) {
            soup_server_message_set_status(message, status, nullptr);
            soup_server_message_set_response(message, type.c_str(), SOUP_MEMORY_COPY, body.data(),
                                             body.size());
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

    SoupServer* server_ = nullptr;
    int port_ = 0;
    std::map<std::string, int> requests_;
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
        EXPECT_EQ(requests_[std::string("/") + c.folder + "/latest-mac.json"], 1) << c.folder;
    }
}

TEST_F(UpdateCheckServerTest, TwoCallsMakeTwoRequests) {
    const auto first = check("object");
    const auto second = check("object");
    ASSERT_TRUE(waitFor([&] { return first->count > 0 && second->count > 0; }));
    EXPECT_EQ(requests_["/object/latest-mac.json"], 2);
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
    soup_server_disconnect(server_);
    const auto answer = check("object");
    ASSERT_TRUE(waitFor([&] { return answer->count > 0; }));
    EXPECT_EQ(answer->value, expected(nullptr));
}

// A server that takes the request and never answers is given up on after the check's 20 seconds.
TEST_F(UpdateCheckServerTest, AServerThatStaysSilentGivesNoManifestInTheEnd) {
    const auto answer = check("silent");
    ASSERT_TRUE(waitFor([&] { return requests_["/silent/latest-mac.json"] == 1; }));
    // Still waiting well inside the time it is given.
    pause(5);
    EXPECT_EQ(answer->count, 0);
    ASSERT_TRUE(waitFor([&] { return answer->count > 0; }, 3 * UpdateCheck::kTimeoutSeconds));
    EXPECT_EQ(answer->value, expected(nullptr));
}

}  // namespace
}  // namespace vx::e2e
