#include "platform/gtk/GstClipExporter.h"

#include <gst/gst.h>

#include <string>
#include <string_view>

#include "platform/gtk/GlibBoundary.h"

namespace vx {

namespace {

// Every element a cut is made of.
constexpr const char* kElements[] = {"uridecodebin", "queue",   "videoconvert", "videoflip",
                                     "capsfilter",   "x264enc", "audioconvert", "audioresample",
                                     "avenc_aac",    "mp4mux",  "filesink",     "fakesink"};
// Constant quality rather than a bit rate: a clip looks like its source whatever its length.
constexpr const char* kQualityPass = "qual";
constexpr guint kQuality = 18;

GstElement* make(const char* factory) {
    return gst_element_factory_make(factory, nullptr);
}

// A queue that never blocks its upstream: encoded data waits here while the muxer waits for
// the other stream.
GstElement* unboundedQueue() {
    GstElement* queue = make("queue");
    g_object_set(queue, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", guint64{0},
                 nullptr);
    return queue;
}

// Adds the chain to the bin, links it in order and starts it with the pipeline; gives its first
// element, or none when a link failed.
GstElement* addChain(GstElement* pipeline, std::initializer_list<GstElement*> chain) {
    for (GstElement* element : chain) gst_bin_add(GST_BIN(pipeline), element);
    GstElement* previous = nullptr;
    for (GstElement* element : chain) {
        if (previous && !gst_element_link(previous, element)) return nullptr;
        previous = element;
    }
    for (GstElement* element : chain) gst_element_sync_state_with_parent(element);
    return *chain.begin();
}

}  // namespace

struct GstClipExporter::Cut {
    GstClipExporter* owner = nullptr;
    GstElement* pipeline = nullptr;
    GstElement* muxer = nullptr;
    guint watch = 0;
    std::int64_t startNs = 0;
    std::int64_t endNs = 0;
    bool seeked = false;
    // Set on the streaming thread that links the decoder's pads; one stream of each kind is cut.
    bool haveVideo = false;
    bool haveAudio = false;
    // A stream of the decoder, where the seek goes upstream to the demuxer: sent to the pipeline
    // it would reach the file sink, whose positions are bytes.
    GstPad* seekPad = nullptr;
    Done done;

    ~Cut() {
        if (watch) g_source_remove(watch);
        if (seekPad) gst_object_unref(seekPad);
        if (pipeline) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
    }

    // Nothing from before the seek may reach the muxer: once it has begun a file, a flush leaves
    // it unable to finish one. So the stream waits at the decoder until the seek's flush has
    // passed, which also throws away what was waiting.
    static void holdUntilSeek(GstPad* pad) {
        const gulong hold = gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM,
            +[](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; }, nullptr,
            nullptr);
        gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_EVENT_FLUSH,
            +[](GstPad* pad, GstPadProbeInfo* info, gpointer data) {
                if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) != GST_EVENT_FLUSH_STOP) {
                    return GST_PAD_PROBE_OK;
                }
                gst_pad_remove_probe(pad, static_cast<gulong>(GPOINTER_TO_SIZE(data)));
                return GST_PAD_PROBE_REMOVE;
            },
            GSIZE_TO_POINTER(hold), nullptr);
    }

    // The branch for one stream of the decoder, on its streaming thread.
    void link(GstPad* pad) {
        g_autoptr(GstCaps) caps = gst_pad_get_current_caps(pad);
        const GstStructure* structure = caps ? gst_caps_get_structure(caps, 0) : nullptr;
        const std::string_view media = structure ? gst_structure_get_name(structure) : "";
        GstElement* first = nullptr;
        const char* muxerPad = nullptr;
        GST_OBJECT_LOCK(pipeline);
        const bool video = media.starts_with("video/") && !haveVideo;
        const bool audio = media.starts_with("audio/") && !haveAudio;
        haveVideo = haveVideo || video;
        haveAudio = haveAudio || audio;
        if ((video || audio) && !seekPad) seekPad = GST_PAD(gst_object_ref(pad));
        GST_OBJECT_UNLOCK(pipeline);
        if (video || audio) holdUntilSeek(pad);
        GstElement* encoded = nullptr;
        if (video) {
            GstElement* flip = make("videoflip");
            // Turns the picture as the stream's orientation tag says.
            gst_util_set_object_arg(G_OBJECT(flip), "video-direction", "auto");
            GstElement* format = make("capsfilter");
            g_autoptr(GstCaps) i420 = gst_caps_from_string("video/x-raw,format=I420");
            g_object_set(format, "caps", i420, nullptr);
            GstElement* encoder = make("x264enc");
            gst_util_set_object_arg(G_OBJECT(encoder), "pass", kQualityPass);
            g_object_set(encoder, "quantizer", kQuality, nullptr);
            encoded = unboundedQueue();
            first = addChain(pipeline, {make("queue"), make("videoconvert"), flip,
                                        make("videoconvert"), format, encoder, encoded});
            muxerPad = "video_%u";
        } else if (audio) {
            encoded = unboundedQueue();
            first = addChain(pipeline, {make("queue"), make("audioconvert"), make("audioresample"),
                                        make("avenc_aac"), encoded});
            muxerPad = "audio_%u";
        } else {
            // Streams not cut are let run out, so that no unlinked pad stops the pipeline.
            GstElement* sink = make("fakesink");
            g_object_set(sink, "sync", FALSE, nullptr);
            first = addChain(pipeline, {sink});
        }
        if (!first) return;
        g_autoptr(GstPad) input = gst_element_get_static_pad(first, "sink");
        gst_pad_link(pad, input);
        if (encoded) {
            g_autoptr(GstPad) output = gst_element_get_static_pad(encoded, "src");
            GstPad* muxerInput = gst_element_request_pad_simple(muxer, muxerPad);
            if (muxerInput) {
                gst_pad_link(output, muxerInput);
                gst_object_unref(muxerInput);
            }
        }
    }
};

