/*
 * Three test doubles for the content sources, each answering from a public field the test fills in
 * beforehand. MapFileLookup and RecordingSourceLocator also record every question, so a test can
 * check afterwards what was asked and in what order. Only MapFileLookup guards its record with a
 * mutex; the locator's record is a plain mutable vector.
 */
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/ContentSources.h"

namespace vx::test {

// Files by id, remembering every id it was asked for.
class MapFileLookup final : public FileLookup {
public:
    std::optional<std::filesystem::path> fileURL(const std::string& id) const override {
        std::lock_guard lock(mutex_);
        // The id is recorded before the lookup, so misses appear in `asked()` too.
        asked_.push_back(id);
        const auto found = files.find(id);
        if (found == files.end()) return std::nullopt;
        return found->second;
    }
    // Returns a copy taken under the lock, so the caller can read it while lookups go on.
    std::vector<std::string> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

    std::map<std::string, std::filesystem::path> files;

private:
    mutable std::mutex mutex_;
    mutable std::vector<std::string> asked_;
};

class FixedDeck final : public DeckSource {
public:
    std::optional<std::string> payload() const override { return deck; }
    std::optional<std::string> deck;
};

// Answers every source blob request with `file` and remembers what it was asked.
class RecordingSourceLocator final : public SourceLocator {
public:
    using Question = std::pair<std::optional<OfficeApp>, std::string>;

    std::optional<std::filesystem::path> sourceURL(std::optional<OfficeApp> app,
                                                   const std::string& key) const override {
        // Recorded even when `file` is empty, so a test sees the question whether or not it was
        // answered.
        asked.emplace_back(app, key);
        return file;
    }

    std::optional<std::filesystem::path> file;
    mutable std::vector<Question> asked;
};

}  // namespace vx::test
