/*
 * Carries the line protocol between VX Player and VX Office over two descriptors. The thread
 * started by listen polls the input and a private stop pipe. It splits the bytes into lines,
 * parses each, and posts the commands and then the end of input to the main queue. emit writes
 * events from the main thread. The destructor writes to the stop pipe, so the reader returns
 * without posting the end.
 */
#include "player/PlayerLine.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "core/MainQueue.h"
#include "shared/LineProtocol.h"

namespace vx {

namespace lp = line_protocol;

PlayerLine::PlayerLine(FileDescriptor input, FileDescriptor output)
    : input_(std::move(input)), output_(std::move(output)) {
    int ends[2];
    // When the pipe cannot be made, both stop descriptors stay invalid and poll watches only the
    // input, so the reader ends only with its input.
    if (pipe2(ends, O_CLOEXEC) == 0) {
        stopRead_ = FileDescriptor(ends[0]);
        stopWrite_ = FileDescriptor(ends[1]);
    }
}

PlayerLine::~PlayerLine() {
    if (reader_.joinable()) {
        if (stopWrite_.valid()) (void)stopWrite_.writeAll("x");
        reader_.join();
    }
}

std::unique_ptr<PlayerLine> PlayerLine::takeStandardStreams() {
    // F_DUPFD_CLOEXEC with 3 picks a descriptor of 3 or above, so the dup2 calls below on 0 and 1
    // never replace these.
    FileDescriptor input(fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3));
    FileDescriptor output(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3));
    FileDescriptor nullInput = FileDescriptor::open("/dev/null", O_RDONLY);
    FileDescriptor nullOutput = FileDescriptor::open("/dev/null", O_WRONLY);
    if (!input.valid() || !output.valid() || !nullInput.valid() || !nullOutput.valid()) {
        return nullptr;
    }
    // dup2 leaves descriptors 0 and 1 without close-on-exec, as standard streams are.
    if (dup2(nullInput.get(), STDIN_FILENO) < 0 || dup2(nullOutput.get(), STDOUT_FILENO) < 0) {
        return nullptr;
    }
    return std::make_unique<PlayerLine>(std::move(input), std::move(output));
}

void PlayerLine::listen(MainQueue& queue, Command command, std::function<void()> ended) {
    reader_ = std::thread([this, &queue, command = std::move(command), ended = std::move(ended)] {
        read(queue, command, ended);
    });
}

void PlayerLine::read(MainQueue& queue, const Command& command,
                      const std::function<void()>& ended) {
    LineBuffer buffer(lp::kMaxCommandLineBytes);
    char bytes[64 * 1024];
    for (;;) {
        pollfd watched[2] = {{input_.get(), POLLIN, 0}, {stopRead_.get(), POLLIN, 0}};
        // With one descriptor watched, watched[1].revents stays at its initial 0, so the stop
        // check below never fires.
        if (poll(watched, stopRead_.valid() ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (watched[1].revents != 0) return;  // stopped: the program is ending by itself
        const ssize_t count = ::read(input_.get(), bytes, sizeof bytes);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // A count of zero is end of input; any other read error also ends the line and posts
        // ended.
        if (count <= 0) break;
        for (auto& line : buffer.append(std::string_view(bytes, static_cast<std::size_t>(count)))) {
            if (auto parsed = lp::parseMessageLine(line)) {
                queue.post([command, message = std::move(*parsed)]() mutable {
                    command(std::move(message));
                });
            }
        }
    }
    // Bytes after the last line feed are never handled.
    queue.post(ended);
}

bool PlayerLine::emit(const Json& event) {
    const auto line = lp::messageLine(event);
    if (!line || !output_.valid()) return false;
    return output_.writeAll(*line).ok();
}

}  // namespace vx
