#include "ProgramSandbox.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "PlatformFixture.h"
#include "app/RestorationStore.h"
#include "core/Files.h"
#include "core/PrivateTempDir.h"

extern char** environ;

namespace vx::e2e {

namespace {

namespace fs = std::filesystem;

bool isReplacedVariable(const char* entry) {
    for (const char* name :
         {"HOME=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "XDG_STATE_HOME=", "XDG_CACHE_HOME=",
          "XDG_RUNTIME_DIR=", "DBUS_SESSION_BUS_ADDRESS=", "TMPDIR="}) {
        if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
    }
    return false;
}

}  // namespace

bool waitUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

ProgramSandbox::ProgramSandbox() {
    root_ = makePrivateTempDir("vx-e2e-program-");
    fs::create_directories(root_ / "bin");
    // /proc/self/exe names the link, so the program finds the pages beside it here.
    std::error_code linked;
    fs::create_hard_link(VX_E2E_OFFICE, root_ / "bin" / "vxoffice", linked);
    if (linked) fs::copy_file(VX_E2E_OFFICE, root_ / "bin" / "vxoffice");
    fs::create_directories(www().parent_path());
    fs::copy(wwwRoot(), www(), fs::copy_options::recursive);
    for (const char* folder : {"home", "data", "config", "state", "cache", "run", "tmp"}) {
        fs::create_directories(root_ / folder);
    }
    fs::permissions(root_ / "run", fs::perms::owner_all);
}

ProgramSandbox::~ProgramSandbox() {
    while (!pids_.empty()) killWith(SIGKILL);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::string ProgramSandbox::output() const {
    return readWholeFile(root_ / "output.log").value_or("");
}

std::optional<std::uint64_t> ProgramSandbox::peakResidentBytes() const {
    if (pid() <= 0) return std::nullopt;
    std::ifstream status("/proc/" + std::to_string(pid()) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // "VmHWM:    123456 kB"
        if (!line.starts_with("VmHWM:")) continue;
        std::istringstream fields(line.substr(6));
        std::uint64_t kibibytes = 0;
        if (fields >> kibibytes) return kibibytes * 1024;
    }
    return std::nullopt;
}

bool ProgramSandbox::restoreWindowOn(const std::string& path) const {
    return restoreWindowsOn({path});
}

bool ProgramSandbox::restoreWindowsOn(const std::vector<std::string>& paths) const {
    std::vector<SceneSession> sessions;
    for (const auto& path : paths) {
        SceneSession session;
        session.stateRestorationActivity = UserActivity::window(path);
        sessions.push_back(std::move(session));
    }
    return RestorationStore(stateDir()).save(sessions).ok();
}

bool ProgramSandbox::start(const std::vector<std::string>& arguments) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (!isReplacedVariable(*entry)) environment.emplace_back(*entry);
    }
    environment.push_back("HOME=" + (root_ / "home").string());
    environment.push_back("XDG_DATA_HOME=" + (root_ / "data").string());
    environment.push_back("XDG_CONFIG_HOME=" + (root_ / "config").string());
    environment.push_back("XDG_STATE_HOME=" + (root_ / "state").string());
    environment.push_back("XDG_CACHE_HOME=" + (root_ / "cache").string());
    environment.push_back("XDG_RUNTIME_DIR=" + (root_ / "run").string());
    environment.push_back("TMPDIR=" + tempRoot().string());
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" +
                          (root_ / "run" / "no-bus").string());
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::string program = (root_ / "bin" / "vxoffice").string();
    std::string log = (root_ / "output.log").string();
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0 || pid <= 0) return false;
    pids_.push_back(pid);
    return true;
}

int ProgramSandbox::killWith(int signal) {
    if (pids_.empty()) return -1;
    const pid_t pid = pids_.back();
    pids_.pop_back();
    ::kill(pid, signal);
    int status = -1;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

std::optional<int> ProgramSandbox::waitForEnd(double seconds) {
    if (pids_.empty()) return std::nullopt;
    int status = -1;
    if (!waitUntil([&] { return ::waitpid(pids_.back(), &status, WNOHANG) == pids_.back(); },
                   seconds)) {
        return std::nullopt;
    }
    pids_.pop_back();
    return status;
}

std::optional<int> ProgramSandbox::stopWith(int signal, double seconds) {
    if (pids_.empty()) return std::nullopt;
    ::kill(pids_.back(), signal);
    return waitForEnd(seconds);
}

bool ProgramSandbox::running() {
    return !pids_.empty() && !waitForEnd(0);
}

}  // namespace vx::e2e
