#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/SchemeTask.h"

namespace vx::test {

// A scheme request with no engine behind it: it records what the server answers, can be stopped
// by the test at any point (also from inside a callback), and has room for more pieces unless the
// test holds it back (as a reader that stops reading does).
class FakeSchemeTask final : public SchemeTask {
public:
    explicit FakeSchemeTask(std::string url, HeaderFields requestHeaders = {});

    std::string url() const override { return url_; }
    std::optional<std::string> header(std::string_view name) const override;

    void respond(int status, const HeaderFields& headers) override;
    void send(std::string_view bytes) override;
    // Recorded like `send`, and the bytes are also kept by their owner until the task goes, as
    // a writer keeps them until they are written.
    void sendShared(std::string_view bytes, std::shared_ptr<const void> owner) override;
    void finish() override;
    void fail(SchemeError error) override;

    bool stopped() const override { return stopped_.load(); }
    void whenRoom(std::size_t bytes, std::function<void()> then) override;

    // The engine gives up on the request; a sender waiting for room hears of it.
    void stop();
    // From now on the reader reads nothing: a sender asking for room waits (on no thread).
    void holdRoom();
    // The reader catches up: a waiting sender goes on, here, and later ones at once.
    void makeRoom();
    // Whether a sender waits for room now.
    bool waitingForRoom() const;

    // Run right after the response or a piece has been recorded; may stop the task.
    std::function<void(FakeSchemeTask&)> afterRespond;
    std::function<void(FakeSchemeTask&)> afterPiece;

    std::optional<int> status;
    HeaderFields responseHeaders;
    std::vector<std::string> pieces;
    bool finished = false;
    std::optional<SchemeError> failure;
    // Calls that reached the task after it had stopped; a well-behaved server makes none.
    int callsAfterStop = 0;

    // Every piece joined.
    std::string body() const;
    // The pieces that came with an owner, read from their memory now: a server that reused a
    // handed-over buffer shows here.
    std::size_t sharedCount() const { return shared_.size(); }
    std::string sharedBody() const;
    bool ended() const { return finished || failure.has_value(); }
    // The sizes passed to whenRoom, in order (asked from any thread).
    std::vector<std::size_t> roomAsked() const;

private:
    bool acceptCall();

    const std::string url_;
    const HeaderFields requestHeaders_;
    std::atomic<bool> stopped_ = false;
    mutable std::mutex roomMutex_;
    std::vector<std::size_t> roomAsked_;
    bool roomHeld_ = false;
    std::function<void()> waiting_;
    std::vector<std::pair<std::string_view, std::shared_ptr<const void>>> shared_;
};

}  // namespace vx::test
