/*
 * Starts a program found on PATH with posix_spawnp, optionally sending its standard output to a
 * given descriptor, and keeps its process id until the program has been collected. reap asks
 * waitpid without blocking; once the program has ended it stores the status and drops the id.
 * After that, running, succeeds and the destructor have nothing left to wait on. The destructor
 * sends SIGTERM only to a program not yet collected, then blocks until it ends.
 */
#include "ChildProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace vx::test {

ChildProcess::ChildProcess(std::vector<std::string> arguments, int output) {
    std::vector<char*> argv;
    // The pointers point into the by-value `arguments`, which live until the constructor returns,
    // so they outlast the spawn call.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    // A failed spawn leaves pid_ at -1, so reap reports an end at once and the destructor signals
    // nothing.
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // started_ keeps the spawn's outcome, because pid_ turns -1 again once the program is
    // collected.
    started_ = pid_ > 0;
}

ChildProcess::~ChildProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Retries only when a signal interrupted the wait. Collecting the program here keeps it from
    // lingering as a zombie after the object goes.
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool ChildProcess::reap() {
    if (pid_ <= 0) return true;
    const pid_t ended = ::waitpid(pid_, &status_, WNOHANG);
    // With WNOHANG, 0 means the program is still running; EINTR also counts as not yet ended. Any
    // other failure is taken as an end.
    if (ended == 0 || (ended < 0 && errno == EINTR)) return false;
    // With the id dropped, later calls neither wait on the process again nor signal it.
    pid_ = -1;
    return true;
}

bool ChildProcess::running() {
    return !reap();
}

bool ChildProcess::succeeds(double seconds) {
    if (!started_) return false;
    // For example, 2.5 seconds becomes a deadline 2500 ms from now.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    while (!reap()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A program killed by a signal has WIFEXITED false, so it never counts as succeeding.
    return WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}

}  // namespace vx::test
