#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vx {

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

}  // namespace vx
