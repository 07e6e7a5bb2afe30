/*
 * Buffers one answer body between a writer and a reader under one mutex. `append` queues pieces,
 * `read` copies them out in order while keeping the unread count, `end` and `fail` close the
 * answer, and `stop` throws away what is left. Callbacks run outside the lock: onReadable after
 * each write or close, and the room waiter whenever reading, ending, failing or stopping may have
 * made room.
 */
#include "platform/gtk/SchemePipe.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vx {

void SchemePipe::append(std::string_view bytes) {
    if (bytes.empty()) return;
    {
        std::lock_guard lock(mutex_);
        // Bytes appended after an end, a failure or a stop are dropped without notice.
        if (ended_ || failure_ || stopped_) return;
        pieces_.emplace_back(bytes);
        unread_ += bytes.size();
    }
    notifyReadable();
}

void SchemePipe::end() {
    {
        std::lock_guard lock(mutex_);
        // The first close wins: a fail after an end, or an end after a fail, changes nothing.
        if (ended_ || failure_) return;
        ended_ = true;
    }
    // An ended answer counts as having room, so a writer parked in whenRoom is let go.
    wakeWaiter();
    notifyReadable();
}

void SchemePipe::fail(std::string message) {
    {
        std::lock_guard lock(mutex_);
        if (ended_ || failure_) return;
        failure_ = std::move(message);
    }
    wakeWaiter();
    notifyReadable();
}

void SchemePipe::stop() {
    std::function<void()> onStopped;
    {
        std::lock_guard lock(mutex_);
        // `stopping_` turns on under the lock, so a second stop returns at once, even while the
        // first is still running its callback.
        if (stopping_) return;
        stopping_ = true;
        onStopped = std::move(onStopped_);
    }
    // Before the flag turns: whoever waits for the stop must still find the task to tell about.
    if (onStopped) onStopped();
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        // The unread pieces are discarded and the counts reset, since nothing will read them now.
        pieces_.clear();
        frontOffset_ = 0;
        unread_ = 0;
    }
    wakeWaiter();
}

void SchemePipe::setOnStopped(std::function<void()> onStopped) {
    std::lock_guard lock(mutex_);
    onStopped_ = std::move(onStopped);
}

void SchemePipe::whenRoom(std::size_t bytes, std::function<void()> then) {
    std::function<void()> now;
    {
        std::lock_guard lock(mutex_);
        // The check runs under the lock, so no read can make room between the test and parking.
        // Whatever comes back runs after the lock is released, so `then` may call into the pipe
        // again.
        now = room_.parkUnlessRoom(bytes, std::move(then),
                                   [this](std::size_t wanted) { return hasRoom(wanted); });
    }
    if (now) now();
}

void SchemePipe::wakeWaiter() {
    std::function<void()> waiting;
    {
        std::lock_guard lock(mutex_);
        waiting = room_.takeIfRoom([this](std::size_t wanted) { return hasRoom(wanted); });
    }
    if (waiting) waiting();
}

SchemePipe::ReadResult SchemePipe::read(char* buffer, std::size_t capacity) {
    std::size_t copied = 0;
    {
        std::lock_guard lock(mutex_);
        // Example: with pieces "abc" and "de", frontOffset 1 and capacity 3, it takes "bc" and
        // pops the first piece, then takes "d" and leaves frontOffset at 1 inside "de".
        while (copied < capacity && !pieces_.empty()) {
            const std::string& front = pieces_.front();
            std::size_t take = std::min(capacity - copied, front.size() - frontOffset_);
            std::memcpy(buffer + copied, front.data() + frontOffset_, take);
            copied += take;
            frontOffset_ += take;
            if (frontOffset_ == front.size()) {
                pieces_.pop_front();
                frontOffset_ = 0;
            }
        }
        unread_ -= copied;
        if (copied == 0) {
            // What was sent before a failure is still delivered; the failure comes after it.
            if (failure_) {
                // `drained_` turns on only when the reader has actually seen the failure or the
                // end; later reads return the same outcome again.
                drained_ = true;
                return {ReadStatus::failed, 0, *failure_};
            }
            if (ended_) {
                drained_ = true;
                return {ReadStatus::end};
            }
            // Nothing is queued and the answer is still open, so the reader waits for onReadable.
            return {ReadStatus::empty};
        }
    }
    // Reading freed space, so a writer parked in whenRoom may go on.
    wakeWaiter();
    return {ReadStatus::data, copied};
}

void SchemePipe::setOnReadable(std::function<void()> onReadable) {
    onReadable_ = std::move(onReadable);
}

bool SchemePipe::drained() const {
    std::lock_guard lock(mutex_);
    return drained_;
}

std::size_t SchemePipe::unread() const {
    std::lock_guard lock(mutex_);
    return unread_;
}

void SchemePipe::notifyReadable() {
    if (onReadable_) onReadable_();
}

}  // namespace vx
