#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ClipExporter.h"
#include "platform/VideoPlayer.h"
#include "platform/VideoProbe.h"

namespace vx::test {

// Gives the same facts for every file, and keeps the files it was asked about.
class FakeVideoProbe final : public VideoProbe {
public:
    VideoFacts probe(const std::filesystem::path& file) override;

    VideoFacts facts{2.5, 320, 240};
    std::vector<std::filesystem::path> probed;

private:
    std::mutex mutex_;
};

// Keeps each cut asked for until the test ends it.
class FakeClipExporter final : public ClipExporter {
public:
    struct Cut {
        std::filesystem::path source;
        std::int64_t startNs = 0;
        std::int64_t endNs = 0;
        std::filesystem::path output;
        Done done;
    };

    bool available() const override { return canExport; }
    void exportClip(const std::filesystem::path& source, std::int64_t startNs, std::int64_t endNs,
                    const std::filesystem::path& output, Done done) override;

    // Ends the oldest cut: writes `bytes` to its output (as a real cut would have begun to) and
    // answers with `result`.
    void finishOldest(Result<void> result, const std::string& bytes = "clip");

    bool canExport = true;
    std::vector<Cut> cuts;
};

// Keeps each playback asked for; the test closes them.
class FakeVideoPlayer final : public VideoPlayer {
public:
    struct Playback {
        const Window* parent = nullptr;
        std::filesystem::path file;
        double atSeconds = 0;
        int turnDegrees = 0;
        std::function<void()> closed;
    };
    void play(Window& parent, const std::filesystem::path& file, double atSeconds, int turnDegrees,
              std::function<void()> closed) override {
        playbacks.push_back({&parent, file, atSeconds, turnDegrees, std::move(closed)});
    }
    std::vector<Playback> playbacks;
};

}  // namespace vx::test
