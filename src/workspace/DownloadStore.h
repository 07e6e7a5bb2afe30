#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "content/ContentSources.h"
#include "core/Clock.h"
#include "core/Json.h"

namespace vx {

class DocStore;

// The kept downloads: each a file <id>.<ext> (or <id>) directly in `dir`, with a record of the
// same id in the app files' store "docs". Serves them to the scheme server and hands out fresh
// copies under their arrival names. Main thread; the copies are made synchronously.
class DownloadStore final : public FileLookup {
public:
    static constexpr const char* kStoreName = "docs";
    static constexpr std::size_t kMaxIdLength = 79;

    // `dir` is made (errors ignored); copies handed out go under `tempDir`/dl-out.
    // `random` gives the id's three-digit random part (100 to 999).
    DownloadStore(std::filesystem::path dir, std::filesystem::path tempDir, const Clock& clock,
                  std::function<int()> random = {});

    const std::filesystem::path& dir() const { return dir_; }

    // Copies `file` into the folder and records it in `store`: the record, or none when nothing
    // was kept (a failed copy, or a record the store did not write, whose copy is removed again).
    std::optional<Json> keep(const std::filesystem::path& file, const std::string& source,
                             DocStore& store) const;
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
    std::filesystem::path dir_;
    std::filesystem::path tempDir_;
    const Clock& clock_;
    std::function<int()> random_;
};

}  // namespace vx
