/*
 * Reads a video file's length in seconds, its picture size as it is shown, and its clockwise turn,
 * through one blocking discoverer run. Any failure along the way (no discoverer, no URI, no info,
 * a failed result) returns the facts as a default VideoFacts. The turn read from the first video
 * stream's tags decides whether width and height are swapped, so the size is the upright one.
 */
#include "platform/gtk/GstVideoProbe.h"

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <string>
#include <string_view>

namespace vx {

namespace {

// A file that takes longer than this to read is taken as unreadable.
constexpr GstClockTime kProbeTimeout = 20 * GST_SECOND;

// The clockwise turn the tags ask for ("rotate-90", "flip-rotate-270", ...), in degrees.
int turnOf(const GstTagList* tags) {
    if (!tags) return 0;
    gchar* orientation = nullptr;
    if (!gst_tag_list_get_string(tags, GST_TAG_IMAGE_ORIENTATION, &orientation)) return 0;
    const std::string_view value(orientation);
    int degrees = 0;
    for (int turn : {90, 180, 270}) {
        // The flip prefix is ignored: "rotate-270" and "flip-rotate-270" both give 270, and a
        // value matching none, such as "rotate-0", leaves 0.
        if (value.ends_with("rotate-" + std::to_string(turn))) degrees = turn;
    }
    // The tag list hands out a copy of the string, freed here once the view over it is no longer
    // read.
    g_free(orientation);
    return degrees;
}

}  // namespace

GstVideoProbe::GstVideoProbe() {
    gst_init(nullptr, nullptr);
}

VideoFacts GstVideoProbe::probe(const std::filesystem::path& file) {
    VideoFacts facts;
    g_autoptr(GError) error = nullptr;
    g_autoptr(GstDiscoverer) discoverer = gst_discoverer_new(kProbeTimeout, &error);
    if (!discoverer) return facts;
    g_autofree gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    if (!uri) return facts;
    g_autoptr(GstDiscovererInfo) info = gst_discoverer_discover_uri(discoverer, uri, &error);
    if (!info) return facts;
    const GstDiscovererResult result = gst_discoverer_info_get_result(info);
    // A result with missing plugins is still read for whatever the discoverer gathered; every
    // other result gives the facts unset.
    if (result != GST_DISCOVERER_OK && result != GST_DISCOVERER_MISSING_PLUGINS) return facts;

    const GstClockTime duration = gst_discoverer_info_get_duration(info);
    if (GST_CLOCK_TIME_IS_VALID(duration)) {
        // Nanoseconds to seconds: 1500000000 ns gives 1.5.
        facts.duration = static_cast<double>(duration) / static_cast<double>(GST_SECOND);
    }
    GList* videos = gst_discoverer_info_get_video_streams(info);
    // Only the first video stream is read.
    if (videos) {
        auto* video = GST_DISCOVERER_VIDEO_INFO(videos->data);
        double width = gst_discoverer_video_info_get_width(video);
        double height = gst_discoverer_video_info_get_height(video);
        // A recording stored on its side carries its turn as a tag of the stream.
        facts.turnDegrees =
            turnOf(gst_discoverer_stream_info_get_tags(GST_DISCOVERER_STREAM_INFO(video)));
        // A 1920 by 1080 stream tagged "rotate-90" gives width 1080 and height 1920; a turn of 180
        // swaps nothing.
        if (facts.turnDegrees % 180 != 0) std::swap(width, height);
        facts.width = width;
        facts.height = height;
        gst_discoverer_stream_info_list_free(videos);
    }
    return facts;
}

}  // namespace vx
