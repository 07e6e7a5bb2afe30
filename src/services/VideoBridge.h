#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/Json.h"
#include "platform/VideoPlayer.h"
#include "platform/VideoProbe.h"
#include "services/VideoStore.h"
#include "webhost/BridgeCall.h"

namespace vx {

struct PageServices;

// The page ops of the video library: "video" (import through the chooser, trim, delete, play,
// share, save) and "files" "import" (files a page hands over, taken as if opened from outside).
class VideoBridge {
public:
    static constexpr const char* kBusy = "Busy";
    static constexpr const char* kUnknownVideoCall = "Unknown video call";
    static constexpr const char* kUnknownFilesCall = "Unknown files call";
    static constexpr const char* kNothingToImport = "Nothing to import";
    static constexpr const char* kPickerTitle = "Import videos";

    VideoBridge(VideoStore& videos, VideoProbe& probe, VideoPlayer& player)
        : videos_(videos), probe_(probe), player_(player) {}

    // Puts the two ops in the services; this bridge must outlive every window.
    void install(PageServices& services);

    void handleVideo(BridgeCall call);
    void handleFiles(BridgeCall call);

    // Writes the entries of a "files" "import" body into `folder`, each in a folder of its own
    // named by its place (0, 1, ...); gives the files written, in order. Entries whose "b64" is
    // not strict base64 text, or whose write fails, are left out.
    static std::vector<std::filesystem::path> writeImportedFiles(
        const Json& files, const std::filesystem::path& folder);
    // A new random UUID in its standard text form.
    static std::string newUuid();

private:
    void importVideos(BridgeCall call);
    void play(BridgeCall call, const std::string& id);

    VideoStore& videos_;
    VideoProbe& probe_;
    VideoPlayer& player_;
};

}  // namespace vx
