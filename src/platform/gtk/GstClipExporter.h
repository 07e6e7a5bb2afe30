#pragma once

#include <map>
#include <memory>

#include "platform/ClipExporter.h"

namespace vx {

// Cuts clips with a GStreamer pipeline on the main loop: the source decoded, turned upright,
// encoded again as H.264 and AAC into MPEG-4, after one accurate seek to the clip's part.
class GstClipExporter final : public ClipExporter {
public:
    GstClipExporter();
    // Stops the cuts still running; their `done` is never called.
    ~GstClipExporter() override;
    GstClipExporter(const GstClipExporter&) = delete;
    GstClipExporter& operator=(const GstClipExporter&) = delete;

    bool available() const override;
    void exportClip(const std::filesystem::path& source, std::int64_t startNs, std::int64_t endNs,
                    const std::filesystem::path& output, Done done) override;

private:
    struct Cut;
    // Ends a cut: the pipeline stopped, `done` told, the cut let go.
    void finish(Cut* cut, Result<void> result);

    std::map<Cut*, std::unique_ptr<Cut>> running_;
};

}  // namespace vx
