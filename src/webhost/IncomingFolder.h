#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "content/OfficeApp.h"
#include "core/Json.h"
#include "platform/Logger.h"

namespace vx {

// The folder that files opened from outside are copied to, for the pages to load them from the
// scheme server under "/incoming/". It holds only the copies of the latest import. The files
// themselves are never moved or deleted.
class IncomingFolder {
public:
    static constexpr const char* kUrlPrefix = "/incoming/";

    struct Import {
        // The app that opens the first file, in list order, that any app opens.
        std::optional<OfficeApp> targetApp;
        // One record per copied file, in file order: {name, url, size, mime}.
        std::vector<Json> records;
    };

    // Failed copies are reported as console lines of `logger`, one each.
    IncomingFolder(std::filesystem::path folder, Logger& logger);

    // Copies go through one buffer of this size, so a file of any size costs no more memory.
    static constexpr std::size_t kCopyPieceBytes = 1024 * 1024;

    // Empties the folder, then copies into it every file that an app opens, as "n_safe name":
    // n is the file's position in `files`, counting from 1 and counting skipped files too. Only
    // regular files (or links to them) are copied; anything else counts as a failed copy.
    Import refill(const std::vector<std::filesystem::path>& files) const;
    // The same, giving up (and returning nothing) once `abandoned` holds: it is asked before each
    // file and each piece of a copy, and a copy given up is removed again.
    std::optional<Import> refill(const std::vector<std::filesystem::path>& files,
                                 const std::function<bool()>& abandoned) const;

    const std::filesystem::path& path() const { return folder_; }

private:
    // The file's record, or nothing when its copy failed; nothing either when it was given up,
    // which `gaveUp` then says.
    std::optional<Json> copyIn(const std::filesystem::path& file, std::size_t position,
                               OfficeApp app, const std::function<bool()>& abandoned,
                               bool& gaveUp) const;

    std::filesystem::path folder_;
    Logger& logger_;
};

}  // namespace vx
