#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "content/ContentSources.h"
#include "core/Clock.h"
#include "core/Json.h"

namespace vx {

class DocStore;
class MainQueue;
class WorkQueue;

// The kept downloads: each a file <id>.<ext> (or <id>) directly in `dir`, with a record of the
// same id in the app files' store "docs". Serves them to the scheme server and hands out fresh
// copies under their arrival names. Main thread; a kept file is copied off it.
class DownloadStore final : public FileLookup, public std::enable_shared_from_this<DownloadStore> {
public:
    static constexpr const char* kStoreName = "docs";
    static constexpr std::size_t kMaxIdLength = 79;
    // What a download and its kept copy must leave free on their disks, so that neither fills
    // one.
    static constexpr std::uint64_t kFreeSpaceMarginBytes = 256ull * 1024 * 1024;

    // `dir` is made (errors ignored); copies handed out go under `tempDir`/dl-out.
    // `random` gives the id's three-digit random part (100 to 999).
    DownloadStore(std::filesystem::path dir, std::filesystem::path tempDir, const Clock& clock,
                  std::function<int()> random = {});

    const std::filesystem::path& dir() const { return dir_; }

    // Copies `file` into the folder on `work`, then, back on `main`, records it in `store` and
    // hands `done` the record, or none when nothing was kept (a failed copy, one that would leave
    // less than the margin free, or a record the store did not write, whose copy is removed
    // again).
    void keep(const std::filesystem::path& file, const std::string& source,
              std::shared_ptr<DocStore> store, WorkQueue& work, MainQueue& main,
              std::function<void(std::optional<Json>)> done) const;
    // The kept file of `id`, or none for an id of the wrong form or no such file.
    std::optional<std::filesystem::path> fileURL(const std::string& id) const override;
    // Removes the kept file of `id` (if any, errors ignored) and its record.
    void remove(const std::string& id, DocStore& store) const;
    // A fresh copy of the kept file of `id` under the name it arrived with, in a folder of its own;
    // none without a file or when the copy fails.
    std::optional<std::filesystem::path> exportCopy(const std::string& id, DocStore& store) const;

    // 1 to 79 characters, each a letter or number (any script), "-" or "_".
    static bool isValidId(std::string_view id);
    // "dl", the time in base 36, then `random` (100 to 999).
    static std::string makeId(std::int64_t nowMs, int random);

private:
    struct Copy {
        std::string id;
        std::string ext;
        std::filesystem::path path;
    };
    // Off the main thread: the copy of `file` as <id>.<ext>; none when it failed or was refused.
    std::optional<Copy> copyIn(const std::filesystem::path& file, const std::string& id) const;
    // Main thread: the copy's record, written into `store`; none when the store did not take it.
    std::optional<Json> record(const Copy& copy, const std::filesystem::path& file,
                               const std::string& source, DocStore& store) const;

    std::filesystem::path dir_;
    std::filesystem::path tempDir_;
    const Clock& clock_;
    std::function<int()> random_;
};

}  // namespace vx
