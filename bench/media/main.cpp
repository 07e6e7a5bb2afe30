// The loopback media server against a bare SoupServer handler on the same 256 MiB file, read by
// a libsoup client; then, inside the real page host, a page's fetch of a 256 MiB source blob and
// of a 256 MiB video through the media server against its fetch from the bare handler, and its
// "db" round trips while those fetches run and while a <video> streams, against idle. Prints
// MiB/s, medians and 99th percentiles and their ratios. Run under xvfb-run.
#include <gtk/gtk.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BenchContext.h"
#include "content/LocalScheme.h"
#include "content/SourceFiles.h"
#include "core/Base64.h"
#include "core/Json.h"
#include "platform/gtk/GtkDesktopWindow.h"
#include "platform/gtk/SoupMediaServer.h"
#include "webhost/WebViewController.h"

namespace {

namespace fs = std::filesystem;

// Sizes are in bytes per MiB and whole MiB, so the test file is 256 × 1048576 bytes.
constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kFileMiB = 256;
// Bounds both the wait for a client read and the wait for the page's samples.
constexpr double kGiveUpSeconds = 900;

struct Stats {
    double median = 0;
    double p99 = 0;
};

// Nearest-rank percentiles.
Stats statsOf(std::vector<double> samples) {
    // Nearest rank: index = ceil(p/100 × n) − 1. For n = 200 and p = 99, 198 + 0.999999 truncates
    // to 198, giving index 197, the 198th smallest. An empty list gives zeros, which the printout
    // later guards against with `idle.p99 > 0`.
    if (samples.empty()) return {};
    std::sort(samples.begin(), samples.end());
    auto rank = [&](double percent) {
        auto index = static_cast<std::size_t>(percent / 100.0 * samples.size() + 0.999999) - 1;
        return samples[std::min(index, samples.size() - 1)];
    };
    return {rank(50), rank(99)};
}

// Library files by id: the one large file as "big" and the streamed video as "ball".
class BenchFiles final : public vx::FileLookup {
public:
    // The lookup LocalScheme is given as `context.videos`; any id other than "big" or "ball" finds
    // nothing.
    BenchFiles(fs::path big, fs::path ball) : big_(std::move(big)), ball_(std::move(ball)) {}
    std::optional<fs::path> fileURL(const std::string& id) const override {
        if (id == "big") return big_;
        if (id == "ball") return ball_;
        return std::nullopt;
    }

private:
    fs::path big_;
    fs::path ball_;
};

// The baseline: one mapped file answered whole by SoupServer itself, readable by any page.
class BareServer {
public:
    explicit BareServer(const fs::path& file) {
        g_autoptr(GError) error = nullptr;
        mapped_ = g_mapped_file_new(file.c_str(), FALSE, &error);
        server_ = soup_server_new(nullptr, nullptr);
        soup_server_add_handler(
            server_, nullptr,
            +[](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
                auto* mapped = static_cast<GMappedFile*>(data);
                g_autoptr(GBytes) bytes = g_mapped_file_get_bytes(mapped);
                soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
                soup_message_headers_append(soup_server_message_get_response_headers(message),
                                            "Access-Control-Allow-Origin", "*");
                soup_message_body_append_bytes(soup_server_message_get_response_body(message),
                                               bytes);
            },
            mapped_, nullptr);
        soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
        GSList* uris = soup_server_get_uris(server_);
        if (uris) port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    ~BareServer() {
        // Listening stops before the server is released, and the mapping goes last, since the
        // handler holds it as user data.
        soup_server_disconnect(server_);
        g_object_unref(server_);
        if (mapped_) g_mapped_file_unref(mapped_);
    }
    // The handler answers any path, so "/big" only names what is read.
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/big"; }

private:
    GMappedFile* mapped_ = nullptr;
    SoupServer* server_ = nullptr;
    int port_ = 0;
};

// MiB/s of a libsoup client reading `url` whole on a thread of its own, while the servers run
// on the main loop; none when the read failed.
std::optional<double> clientRead(vx::GtkPlatform& platform, const std::string& url) {
    // The reader makes a GMainContext of its own its thread default, so the synchronous session
    // does its I/O there and not on the main context. Meanwhile the main thread keeps iterating
    // the main loop so both servers can answer. A rate is kept only for exactly 256 MiB read; a
    // short or failed read leaves it empty. The timing includes sending the request.
    std::atomic<bool> done = false;
    std::optional<double> rate;
    std::thread reader([&] {
        g_autoptr(GMainContext) own = g_main_context_new();
        g_main_context_push_thread_default(own);
        {
            g_autoptr(SoupSession) session = soup_session_new();
            g_autoptr(SoupMessage) message = soup_message_new("GET", url.c_str());
            const auto start = std::chrono::steady_clock::now();
            g_autoptr(GInputStream) stream = soup_session_send(session, message, nullptr, nullptr);
            std::size_t total = 0;
            std::vector<char> buffer(kMiB);
            for (gssize got;
                 stream && (got = g_input_stream_read(stream, buffer.data(), buffer.size(), nullptr,
                                                      nullptr)) > 0;) {
                total += static_cast<std::size_t>(got);
            }
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // For example, 268435456 bytes in 0.5 s gives 256 / 0.5 = 512 MiB/s.
            if (total == kFileMiB * kMiB) rate = static_cast<double>(total) / kMiB / seconds;
        }
        g_main_context_pop_thread_default(own);
        done = true;
        // The main loop may have nothing left to wake it up for.
        g_main_context_wakeup(nullptr);
    });
    // If the deadline passes first, join still blocks until the reader finishes.
    platform.iterateUntil([&] { return done.load(); }, kGiveUpSeconds);
    reader.join();
    return rate;
}

// big.bin is 256 copies of one 1 MiB pattern. The blob is a JSON object whose "b64" holds 256 MiB
// of bytes taken from the same pattern.
bool writeFiles(const fs::path& big, const fs::path& blob) {
    std::string piece(kMiB, '\0');
    for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>((i * 131) >> 3);
    std::ofstream out(big, std::ios::binary);
    for (std::size_t i = 0; i < kFileMiB; ++i) out.write(piece.data(), piece.size());
    // The blob's base64 is written in pieces of whole 3-byte groups.
    std::ofstream source(blob, std::ios::binary);
    source << R"({"k":"big","b64":")";
    // 3 × 349525 = 1048575 bytes, one under 1 MiB and a multiple of 3, so each chunk encodes
    // without padding and the chunks join into one valid base64 string.
    const std::string encoded = vx::base64::encode(std::string_view(piece).substr(0, 3 * 349525));
    std::size_t written = 0;
    // 256 chunks fit, so written = 268435200. The final 256 bytes are encoded last, and any
    // padding falls at the very end.
    for (; written + 3 * 349525 <= kFileMiB * kMiB; written += 3 * 349525) source << encoded;
    source << vx::base64::encode(piece.substr(0, kFileMiB * kMiB - written)) << R"("})";
    // Success reflects the stream states after the last write.
    return static_cast<bool>(out) && static_cast<bool>(source);
}

