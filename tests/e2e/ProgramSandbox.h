#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vx::e2e {

// A private installation of the program for one test: a link to the built program with a copy of
// the test pages beside it (where it looks for its pages), its own HOME and XDG folders, and a
// session bus address that leads nowhere, so it never hands its start to another instance.
// Whatever is still running of it is killed when the sandbox goes.
class ProgramSandbox {
public:
    ProgramSandbox();
    ~ProgramSandbox();
    ProgramSandbox(const ProgramSandbox&) = delete;
    ProgramSandbox& operator=(const ProgramSandbox&) = delete;

    // The pages the program serves; tests may change them before `start`.
    std::filesystem::path www() const { return root_ / "share" / "vxoffice" / "www"; }
    // $XDG_DATA_HOME/VXOffice: the documents store.
    std::filesystem::path storeRoot() const { return root_ / "data" / "VXOffice"; }
    std::filesystem::path stateDir() const { return root_ / "state" / "vxoffice"; }
    // $XDG_DATA_HOME and $XDG_CONFIG_HOME: where the desktop's default applications are looked up.
    std::filesystem::path dataHome() const { return root_ / "data"; }
    std::filesystem::path configHome() const { return root_ / "config"; }
    // What the program wrote on its standard output and error.
    std::string output() const;

    // Makes the next start reopen one window on the page `path`, as a quit would have left it.
    bool restoreWindowOn(const std::string& path) const;

    // `arguments` follow the program's name, as the desktop passes the files it opens with it.
    bool start(const std::vector<std::string>& arguments = {});
    // Sends `signal` and waits for the program to end; its wait status, or -1 when it is not
    // running.
    int killWith(int signal);

private:
    std::filesystem::path root_;
    pid_t pid_ = -1;
};

}  // namespace vx::e2e
