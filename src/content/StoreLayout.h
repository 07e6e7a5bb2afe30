#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/OfficeApp.h"

namespace vx {

// Where the documents store keeps its records: the folder "kv" for everyone, and under each app's
// folder one folder per store that app may use. Only works out paths; `createFolders` is the one
// call that touches the disk.
class StoreLayout {
public:
    static constexpr std::string_view kSharedStore = "kv";
    static constexpr std::string_view kSourceStore = "src";

    explicit StoreLayout(std::filesystem::path root);

    // The stores each app may use; "kv" is in no row because every app (and no app) may use it.
    static const std::map<OfficeApp, std::vector<std::string>>& allowedStores();

    // Creates the root, "kv" and the folder of every app and allowed store for this user only,
    // narrowing those already there. Errors are ignored: a missing folder shows up as a failed
    // write later.
    void createFolders() const;

    // Removes from every folder under the root the hidden temporary files that writes and copies
    // cut short by a killed process left behind, once they are `age` old: the stores' records and
    // sources, and beside them the kept downloads, the videos and their clips.
    void removeLeftovers(std::chrono::seconds age) const;

    // "kv" for any app or none; an allowed store's folder for an app; otherwise nothing.
    std::optional<std::filesystem::path> folder(std::optional<OfficeApp> app,
                                                std::string_view store) const;
    // The record file of `key` in that folder; nothing when there is no folder or the key is
    // refused by the key rule.
    std::optional<std::filesystem::path> recordFile(std::optional<OfficeApp> app,
                                                    std::string_view store,
                                                    std::string_view key) const;

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

}  // namespace vx
