#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>

#include "core/MainQueue.h"
#include "platform/ChildProcess.h"

namespace vx {

// A child process over POSIX pipes. Our ends are close-on-exec, so no other child (WebKit's
// helper processes above all) inherits them and keeps the child's input open after we close it.
// The input is non-blocking: what the child does not take yet waits in a buffer that a thread of
// the child's own writes in order, and that thread also reads the output. A second thread reaps
// the child. Made and used on the main thread.
class PipeChildProcess final : public ChildProcess {
public:
    // Starts `program` with only its path as argument and our environment; standard error goes to
    // /dev/null. Nothing when the pipes or the process cannot be made.
    static std::unique_ptr<ChildProcess> start(MainQueue& queue,
                                               const std::filesystem::path& program, Events events);

    ~PipeChildProcess() override;
    PipeChildProcess(const PipeChildProcess&) = delete;
    PipeChildProcess& operator=(const PipeChildProcess&) = delete;

    int pid() const override { return pid_; }
    bool isRunning() const override;
    bool write(std::string_view bytes) override;

private:
    struct Link;

    PipeChildProcess(pid_t pid, std::shared_ptr<Link> link);

    const pid_t pid_;
    // Shared with the thread that reads and writes; the last owner closes the descriptors.
    const std::shared_ptr<Link> link_;
};

}  // namespace vx
