/*
 * Runs the program under test inside a private temporary tree. The constructor fills that tree
 * with a linked copy of the program, a copy of the pages, and empty home, XDG, run and tmp
 * folders. environment() hands each spawned process the caller's variables, with those that
 * isReplacedVariable matches pointed into the tree instead. start() pushes each program pid onto a
 * stack; killWith, waitForEnd and stopWith act on the newest pid and pop it once it is reaped.
 * startSessionBus must run before start() or runTool for those processes to get the private bus
 * address instead of the dead "no-bus" one.
 */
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
#include "ToolRun.h"
#include "app/RestorationStore.h"
#include "core/Files.h"
#include "core/PrivateTempDir.h"

extern char** environ;

namespace vx::e2e {

namespace {

namespace fs = std::filesystem;

// Each name includes its '=', so "HOME=/x" matches but "HOMEDIR=/x" does not and is passed through
// unchanged.
bool isReplacedVariable(const char* entry) {
    for (const char* name :
         {"HOME=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "XDG_STATE_HOME=", "XDG_CACHE_HOME=",
          "XDG_RUNTIME_DIR=", "DBUS_SESSION_BUS_ADDRESS=", "TMPDIR="}) {
        if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
    }
    return false;
}

}  // namespace

pid_t spawnTool(const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment, const std::filesystem::path& log,
                int output) {
    // The strings are copied so their data() pointers are writable and stay alive until
    // posix_spawnp has read them.
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stderr is opened on the log before the dup2 below, so with no output descriptor stdout
    // becomes a second copy of the appended log.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (output >= 0) {
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0]; -1 is returned when the spawn itself fails, not when
    // the tool later exits with an error.
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// Polls every 50 ms and checks once more at the deadline, so with seconds = 0 the condition is
// still tested twice before giving up.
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
        // An empty PATH entry gives the folder "", which makes the checked path just the bare
        // program name, relative to the current folder.
        if (access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

ProgramSandbox::ProgramSandbox() {
    root_ = makePrivateTempDir("vx-e2e-program-");
    fs::create_directories(root_ / "bin");
    // /proc/self/exe names the link, so the program finds the pages beside it here.
    std::error_code linked;
    // When the hard link cannot be made, for example across file systems, a full copy takes its
    // place.
    fs::create_hard_link(officeProgram(), root_ / "bin" / "vxoffice", linked);
    if (linked) fs::copy_file(officeProgram(), root_ / "bin" / "vxoffice");
    fs::create_directories(www().parent_path());
    fs::copy(wwwRoot(), www(), fs::copy_options::recursive);
    for (const char* folder : {"home", "data", "config", "state", "cache", "run", "tmp"}) {
        fs::create_directories(root_ / folder);
    }
    // The runtime folder is left to its owner alone, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    fs::permissions(root_ / "run", fs::perms::owner_all);
}

ProgramSandbox::~ProgramSandbox() {
    while (!pids_.empty()) killWith(SIGKILL);
    if (bus_ > 0) {
        ::kill(bus_, SIGTERM);
        ::waitpid(bus_, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::string ProgramSandbox::output() const {
    return readWholeFile(root_ / "output.log").value_or("");
}

std::optional<std::uint64_t> ProgramSandbox::peakResidentBytes() const {
    return processMemoryBytes(pid(), "VmHWM");
}

bool ProgramSandbox::recordHandedAddresses(const std::vector<std::string>& schemes,
                                           const fs::path& handed) const {
    const auto folder = dataHome() / "recorder";
    const auto recorder = folder / "record-address";
    const auto applications = dataHome() / "applications";
    std::error_code error;
    fs::create_directories(folder, error);
    fs::create_directories(applications, error);
    fs::create_directories(configHome(), error);
    if (error) return false;
    // The script appends each address it is given, one per line, to the file `handed`.
    if (!writeFileAtomically(recorder,
                             "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + handed.string() + "'\n")
             .ok()) {
        return false;
    }
    fs::permissions(recorder, fs::perms::owner_all, error);
    std::string types;
    std::string defaults = "[Default Applications]\n";
    // For schemes {"a", "b"}, MimeType becomes "x-scheme-handler/a;x-scheme-handler/b;" and each
    // scheme gets its own default line naming the recorder entry.
    for (const auto& scheme : schemes) {
        types += "x-scheme-handler/" + scheme + ";";
        defaults += "x-scheme-handler/" + scheme + "=vx-e2e-recorder.desktop\n";
    }
    // `error` also covers the permissions call above, so a recorder that could not be made
    // executable fails the whole setup.
    return !error &&
           writeFileAtomically(applications / "vx-e2e-recorder.desktop",
                               "[Desktop Entry]\nType=Application\nName=Address recorder\n"
                               "NoDisplay=true\nMimeType=" +
                                   types + "\nExec=" + recorder.string() + " %u\n")
               .ok() &&
           writeFileAtomically(configHome() / "mimeapps.list", defaults).ok();
}

bool ProgramSandbox::restoreWindowOn(const std::string& path) const {
    return restoreWindowsOn({path});
}

bool ProgramSandbox::restoreWindowsOn(const std::vector<std::string>& paths) const {
    std::vector<SceneSession> sessions;
    for (const auto& path : paths) {
        SceneSession session;
        // Each path becomes one saved session, in the given order, whose restoration activity is a
        // window on that path.
        session.stateRestorationActivity = UserActivity::window(path);
        sessions.push_back(std::move(session));
    }
    return RestorationStore(stateDir()).save(sessions).ok();
}

std::vector<std::string> ProgramSandbox::environment() const {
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
    environment.push_back(
        "DBUS_SESSION_BUS_ADDRESS=" +
        (busAddress_.empty() ? "unix:path=" + (root_ / "run" / "no-bus").string() : busAddress_));
    return environment;
}

bool ProgramSandbox::start(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{(root_ / "bin" / "vxoffice").string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const pid_t pid = spawnTool(words, environment(), root_ / "output.log");
    if (pid <= 0) return false;
    pids_.push_back(pid);
    return true;
}

int ProgramSandbox::killWith(int signal) {
    // Returns the raw wait status, or -1 when no program is left to kill.
    if (pids_.empty()) return -1;
    const pid_t pid = pids_.back();
    pids_.pop_back();
    ::kill(pid, signal);
    int status = -1;
    // waitpid is retried when a signal interrupts it, so the child is always reaped before it is
    // popped.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

std::optional<int> ProgramSandbox::waitForEnd(double seconds) {
    if (pids_.empty()) return std::nullopt;
    int status = -1;
    // On a timeout the pid stays on the stack, so a later killWith or the destructor still ends
    // it.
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
    // Waiting zero seconds reaps and pops a program that has already ended, so a false answer also
    // drops it from the stack.
    return !pids_.empty() && !waitForEnd(0);
}

bool ProgramSandbox::startSessionBus() {
    if (bus_ > 0) return true;
    int ends[2] = {-1, -1};
    // With O_CLOEXEC the pipe does not leak into later children; the dup2 onto stdout in spawnTool
    // gives the daemon a copy without that flag.
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    bus_ = spawnTool({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, environment(),
                     root_ / "output.log", ends[1]);
    ::close(ends[1]);
    std::string address;
    char c = 0;
    while (bus_ > 0 && ::read(ends[0], &c, 1) == 1 && c != '\n') address += c;
    ::close(ends[0]);
    busAddress_ = address;
    return bus_ > 0 && !address.empty();
}

bool ProgramSandbox::screenshot(const std::string& name) {
    fs::create_directories(outputDir());
    const auto png = outputDir() / name;
    return runTool({"import", "-window", "root", png.string()}) == 0;
}

std::optional<int> ProgramSandbox::runTool(const std::vector<std::string>& arguments,
                                           double seconds) {
    const pid_t pid = spawnTool(arguments, environment(), root_ / "output.log");
    if (pid <= 0) return std::nullopt;
    int status = 0;
    // A tool that outlasts `seconds` is killed and reaped, and the call returns no status.
    if (!waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, seconds)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return std::nullopt;
    }
    // A tool ended by a signal reports 128 plus the signal number, as shells do, so SIGKILL gives
    // 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool ProgramSandbox::activateAction(const std::string& action, double seconds) {
    return waitUntil(
        [&] {
            // The call is repeated until one succeeds, each try limited to 10 seconds, which
            // covers a program that has not yet taken its bus name.
            return runTool({"gdbus", "call", "--session", "--dest", "com.corbanix.vxoffice",
                            "--object-path", "/com/corbanix/vxoffice", "--method",
                            "org.gtk.Actions.Activate", action, "[]", "{}"},
                           10) == 0;
        },
        seconds);
}

}  // namespace vx::e2e
