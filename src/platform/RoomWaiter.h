#pragma once

#include <cstddef>
#include <functional>
#include <utility>

namespace vx {

// The one piece of work a long answer parks until its reader has made room for more
// (SchemeTask::whenRoom). Its owner calls it under the owner's own lock, with the owner's test of
// room, and runs what it hands back once unlocked.
class RoomWaiter {
public:
    // `then`, to run at once, when there is room for `bytes` now; else nothing, and `then` waits.
    template <typename HasRoom>
    std::function<void()> parkUnlessRoom(std::size_t bytes, std::function<void()> then,
                                         const HasRoom& hasRoom) {
        if (hasRoom(bytes)) return then;
        waiter_ = std::move(then);
        bytes_ = bytes;
        return nullptr;
    }

    // The waiting work, taken, when there is room for it now.
    template <typename HasRoom>
    std::function<void()> takeIfRoom(const HasRoom& hasRoom) {
        if (!waiter_ || !hasRoom(bytes_)) return nullptr;
        return std::exchange(waiter_, nullptr);
    }

private:
    std::function<void()> waiter_;
    std::size_t bytes_ = 0;
};

}  // namespace vx
