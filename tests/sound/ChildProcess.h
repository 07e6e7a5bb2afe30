#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vx::test {

// A program a test or benchmark starts from an argument vector (found on PATH), with its standard
// output into `output` when that is a descriptor; ended with SIGTERM when it goes.
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> arguments, int output = -1);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return started_; }
    // Whether the program has not ended yet.
    bool running();
    // Waits up to `seconds` for the program to end by itself: whether it ended with status 0.
    bool succeeds(double seconds);

private:
    // Takes the program's end when it has come.
    bool reap();

    pid_t pid_ = -1;
    bool started_ = false;
    int status_ = -1;
};

}  // namespace vx::test
