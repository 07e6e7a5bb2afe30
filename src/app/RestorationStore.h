#pragma once

#include <filesystem>
#include <vector>

#include "app/SceneSession.h"
#include "core/Result.h"

namespace vx {

// The scenes to reconnect at the next start: one JSON file in the state folder, replaced
// atomically each time it is written. A missing or damaged file reads as no scenes; a damaged one
// is set aside first, so the next save does not replace it.
class RestorationStore {
public:
    static constexpr const char* kFileName = "scenes.json";

    explicit RestorationStore(std::filesystem::path stateDir);

    // The saved sessions in their saved order; entries that cannot be read are left out.
    std::vector<SceneSession> load() const;
    // Replaces what was saved; makes the state folder when it is missing.
    Result<void> save(const std::vector<SceneSession>& sessions) const;

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

}  // namespace vx