// Runs gst-launch-1.0 from PATH to encode 300 test frames at 640×360 and 30 fps, ten seconds of
// H.264 in MP4. It succeeds only if the spawn works, the exit status is clean and the file exists.
bool makeBall(const fs::path& file) {
    const std::string location = "location=" + file.string();
    std::vector<const char*> arguments = {"gst-launch-1.0",
                                          "-q",
                                          "videotestsrc",
                                          "pattern=ball",
                                          "num-buffers=300",
                                          "!",
                                          "video/x-raw,width=640,height=360,framerate=30/1",
                                          "!",
                                          "x264enc",
                                          "!",
                                          "h264parse",
                                          "!",
                                          "mp4mux",
                                          "!",
                                          "filesink",
                                          location.c_str(),
                                          nullptr};
    gint status = 0;
    return g_spawn_sync(nullptr, const_cast<char**>(arguments.data()), nullptr, G_SPAWN_SEARCH_PATH,
                        nullptr, nullptr, nullptr, nullptr, &status, nullptr) &&
           g_spawn_check_wait_status(status, nullptr) && fs::exists(file);
}

}  // namespace

int main() {
    vx::bench::BenchContext bench("vx-bench-media-", VX_BENCH_WWW);
    auto& platform = bench.platform;
    auto& context = bench.context;
    if (!platform.startWithoutApplication()) {
        std::fprintf(stderr, "no X display: run under xvfb-run -a\n");
        return 1;
    }
    const fs::path big = bench.folder / "big.bin";
    const fs::path ball = bench.folder / "ball.mp4";
    // The blob goes under the data root that SourceFiles is given below.
    const fs::path blobs = bench.paths.dataRoot / "sheets" / "src";
    fs::create_directories(blobs);
    if (!writeFiles(big, blobs / "big.json") || !makeBall(ball)) {
        std::fprintf(stderr, "could not write the files\n");
        return 1;
    }
    // This has to come before the LocalScheme, which is handed `context.videos` when it is built.
    context.videos = std::make_shared<BenchFiles>(big, ball);
    auto scheme = std::make_shared<vx::LocalScheme>(
        platform.mainQueue(), platform.backgroundQueue(), bench.paths.www, context.incomingDir(),
        context.videos, context.downloads, context.deck);
    auto sources = std::make_shared<vx::SourceFiles>(bench.paths.dataRoot);
    scheme->setStore(sources);
    auto server = std::make_shared<vx::SoupMediaServer>(platform.glibMainQueue(), scheme);
    // Set before WebViewController::create below, so the host is made from a context that already
    // holds the media server.
    context.mediaServer = server;
    BareServer bare(big);

    // A libsoup client: the media server against the bare handler, alternating; a read takes a
    // fraction of a second, so five rounds each let the best of each escape a busy moment.
    std::vector<double> served;
    std::vector<double> baseline;
    // The bare handler and the media server alternate within each round, and only the best rate of
    // each counts.
    for (int round = 0; round < 5; ++round) {
        if (auto rate = clientRead(platform, bare.url())) baseline.push_back(*rate);
        // Reads the same large file as the bare handler, by its id "big".
        if (auto rate = clientRead(platform, server->base() + "__vx/video/big")) {
            served.push_back(*rate);
        }
    }
    // An empty list means every read of that kind failed.
    if (served.empty() || baseline.empty()) {
        std::fprintf(stderr, "a client read failed\n");
        return 1;
    }
    const double servedBest = *std::max_element(served.begin(), served.end());
    const double baselineBest = *std::max_element(baseline.begin(), baseline.end());
    std::printf(
        "libsoup client, 256 MiB: media server %.1f MiB/s, bare SoupServer %.1f MiB/s, "
        "ratio %.2f (goal >= 0.8)\n",
        servedBest, baselineBest, servedBest / baselineBest);

    // The page.
    auto host = vx::WebViewController::create(context, std::nullopt);
    host->loadView();
    vx::GtkDesktopWindow window(nullptr, platform.mainQueue());
    window.setDefaultSize({800, 600});
    window.setContent(*host->webView());
    window.present();
    // The page gets its options as escaped JSON in the URL fragment; here that is just the bare
    // handler's URL for its baseline fetch.
    const vx::Json options{{"bare", bare.url()}};
    g_autofree char* escaped = g_uri_escape_string(options.dump().c_str(), nullptr, FALSE);
    host->webView()->load("vxoffice://app/bench/media.html#" + std::string(escaped), 60);
    // Polls every 0.5 s for up to 900 s.
    auto result = vx::bench::pageBenchResult(platform, *host->webView(), kGiveUpSeconds, 0.5);
    if (!result || result->contains("error")) {
        std::fprintf(stderr, "the page did not finish: %s\n",
                     result ? result->dump().c_str() : "no answer");
        return 1;
    }
    const Stats idle = statsOf(result->at("idle").get<std::vector<double>>());
    std::printf("page \"db\" round trips idle: median %.1f ms, p99 %.1f ms\n", idle.median,
                idle.p99);
    // The page's own fetch from the bare handler is the denominator, so the "bare" row prints a
    // ratio of 1. "element" has no rate and prints only its "db" figures.
    const double bareRate = result->at("reads").at("bare").at("rate").get<double>();
    for (const char* name : {"bare", "source", "video", "element"}) {
        const vx::Json& read = result->at("reads").at(name);
        const Stats during = statsOf(read.at("db").get<std::vector<double>>());
        const double rate = read.value("rate", 0.0);
        if (std::string(name) == "element") {
            std::printf("while a <video> streams: ");
        } else {
            std::printf("page fetch of %s: %.1f MiB/s (ratio to bare %.2f, goal >= 0.8); ", name,
                        rate, rate / bareRate);
        }
        // The p99 ratio against idle; 0 is printed when there were no idle samples.
        std::printf("\"db\" median %.1f ms, p99 %.1f ms (%.2f x idle; goal < 50 ms, <= 3 x)\n",
                    during.median, during.p99, idle.p99 > 0 ? during.p99 / idle.p99 : 0.0);
    }
    return 0;
}
