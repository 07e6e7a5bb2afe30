#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vx {

// A program started as a child process, its standard input and output pipes of ours.
class ChildProcess {
public:
    // What the child writes, and the end of its output, both delivered on the main queue in the
    // order they happened.
    struct Events {
        std::function<void(std::string bytes)> output;
        std::function<void()> ended;
    };

    // Bytes that may wait for a child that does not read before writes are refused.
    static constexpr std::size_t kMaxWaiting = 64 * 1024;

    // Closes the child's input, so a child that reads it to its end ends; no event comes after.
    // Never waits for the child.
    virtual ~ChildProcess() = default;

    virtual int pid() const = 0;
    // Whether the process still exists and its input is not known to be broken.
    virtual bool isRunning() const = 0;
    // Queues `bytes` for the child's input, in order, without waiting for the child to read them.
    // False, taking nothing, when the input is broken or kMaxWaiting bytes already wait.
    virtual bool write(std::string_view bytes) = 0;
};

}  // namespace vx
