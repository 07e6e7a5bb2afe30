/*
 * Runs external tools and reads process figures for the end-to-end tests. runTool spawns the tool
 * with standard output on a pipe and standard error sent to /dev/null, then reads until the pipe
 * closes or the deadline passes; a timeout kills the child. toolInstalled searches each PATH
 * folder for an executable of that name, and processMemoryBytes reads one kB figure from
 * /proc/<pid>/status.
 */
#include "ToolRun.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace vx::e2e {

std::optional<std::string> runTool(const std::vector<std::string>& arguments, double seconds) {
    if (arguments.empty()) return std::nullopt;
    int ends[2] = {-1, -1};
    // O_CLOEXEC keeps both ends out of the child; the dup2 action still gives it the write end as
    // its standard output.
    if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (auto& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or read would never see end-of-file and every run would
    // last until the deadline.
    close(ends[1]);
    if (spawned != 0) {
        close(ends[0]);
        return std::nullopt;
    }

    std::string output;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd readable{ends[0], POLLIN, 0};
        // A poll timeout or interruption loops back, so the remaining time is measured again and
        // the deadline is caught there.
        if (poll(&readable, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[65536];
        const ssize_t got = read(ends[0], buffer, sizeof buffer);
        // Zero means the child closed its output, usually by exiting; an error also ends reading.
        if (got <= 0) break;
        output.append(buffer, static_cast<std::size_t>(got));
    }
    close(ends[0]);
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    // The child is always reaped here, whether or not it was killed.
    waitpid(pid, &status, 0);
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

bool toolInstalled(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    // An empty PATH entry makes the folder "", so the program is looked up relative to the working
    // directory.
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (access((std::filesystem::path(folder) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

std::optional<std::uint64_t> processMemoryBytes(pid_t pid, const std::string& field) {
    if (pid <= 0) return std::nullopt;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string start = field + ":";
    for (std::string line; std::getline(status, line);) {
        // "VmHWM:    123456 kB"
        if (!line.starts_with(start)) continue;
        std::istringstream figures(line.substr(start.size()));
        std::uint64_t kibibytes = 0;
        // The figure is in kibibytes: 123456 becomes 126418944 bytes.
        if (figures >> kibibytes) return kibibytes * 1024;
    }
    return std::nullopt;
}

}  // namespace vx::e2e
