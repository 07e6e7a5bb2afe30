/*
 * Imports the given files one at a time on the background queue through VideoStore::importFile.
 * The records that succeed are handed to the completion on the main queue, in input order.
 */
#include "services/VideoLibraryImport.h"

#include <utility>

namespace vx {

void VideoLibraryImport::importVideos(std::vector<std::filesystem::path> files, bool move,
                                      std::shared_ptr<DocStore> store, Completion done) {
    background_.async([this, files = std::move(files), move, store = std::move(store),
                       done = std::move(done)]() mutable {
        std::vector<Json> stored;
        for (const auto& file : files) {
            // With no name given, each record is named after its file's stem.
            if (auto record = videos_.importFile(file, std::nullopt, move, *store)) {
                stored.push_back(std::move(*record));
            }
        }
        main_.post([stored = std::move(stored), done = std::move(done)]() mutable {
            done(std::move(stored));
        });
    });
}

}  // namespace vx
