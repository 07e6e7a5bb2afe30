#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/RoomWaiter.h"

namespace vx {

// The body of one scheme answer on its way from the server to the engine: the pieces sent and
// not read yet, the end or failure of the answer, and whether the engine has stopped wanting it.
//
// The server side and the reading side are on the main thread; `stopped` and `whenRoom` are for
// any thread.
class SchemePipe {
public:
    void append(std::string_view bytes);
    void end();
    void fail(std::string message);

    // The engine no longer wants the answer: runs the stop callback once, then turns stopped and
    // wakes every waiter.
    void stop();
    bool stopped() const { return stopped_.load(); }
    // Runs on the first `stop`, on the thread that stopped.
    void setOnStopped(std::function<void()> onStopped);

    // Runs `then` once no more than `bytes` sent bytes are unread, or the answer ended or stopped:
    // at once when that holds already, else on the thread that reads, ends or stops it.
    void whenRoom(std::size_t bytes, std::function<void()> then);

    enum class ReadStatus { data, end, failed, empty };
    // Not a Result: a read has four outcomes, and "nothing yet" and "ended" are no failures.
    struct ReadResult {
        ReadStatus status;
        std::size_t bytes = 0;
        std::string error;
    };
    // Takes up to `capacity` bytes.
    ReadResult read(char* buffer, std::size_t capacity);
    // Runs, on the main thread, whenever a read could now get something it could not before.
    void setOnReadable(std::function<void()> onReadable);
    // True once the reader has seen the end or the failure.
    bool drained() const;
    std::size_t unread() const;

private:
    void notifyReadable();
    // Under the lock.
    bool hasRoom(std::size_t bytes) const {
        return stopped_ || ended_ || failure_ || unread_ <= bytes;
    }
    // Runs the waiter when there is room now.
    void wakeWaiter();

    mutable std::mutex mutex_;
    std::deque<std::string> pieces_;
    std::size_t frontOffset_ = 0;
    std::size_t unread_ = 0;
    bool ended_ = false;
    std::optional<std::string> failure_;
    bool drained_ = false;
    bool stopping_ = false;
    std::atomic<bool> stopped_{false};
    std::function<void()> onStopped_;
    std::function<void()> onReadable_;
    RoomWaiter room_;
};

}  // namespace vx