GstClipExporter::GstClipExporter() {
    gst_init(nullptr, nullptr);
}

GstClipExporter::~GstClipExporter() = default;

bool GstClipExporter::available() const {
    for (const char* name : kElements) {
        g_autoptr(GstElementFactory) factory = gst_element_factory_find(name);
        if (!factory) return false;
    }
    return true;
}

void GstClipExporter::exportClip(const std::filesystem::path& source, std::int64_t startNs,
                                 std::int64_t endNs, const std::filesystem::path& output,
                                 Done done) {
    auto cut = std::make_unique<Cut>();
    cut->owner = this;
    cut->startNs = startNs;
    cut->endNs = endNs;
    cut->done = std::move(done);
    g_autofree gchar* uri = g_filename_to_uri(source.c_str(), nullptr, nullptr);
    GstElement* decoder = make("uridecodebin");
    cut->muxer = make("mp4mux");
    GstElement* sink = make("filesink");
    if (!uri || !decoder || !cut->muxer || !sink) {
        for (GstElement* element : {decoder, cut->muxer, sink}) {
            if (element) gst_object_unref(gst_object_ref_sink(element));
        }
        cut->done(Result<void>::failure("Could not make the clip"));
        return;
    }
    cut->pipeline = gst_pipeline_new(nullptr);
    gst_object_ref_sink(cut->pipeline);
    g_object_set(decoder, "uri", uri, nullptr);
    g_object_set(sink, "location", output.c_str(), nullptr);
    gst_bin_add_many(GST_BIN(cut->pipeline), decoder, cut->muxer, sink, nullptr);
    gst_element_link(cut->muxer, sink);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer data) {
                         guardGlibCallback("Linking a stream of a clip",
                                           [&] { static_cast<Cut*>(data)->link(pad); });
                     }),
                     cut.get());
    // Told on the main loop through the bus, where a cut that has ended takes no more messages.
    g_signal_connect(decoder, "no-more-pads", G_CALLBACK(+[](GstElement*, gpointer data) {
                         GstElement* pipeline = static_cast<Cut*>(data)->pipeline;
                         gst_element_post_message(
                             pipeline,
                             gst_message_new_application(GST_OBJECT(pipeline),
                                                         gst_structure_new_empty("vx-cut-ready")));
                     }),
                     cut.get());

    g_autoptr(GstBus) bus = gst_element_get_bus(cut->pipeline);
    cut->watch = gst_bus_add_watch(
        bus,
        +[](GstBus*, GstMessage* message, gpointer data) -> gboolean {
            return guardGlibCallback("Watching a clip's cut", G_SOURCE_CONTINUE, [&]() -> gboolean {
                auto* cut = static_cast<Cut*>(data);
                switch (GST_MESSAGE_TYPE(message)) {
                    case GST_MESSAGE_APPLICATION:
                        // Every stream is waiting at the decoder: one accurate flushing seek to
                        // the part, then run to its end.
                        if (!cut->seeked) {
                            cut->seeked = true;
                            GST_OBJECT_LOCK(cut->pipeline);
                            GstPad* pad =
                                cut->seekPad ? GST_PAD(gst_object_ref(cut->seekPad)) : nullptr;
                            GST_OBJECT_UNLOCK(cut->pipeline);
                            bool sent = false;
                            if (pad) {
                                sent = gst_pad_send_event(
                                    pad, gst_event_new_seek(
                                             1.0, GST_FORMAT_TIME,
                                             static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH |
                                                                       GST_SEEK_FLAG_ACCURATE),
                                             GST_SEEK_TYPE_SET, cut->startNs, GST_SEEK_TYPE_SET,
                                             cut->endNs));
                                gst_object_unref(pad);
                            }
                            if (!sent) {
                                cut->watch = 0;
                                cut->owner->finish(
                                    cut, Result<void>::failure("Could not make the clip"));
                                return G_SOURCE_REMOVE;
                            }
                            gst_element_set_state(cut->pipeline, GST_STATE_PLAYING);
                        }
                        return G_SOURCE_CONTINUE;
                    case GST_MESSAGE_EOS:
                        cut->watch = 0;
                        cut->owner->finish(cut, Result<void>::success());
                        return G_SOURCE_REMOVE;
                    case GST_MESSAGE_ERROR: {
                        g_autoptr(GError) error = nullptr;
                        gst_message_parse_error(message, &error, nullptr);
                        cut->watch = 0;
                        cut->owner->finish(cut,
                                           Result<void>::failure(error && error->message
                                                                     ? error->message
                                                                     : "Could not make the clip"));
                        return G_SOURCE_REMOVE;
                    }
                    default:
                        return G_SOURCE_CONTINUE;
                }
            });
        },
        cut.get());
    Cut* key = cut.get();
    running_.emplace(key, std::move(cut));
    // A failure to start is on the bus too, and ends the cut there.
    gst_element_set_state(key->pipeline, GST_STATE_PAUSED);
}

void GstClipExporter::finish(Cut* cut, Result<void> result) {
    auto found = running_.find(cut);
    if (found == running_.end()) return;
    std::unique_ptr<Cut> owned = std::move(found->second);
    running_.erase(found);
    // Stopped first, so the file is closed before anyone looks at it.
    gst_element_set_state(owned->pipeline, GST_STATE_NULL);
    Done done = std::move(owned->done);
    owned.reset();
    done(std::move(result));
}

}  // namespace vx
