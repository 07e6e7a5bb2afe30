#include "platform/PipeChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/FileDescriptor.h"

extern char** environ;

namespace vx {

struct PipeChildProcess::Link {
    MainQueue& queue;
    Events events;
    FileDescriptor input;
    FileDescriptor output;
    // Wakes the thread: bytes wait, or the owner has gone.
    FileDescriptor wake;

    std::mutex mutex;
    std::string waiting;
    bool broken = false;
    bool closing = false;
    // The thread has stopped and touches no descriptor any more.
    bool threadDone = false;

    // Writes what waits, as much as the pipe takes now. Called with the mutex held.
    void flush() {
        while (!waiting.empty() && !broken) {
            const ssize_t written = ::write(input.get(), waiting.data(), waiting.size());
            if (written > 0) {
                waiting.erase(0, static_cast<std::size_t>(written));
            } else if (written < 0 && errno == EINTR) {
                continue;
            } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return;
            } else {
                // The child's end is closed: what waits can never go.
                broken = true;
                waiting.clear();
            }
        }
    }

    void signalWake() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wake.get(), &one, sizeof one);
    }

    // The thread of one child. The input closes as soon as both the owner and the thread are done
    // with it, not when the last event posted meanwhile has run.
    static void run(const std::shared_ptr<Link>& link) {
        serve(link);
        std::lock_guard lock(link->mutex);
        link->threadDone = true;
        if (link->closing) link->input.close();
    }

    // Reads the child's output until its end, writes what waits for its input, and stops when
    // the owner goes.
    static void serve(const std::shared_ptr<Link>& link) {
        char chunk[64 * 1024];
        for (;;) {
            bool wantsOut = false;
            {
                std::lock_guard lock(link->mutex);
                if (link->closing) return;
                wantsOut = !link->waiting.empty() && !link->broken;
            }
            pollfd fds[3] = {{link->output.get(), POLLIN, 0},
                             {link->wake.get(), POLLIN, 0},
                             {link->input.get(), static_cast<short>(wantsOut ? POLLOUT : 0), 0}};
            if (::poll(fds, wantsOut ? 3 : 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents & POLLIN) {
                std::uint64_t count = 0;
                [[maybe_unused]] ssize_t ignored = ::read(link->wake.get(), &count, sizeof count);
            }
            if (wantsOut && fds[2].revents) {
                std::lock_guard lock(link->mutex);
                link->flush();
            }
            if (fds[0].revents) {
                const ssize_t count = ::read(link->output.get(), chunk, sizeof chunk);
                if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                // Posted under the lock, so that once the owner has gone (it sets `closing` under
                // the lock) nothing reaches the queue any more, which may go next.
                std::lock_guard lock(link->mutex);
                if (link->closing) return;
                if (count <= 0) {
                    link->queue.post([link] {
                        if (link->events.ended && !link->isClosing()) link->events.ended();
                    });
                    return;
                }
                link->queue.post(
                    [link, bytes = std::string(chunk, static_cast<std::size_t>(count))]() mutable {
                        if (link->events.output && !link->isClosing()) {
                            link->events.output(std::move(bytes));
                        }
                    });
            }
        }
    }

    bool isClosing() {
        std::lock_guard lock(mutex);
        return closing;
    }
};

namespace {

struct Pipe {
    FileDescriptor read;
    FileDescriptor write;
};

std::optional<Pipe> makePipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    return Pipe{FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

// A write to a child that has gone then fails with EPIPE instead of ending the program.
void ignoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

std::optional<pid_t> spawn(const std::filesystem::path& program, const Pipe& in, const Pipe& out) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
    posix_spawn_file_actions_adddup2(&actions, in.read.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, out.write.get(), 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (int descriptor : {in.read.get(), in.write.get(), out.read.get(), out.write.get()}) {
        posix_spawn_file_actions_addclose(&actions, descriptor);
    }
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    const int status = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0) return std::nullopt;
    return pid;
}

}  // namespace

std::unique_ptr<ChildProcess> PipeChildProcess::start(MainQueue& queue,
                                                      const std::filesystem::path& program,
                                                      Events events) {
    ignoreBrokenPipes();
    auto in = makePipe();
    if (!in) return nullptr;
    auto out = makePipe();
    if (!out) return nullptr;
    FileDescriptor wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake.valid()) return nullptr;
    const auto pid = spawn(program, *in, *out);
    // The child's ends are the child's alone now, whatever the outcome.
    in->read.close();
    out->write.close();
    if (!pid) return nullptr;
    ::fcntl(in->write.get(), F_SETFL, ::fcntl(in->write.get(), F_GETFL) | O_NONBLOCK);

    auto link = std::shared_ptr<Link>(new Link{queue, std::move(events), std::move(in->write),
                                               std::move(out->read), std::move(wake)});
    std::thread([link] { Link::run(link); }).detach();
    // Reaps the child; the status is not used.
    std::thread([child = *pid] {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return std::unique_ptr<ChildProcess>(new PipeChildProcess(*pid, std::move(link)));
}

PipeChildProcess::PipeChildProcess(pid_t pid, std::shared_ptr<Link> link)
    : pid_(pid), link_(std::move(link)) {}

PipeChildProcess::~PipeChildProcess() {
    std::lock_guard lock(link_->mutex);
    link_->closing = true;
    link_->waiting.clear();
    // A running thread may be polling the input: it closes it itself when it stops.
    if (link_->threadDone) {
        link_->input.close();
    } else {
        link_->signalWake();
    }
}

bool PipeChildProcess::isRunning() const {
    std::lock_guard lock(link_->mutex);
    return !link_->broken && ::kill(pid_, 0) == 0;
}

bool PipeChildProcess::write(std::string_view bytes) {
    std::lock_guard lock(link_->mutex);
    if (link_->broken || link_->waiting.size() >= kMaxWaiting) return false;
    const bool wasIdle = link_->waiting.empty();
    link_->waiting.append(bytes);
    link_->flush();
    if (link_->broken) return false;
    if (wasIdle && !link_->waiting.empty()) link_->signalWake();
    return true;
}

}  // namespace vx
