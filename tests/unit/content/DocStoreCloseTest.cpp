#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "DocStoreFixture.h"
#include "fakes/ReplyCapture.h"

namespace vx::test {
namespace {

// A record file that is a named pipe: an act that reads it waits in it until the test lets it
// through, so the test knows which act is running while the store goes.
class PipeRecord {
public:
    explicit PipeRecord(std::filesystem::path path) : path_(std::move(path)) {
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_;
    }
    ~PipeRecord() {
        if (writer_ >= 0) ::close(writer_);
    }
    PipeRecord(const PipeRecord&) = delete;
    PipeRecord& operator=(const PipeRecord&) = delete;

    // True once an act waits in the pipe; from then on it waits for `letThrough`.
    bool catchReader() {
        if (writer_ < 0) writer_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return writer_ >= 0;
    }
    // The waiting act reads `text` and the end of the file.
    void letThrough(const std::string& text) {
        ASSERT_GE(writer_, 0);
        EXPECT_EQ(::write(writer_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(std::exchange(writer_, -1));
    }

private:
    std::filesystem::path path_;
    int writer_ = -1;
};

// An act queued behind the running one when its store goes, and what it leaves on the disk.
struct QueuedCase {
    const char* what;
    std::optional<OfficeApp> app;
    Json body;
    // Checks the store's root once the store's thread is done.
    std::function<void(const std::filesystem::path& root)> check;
};

class DocStoreClose : public DocStoreFixture {
protected:
    std::shared_ptr<ReplyCapture> send(Json body, std::optional<OfficeApp> app) {
        auto capture = std::make_shared<ReplyCapture>();
        store_->handle(std::move(body), app, ReplyCapture::into(capture));
        return capture;
    }
    std::filesystem::path kv(const std::string& key) const {
        return storeFolder(std::nullopt, "kv") / (key + ".json");
    }
};

TEST_F(DocStoreClose, AGoingStoreWaitsForNothingAndKeepsOnlyItsChanges) {
    writeFile(kv("old"), "\"old\"");
    // Reading this would wait until the test ends: a read that is not started must never run.
    PipeRecord trap(kv("trap"));
    PipeRecord gate(kv("gate"));

    const std::vector<QueuedCase> queued = {
        {"a put is written", std::nullopt,
         Json{{"act", "put"}, {"store", "kv"}, {"key", "queued"}, {"json", "{\"n\":1}"}},
         [](const std::filesystem::path& root) {
             EXPECT_EQ(DocStoreFixture::readFile(root / "kv" / "queued.json"), "{\"n\":1}");
         }},
        {"a delete removes", std::nullopt, Json{{"act", "del"}, {"store", "kv"}, {"key", "old"}},
         [](const std::filesystem::path& root) {
             EXPECT_FALSE(std::filesystem::exists(root / "kv" / "old.json"));
         }},
        {"a source begins", OfficeApp::sheets, Json{{"act", "srcBegin"}, {"key", "doc"}}, nullptr},
        {"a source grows", OfficeApp::sheets,
         Json{{"act", "srcAppend"}, {"key", "doc"}, {"b64", "QUJD"}}, nullptr},
        {"a source ends", OfficeApp::sheets, Json{{"act", "srcEnd"}, {"key", "doc"}},
         [](const std::filesystem::path& root) {
             EXPECT_EQ(DocStoreFixture::readFile(root / "sheets" / "src" / "doc.json"),
                       R"({"k":"doc","b64":"QUJD"})");
         }},
        {"a get is dropped", std::nullopt, Json{{"act", "get"}, {"store", "kv"}, {"key", "trap"}},
         nullptr},
        {"an all is dropped", std::nullopt, Json{{"act", "all"}, {"store", "kv"}}, nullptr},
        {"an unknown act is dropped", std::nullopt, Json{{"act", "nope"}}, nullptr},
    };

    auto running = send(Json{{"act", "get"}, {"store", "kv"}, {"key", "gate"}}, std::nullopt);
    std::vector<std::shared_ptr<ReplyCapture>> replies;
    for (const auto& act : queued) replies.push_back(send(act.body, act.app));
    ASSERT_TRUE(main_.runUntil([&] { return gate.catchReader(); })) << "the gated act never ran";

    // A join here would never return: the gate opens only below.
    store_.reset();
    EXPECT_FALSE(outstanding_.waitUntilDone(0)) << "the running act is not held";

    // Every reply was let go at once: the unanswered reply's own text, which the sink of a page
    // that is gone drops.
    replies.push_back(running);
    for (std::size_t i = 0; i < replies.size(); ++i) {
        SCOPED_TRACE(i < queued.size() ? queued[i].what : "the running act");
        EXPECT_EQ(replies[i]->answers, 1);
        EXPECT_EQ(replies[i]->error, Reply::kUnansweredError);
    }

    gate.letThrough("\"through\"");
    const bool ended = outstanding_.waitUntilDone(kHangGuardSeconds);
    if (trap.catchReader()) {
        trap.letThrough("");
        FAIL() << "a dropped read ran";
    }
    ASSERT_TRUE(ended) << "the store's thread never ended";
    main_.drain();
    for (const auto& reply : replies)
        EXPECT_EQ(reply->answers, 1) << "answered after the store went";
    for (const auto& act : queued) {
        SCOPED_TRACE(act.what);
        if (act.check) act.check(dataRoot_);
    }
}

TEST_F(DocStoreClose, AnAnswerOnItsWayWhenTheStoreGoesIsDropped) {
    auto reply =
        send(Json{{"act", "put"}, {"store", "kv"}, {"key", "k"}, {"json", "1"}}, std::nullopt);
    // Once a synchronous call has come through the queue, the act is done and its answer
    // posted; the main queue has not run it yet.
    store_->get(std::nullopt, "kv", "k");
    ASSERT_EQ(reply->answers, 0);
    store_.reset();
    EXPECT_EQ(reply->error, Reply::kUnansweredError);
    main_.drain();
    EXPECT_EQ(reply->answers, 1);
}

TEST_F(DocStoreClose, AnIdleStoreLeavesNothingOutstanding) {
    EXPECT_EQ(act("put", std::nullopt, "kv", "k", "1").text(), "ok");
    store_.reset();
    // The store's thread may still be letting go of the act it just ran; it does so at once, not
    // after the program's wait.
    EXPECT_TRUE(outstanding_.waitUntilDone(5));
}

}  // namespace
}  // namespace vx::test
