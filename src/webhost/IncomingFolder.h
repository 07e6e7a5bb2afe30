#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "content/OfficeApp.h"
#include "core/Json.h"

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

    // Failed copies are reported on `console`, one line each.
    IncomingFolder(std::filesystem::path folder, std::ostream& console);

    // Empties the folder, then copies into it every file that an app opens, as "n_safe name":
    // n is the file's position in `files`, counting from 1 and counting skipped files too.
    Import refill(const std::vector<std::filesystem::path>& files) const;

    const std::filesystem::path& path() const { return folder_; }

private:
    std::optional<Json> copyIn(const std::filesystem::path& file, std::size_t position,
                               OfficeApp app) const;

    std::filesystem::path folder_;
    std::ostream& console_;
};

}  // namespace vx
