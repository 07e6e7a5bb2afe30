#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vx::e2e {

// Polls `done` until it holds or `seconds` pass; returns done().
bool waitUntil(const std::function<bool()>& done, double seconds);

// Starts a program from its argument vector with `environment`, its standard input empty; its
// standard output goes to `output` when that is a descriptor, else with its standard error to
// `log`. Its pid, or -1 when it could not start.
pid_t spawnTool(const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment, const std::filesystem::path& log,
                int output = -1);
// Whether `program` is an executable in a folder of $PATH.
bool onPath(const std::string& program);

// A private installation of the program for one test: a link to the built program with a copy of
// the test pages beside it (where it looks for its pages), its own HOME, XDG folders and temporary
// root, and a session bus address that leads nowhere, so it never hands its start to another
// instance. Several instances may run in it at once. Whatever is still running of it is killed
// when the sandbox goes.
class ProgramSandbox {
public:
    ProgramSandbox();
    ~ProgramSandbox();
    ProgramSandbox(const ProgramSandbox&) = delete;
    ProgramSandbox& operator=(const ProgramSandbox&) = delete;

    // The pages the program serves; tests may change them before `start`.
    std::filesystem::path www() const { return root_ / "share" / "vxoffice" / "www"; }
    // The folder of the program; what lies beside it (vx-player) is the program's.
    std::filesystem::path programDir() const { return root_ / "bin"; }
    // $XDG_DATA_HOME/VXOffice: the documents store.
    std::filesystem::path storeRoot() const { return root_ / "data" / "VXOffice"; }
    std::filesystem::path stateDir() const { return root_ / "state" / "vxoffice"; }
    // $XDG_DATA_HOME and $XDG_CONFIG_HOME: where the desktop's default applications are looked up.
    std::filesystem::path dataHome() const { return root_ / "data"; }
    std::filesystem::path configHome() const { return root_ / "config"; }
    // $TMPDIR: where each instance makes its private temporary folder.
    std::filesystem::path tempRoot() const { return root_ / "tmp"; }
    // What the program wrote on its standard output and error.
    std::string output() const;
    // The most memory the instance started last has held resident so far (its VmHWM), in bytes;
    // none when it is not running.
    std::optional<std::uint64_t> peakResidentBytes() const;

    // Makes the desktop's default application for each of `schemes` ("mailto", "https") a
    // recorder that appends the address it is given to `handed`, a line each; the program still
    // finds and starts it through its own launcher. False when it could not be set up.
    bool recordHandedAddresses(const std::vector<std::string>& schemes,
                               const std::filesystem::path& handed) const;

    // Makes the next start reopen one window on the page `path`, as a quit would have left it.
    bool restoreWindowOn(const std::string& path) const;
    // The same with one window per page path, in order.
    bool restoreWindowsOn(const std::vector<std::string>& paths) const;

    // Starts another instance; `arguments` follow the program's name, as the desktop passes the
    // files it opens with it.
    bool start(const std::vector<std::string>& arguments = {});
    // The instance started last that has not been ended, or -1.
    pid_t pid() const { return pids_.empty() ? -1 : pids_.back(); }
    // Sends `signal` to the instance started last and waits for it to end; its wait status, or -1
    // when none is running.
    int killWith(int signal);
    // Waits up to `seconds` for the instance started last to end by itself; its wait status, or
    // none when it is still running.
    std::optional<int> waitForEnd(double seconds);
    // Sends `signal` to the instance started last and waits up to `seconds` for it to end: its
    // wait status, or none while it still runs (or when none is running).
    std::optional<int> stopWith(int signal, double seconds);
    // Whether the instance started last has not ended yet.
    bool running();

    // Gives the instances started from now on a session bus of their own, where the desktop's
    // tools reach the program's actions; false when none could be started.
    bool startSessionBus();
    // Runs a desktop tool (xdotool, gdbus, import) from its argument vector, with the sandbox's
    // session bus; its exit status, or none when it could not start or ran past `seconds`.
    std::optional<int> runTool(const std::vector<std::string>& arguments, double seconds = 30);
    // Takes a picture of the whole display into the run's output folder as `name`, with a copy
    // beside the other evidence of the work when that folder exists; false when it failed.
    bool screenshot(const std::string& name);
    // Chooses a menu command by its action, as the desktop's tools do over the session bus;
    // retried until the program has claimed its name there.
    bool activateAction(const std::string& action, double seconds);

private:
    std::vector<std::string> environment() const;

    std::filesystem::path root_;
    std::vector<pid_t> pids_;
    pid_t bus_ = -1;
    std::string busAddress_;
};

}  // namespace vx::e2e
