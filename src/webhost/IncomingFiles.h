#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "content/OfficeApp.h"
#include "core/Json.h"
#include "platform/FilePicker.h"
#include "platform/Logger.h"

namespace vx {

// Files opened from outside: the folder their copies go to, the turns at it, the records that
// wait for their app's page, and what the open picker offers. WebViewControllerIncoming.cpp
// drives them for a window.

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

    // Copies go in pieces of this size (by the kernel where it can, else through one buffer), so
    // an import can be given up between pieces and a file of any size costs no more memory.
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

// Turns at the incoming folder, shared by every window. The latest import wins: an earlier one
// still copying stops at its next piece and opens nothing, and only one import at a time empties
// and fills the folder, so it ends up holding the latest import's copies alone. Thread-safe.
class IncomingImports {
public:
    using Ticket = std::uint64_t;

    // A new import (main thread); every import begun before it is overtaken.
    Ticket begin() { return ++latest_; }
    bool isLatest(Ticket ticket) const { return latest_.load() == ticket; }

    // Held while an import empties and fills the folder (background thread).
    [[nodiscard]] std::unique_lock<std::mutex> holdFolder() {
        return std::unique_lock<std::mutex>(folder_);
    }

private:
    std::atomic<Ticket> latest_ = 0;
    std::mutex folder_;
};

// --- The records waiting for their app's page ({name, url, size, mime}) ------------------------

// Whether an incoming-file record belongs to `app`: the extension of its "name" (the empty text
// when missing or not text) is one that app opens. A record of no app's extension belongs to none.
bool pendingItem(const Json& record, OfficeApp app);

// The records of `pending` that belong to `app`, in list order; none when there is no app.
std::vector<Json> pendingFiles(const std::vector<Json>& pending, std::optional<OfficeApp> app);

// Removes from `pending` every record that belongs to `app`, keeping the order of the rest.
void removePending(std::vector<Json>& pending, OfficeApp app);

// The app that opens the record's file, from the extension of its "name".
std::optional<OfficeApp> appOfPendingItem(const Json& record);

// What the open picker offers: one choice of every file the suite opens, the videos included.
std::vector<FileFilter> openableFileFilters();

}  // namespace vx
