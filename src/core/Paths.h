#pragma once

#include <filesystem>

namespace vx {

// Where the program keeps and finds things.
struct Paths {
    std::filesystem::path dataRoot;   // documents store root: $XDG_DATA_HOME/VXOffice
    std::filesystem::path configDir;  // settings: $XDG_CONFIG_HOME/vxoffice
    std::filesystem::path stateDir;   // window state: $XDG_STATE_HOME/vxoffice
    std::filesystem::path www;        // the suite's pages
    std::filesystem::path tempDir;    // this process's private temporary folder
    std::filesystem::path player;     // VX Player's program, beside this one

    // The XDG folders of this user (with their defaults under $HOME), the pages installed beside
    // the running program (../share/vxoffice/www from the executable's folder), VX Player beside
    // it and `tempDir`, the private temporary folder the caller holds. Creates nothing.
    static Paths forThisUser(std::filesystem::path tempDir);

    // Makes the data, settings and state folders for this user only, and narrows them when they
    // are already there. Errors are ignored: a folder that is missing shows up as a failed write.
    void makeUserFolders() const;

    // The pages beside an executable in `binDir`: binDir/../share/vxoffice/www.
    static std::filesystem::path wwwBeside(const std::filesystem::path& binDir);
};

}  // namespace vx
