#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "content/ContentSources.h"
#include "core/Clock.h"
#include "core/Json.h"
#include "core/MainQueue.h"
#include "core/WorkQueue.h"
#include "platform/ClipExporter.h"
#include "platform/VideoProbe.h"

namespace vx {

class DocStore;

// The video library's files: one file per video in `dir`, named by the video's id and its
// extension, each with a record in the video app's "docs" store. Brings videos in, finds, deletes
// and cuts them, and makes named copies to share or save. Holds no state that changes: any thread
// may call it, except where a call says otherwise. One for the process, made by main.
class VideoStore final : public FileLookup {
public:
    // What a trim gives: the clip's record, or the sentence that says why there is none.
    using TrimDone =
        std::function<void(std::optional<Json> record, std::optional<std::string> error)>;

    static constexpr const char* kMissing = "The video is missing";
    static constexpr const char* kStartBeforeEnd = "Choose a start before the end";
    static constexpr const char* kCouldNotClip = "Could not make the clip";

    struct Services {
        MainQueue& main;
        WorkQueue& background;
        const Clock& clock;
        VideoProbe& probe;
        ClipExporter& exporter;
    };

    // `dir` is made (with the folders above it; errors ignored); `tempDir` is the process's private
    // temporary folder, where copies to share or save go.
    VideoStore(Services services, std::filesystem::path dir, std::filesystem::path tempDir);

    const std::filesystem::path& dir() const { return dir_; }

    // 1 to 79 user-perceived characters, each a Unicode letter or number (with its marks), "-"
    // or "_".
    static bool isValidId(std::string_view id);
    // "v", the milliseconds since 1970 in lower-case base 36, and a random number 1000-9999.
    std::string newId() const;

    // The video's file, when its id is valid and the file exists.
    std::optional<std::filesystem::path> fileURL(const std::string& id) const override;

    // Brings a video file into the library under a new id: moved (renamed, else copied and the
    // source left) or copied; the file of another id is never replaced. Gives the new record, or
    // none for an extension that is not a video's or a copy that failed. Blocks: not on the main
    // thread, nor on the store's queue.
    std::optional<Json> importFile(const std::filesystem::path& source,
                                   std::optional<std::string> name, bool move, DocStore& store);
    // Measures a library file, writes its record and gives it. Blocks as importFile does.
    Json record(const std::string& id, const std::filesystem::path& file, const std::string& name,
                DocStore& store);
    // Removes the video's file (when its id is valid) and, in every case, its record.
    void remove(const std::string& id, DocStore& store);
    // Cuts the part from `start` to `end` seconds into a new video. Main thread; returns at once;
    // `done` runs once on the main thread. The store is held until then.
    void trim(const std::string& id, double start, double end, std::shared_ptr<DocStore> store,
              TrimDone done);
    // A copy of the video named after its record ("Video" without one) in "video-out" of the
    // temporary folder, which holds only the newest copy; none when the video is missing or the
    // copy failed.
    std::optional<std::filesystem::path> exportCopy(const std::string& id, DocStore& store);

    // The label of a time in clip names: whole minutes "." two-digit seconds ("1.15" for 75.9 s).
    // Negative times count as 0; times too large for whole seconds give the largest label.
    static std::string clipTime(double seconds);
    // A display name made fit for a file name with `extension`: "\/:*?"<>|", line breaks and NUL
    // become "_", spaces are trimmed at both ends, "Video" when nothing is left, and a name too
    // long for a file is shortened by whole characters.
    static std::string copyFileName(std::string_view name, std::string_view extension);
    // The part of a video a clip takes, in nanoseconds: [start, end] within [0, duration]. None
    // when nothing of the video is left or a time is not a number.
    static std::optional<std::pair<std::int64_t, std::int64_t>> clipRange(
        double start, double end, std::optional<double> duration);

private:
    // Puts the hidden file `staged` (in `dir`) in place under a new id with `extension`; the
    // file of another id is never replaced. The id, or none (`staged` is then removed).
    std::optional<std::string> placeStaged(const std::filesystem::path& staged,
                                           std::string_view extension) const;
    // The "name" text of the video's record, "Video" without one.
    static std::string displayName(const std::string& id, DocStore& store);

    Services services_;
    std::filesystem::path dir_;
    std::filesystem::path tempDir_;
};

}  // namespace vx
