#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "ChildProcess.h"
#include "unit/core/ScopedEnvironment.h"

namespace vx::test {

// A sound server of the caller's own, with no sound card: two null sinks, "speakers" (the default
// sink) and "microphone", whose monitor is the default source. What plays into "microphone" is
// what a recognizer on the default source hears; what a program plays by default can be recorded
// on "speakers.monitor". While it lives, PULSE_SERVER leads this process and the programs it
// starts to it.
class PrivateSoundServer {
public:
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    bool running() const;
    // The address clients connect to, as PULSE_SERVER takes it.
    std::string address() const { return "unix:" + socket().string(); }

private:
    std::filesystem::path socket() const { return folder_ / "socket"; }

    std::filesystem::path folder_;
    ScopedEnvironment environment_;
    std::unique_ptr<ChildProcess> server_;
};

}  // namespace vx::test
