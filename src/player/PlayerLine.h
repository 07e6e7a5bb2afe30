#pragma once

#include <functional>
#include <thread>

#include "core/FileDescriptor.h"
#include "core/Json.h"

namespace vx {

class MainQueue;

// VX Player's side of the line to VX Office: commands read from one descriptor, events written
// to another, one JSON object per line.
class PlayerLine {
public:
    using Command = std::function<void(Json command)>;

    // Reads commands from `input` and writes events to `output`.
    PlayerLine(FileDescriptor input, FileDescriptor output);
    // Stops the reader and waits for it.
    ~PlayerLine();
    PlayerLine(const PlayerLine&) = delete;
    PlayerLine& operator=(const PlayerLine&) = delete;

    // Takes the process's standard input and output for the line: both move to private
    // descriptors that no child inherits, and descriptors 0 and 1 then read and write /dev/null,
    // so the engine's helper processes never hold the pipes open and no library's print reaches
    // VX Office. Nothing when /dev/null or a descriptor cannot be had.
    static std::unique_ptr<PlayerLine> takeStandardStreams();

    // Starts the reader thread: each command line, in order, and then the end of input, reach
    // the main thread through `queue`. Lines that are not JSON objects are dropped there.
    void listen(MainQueue& queue, Command command, std::function<void()> ended);

    // Writes `event` as one line, all of it; false when it could not be written, and then the
    // event is dropped. Main thread only.
    bool emit(const Json& event);

private:
    void read(MainQueue& queue, const Command& command, const std::function<void()>& ended);

    FileDescriptor input_;
    FileDescriptor output_;
    // Written to stop the reader before the end of input.
    FileDescriptor stopRead_;
    FileDescriptor stopWrite_;
    std::thread reader_;
};

}  // namespace vx
