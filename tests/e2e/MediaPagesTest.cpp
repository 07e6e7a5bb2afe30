// The suite's pages and the video library over the loopback media server: a real controller with
// the real video services, pages that import, play, seek, draw, cut and delete videos, and the
// server's refusals to anyone but those pages.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BridgeFixture.h"
#include "RecordingScheme.h"
#include "ToolRun.h"
#include "VideoFiles.h"
#include "content/LocalScheme.h"
#include "content/SourceFiles.h"
#include "core/Base64.h"
#include "core/Files.h"
#include "platform/gtk/GstClipExporter.h"
#include "platform/gtk/GstVideoProbe.h"
#include "platform/gtk/GtkVideoPlayer.h"
#include "platform/gtk/SoupMediaServer.h"
#include "services/VideoBridge.h"
#include "services/VideoLibraryImport.h"
#include "services/VideoStore.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

// Frames and audio packets make a cut a little longer or shorter than asked.
constexpr double kCutSlackSeconds = 0.15;

// What rawRequest got: a status of 0 means no HTTP/1.1 answer could be read, and head and body are
// then empty.
struct RawAnswer {
    int status = 0;
    std::string head;
    std::string body;
    // Whether the server ended the connection (rather than the read giving up).
    bool closed = false;
};

// One request over a plain socket, as any program on this machine could send it.
RawAnswer rawRequest(int port, const std::string& request) {
    RawAnswer answer;
    // When no socket can be made, the empty answer with status 0 comes back.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return answer;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A 10 second receive timeout keeps recv from blocking forever; a read that ends this way
    // leaves closed false.
    timeval timeout{10, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string received;
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(socket, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
        char buffer[65536];
        ssize_t got = 0;
        // Reads until recv gives 0, when the server closed, or fails, which includes the timeout.
        while ((got = ::recv(socket, buffer, sizeof buffer, 0)) > 0) {
            received.append(buffer, static_cast<std::size_t>(got));
        }
        answer.closed = got == 0;
    }
    ::close(socket);
    const auto headEnd = received.find("\r\n\r\n");
    // Only an answer that opens with an HTTP/1.1 status line and has a complete head is parsed.
    if (received.rfind("HTTP/1.1 ", 0) != 0 || headEnd == std::string::npos) return answer;
    // The three digits after "HTTP/1.1 ": "HTTP/1.1 206 Partial Content" gives 206.
    answer.status = std::stoi(received.substr(9, 3));
    answer.head = received.substr(0, headEnd);
    // The body is taken as it came, with no chunk framing undone.
    answer.body = received.substr(headEnd + 4);
    return answer;
}

// An answer of the server that its client leaves unread after the first bytes, as the engine
// leaves a video it has buffered enough of. Its receive buffer is kept small, so the server soon
// has more queued for it than the connection takes.
class UnreadAnswer {
public:
    // If it cannot connect or send the whole request, the socket is closed and set to -1, which
    // connected() reports.
    UnreadAnswer(int port, const std::string& request) {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Set before connecting, so the small buffer holds from the start and the server's writes
        // soon stall.
        const int small = 4096;
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::send(socket_, request.data(), request.size(), MSG_NOSIGNAL) !=
                static_cast<ssize_t>(request.size())) {
            ::close(std::exchange(socket_, -1));
        }
    }
    ~UnreadAnswer() {
        if (socket_ >= 0) ::close(socket_);
    }
    UnreadAnswer(const UnreadAnswer&) = delete;
    UnreadAnswer& operator=(const UnreadAnswer&) = delete;

    // Takes what has arrived, without waiting; false once the server has ended the answer.
    bool take() {
        char buffer[65536];
        // Drains everything already there without blocking. It returns true when recv would block,
        // meaning the answer is still open, and false when recv gives 0 as the server closes or
        // fails in any other way.
        for (;;) {
            const ssize_t got = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0) {
                received_.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    bool begun() const { return received_.find("\r\n\r\n") != std::string::npos; }
    std::size_t bodySize() const {
        const auto end = received_.find("\r\n\r\n");
        // The bytes after the blank line that ends the head; 0 while the head is incomplete.
        return end == std::string::npos ? 0 : received_.size() - end - 4;
    }
    bool connected() const { return socket_ >= 0; }
    // Reads the rest until the server ends the answer (another thread: the server answers on the
    // test's main loop).
    void readToEnd() {
        // A larger buffer and a 60 second timeout let the rest come quickly; the loop ends on
        // close, failure or timeout.
        const int large = 4 * 1024 * 1024;
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &large, sizeof large);
        timeval timeout{60, 0};
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        std::string buffer(1024 * 1024, '\0');
        ssize_t got = 0;
        while ((got = ::recv(socket_, buffer.data(), buffer.size(), 0)) > 0) {
            received_.append(buffer.data(), static_cast<std::size_t>(got));
        }
    }

private:
    int socket_ = -1;
    std::string received_;
};

class MediaPagesTest : public BridgeFixture {
protected:
    // Builds the real video store, import, bridge and local scheme over the fixture's platform
    // queues and paths. It wraps the scheme in a RecordingScheme, serves that through a
    // SoupMediaServer, and then takes the port and prefix out of the server's base address.
    void prepareContext() override {
        store = std::make_shared<VideoStore>(
            VideoStore::Services{platform.mainQueue(), platform.backgroundQueue(), platform.clock(),
                                 probe, exporter},
            context->paths.dataRoot / "video" / "files", context->paths.tempDir);
        context->videos = store;
        context->videoImport = std::make_shared<VideoLibraryImport>(
            *store, platform.backgroundQueue(), platform.mainQueue());
        bridge = std::make_unique<VideoBridge>(*store, probe, player);
        bridge->install(context->pageServices);
        auto scheme = std::make_shared<LocalScheme>(
            platform.mainQueue(), platform.backgroundQueue(), context->paths.www,
            context->incomingDir(), context->videos, context->downloads, context->deck);
        sources = std::make_shared<SourceFiles>(context->paths.dataRoot);
        scheme->setStore(sources);
        // Logged on its way, so a test tells what reached the server rather than the scheme.
        served = std::make_shared<RecordingScheme>(scheme);
        server = std::make_shared<SoupMediaServer>(platform.glibMainQueue(), served);
        context->mediaServer = server;
        base = server->base();
        ASSERT_FALSE(base.empty());
        // "http://127.0.0.1:<port>/<prefix>/"
        const std::string rest = base.substr(std::string("http://127.0.0.1:").size());
        port = std::stoi(rest);
        prefix = rest.substr(rest.find('/') + 1);
        prefix.pop_back();
    }

    void SetUp() override {
        BridgeFixture::SetUp();
        // A fatal failure in the fixture's set-up, such as an empty base, stops here before any
        // page is opened.
        if (HasFatalFailure()) return;
        // A page of the video app: an import then stays on it.
        open("video/media-test.html", "window.__vxMedia && window.__vxRunSteps");
    }

    fs::path makeVideoFile(const char* name, const VideoSpec& spec) {
        const fs::path file = folder / name;
        // A failure to make the video is reported without stopping the test, and the path is
        // returned anyway.
        EXPECT_TRUE(makeVideo(file, spec)) << name;
        return file;
    }

    // Writes a sheets document's source blob where the store keeps it, its value given as the
    // base64 text to store (which need not decode).
    void writeSourceBlob(const std::string& key, const std::string& base64Text) {
        const fs::path blobs = context->paths.dataRoot / "sheets" / "src";
        fs::create_directories(blobs);
        // The record is put together as raw text, so the base64 value is stored exactly as given,
        // even when it would not decode.
        ASSERT_TRUE(writeFileAtomically(blobs / (key + ".json"),
                                        R"({"k":")" + key + R"(","b64":")" + base64Text + R"("})")
                        .ok());
    }

    // Brings a video in as a page hands files over, and gives its record once it is stored.
    Json importThroughFiles(const fs::path& file) {
        // An unreadable file goes over as an empty base64 text.
        const Json entry{{"name", file.filename().string()},
                         {"b64", base64::encode(readWholeFile(file).value_or(""))}};
        const Json results = runSteps(Json::array(
            {Json{{"call", {{"op", "files"}, {"act", "import"}, {"files", {entry}}}}}}));
        EXPECT_EQ(results, Json::array({Json{{"value", 1}}}));
        std::optional<Json> record;
        // Polls the store folder until a record turns up; if none comes, waitFor fails and the
        // empty object is returned.
        EXPECT_TRUE(waitFor([&] { return (record = storedRecord(std::nullopt)).has_value(); }));
        return record.value_or(Json::object());
    }

    // A record of the library's store other than the one of id `besides`.
    std::optional<Json> storedRecord(const std::optional<std::string>& besides) {
        std::error_code error;
        // With the error code, a missing folder yields no entries and throws nothing; records come
        // in the folder listing's order, which the filesystem decides.
        for (const auto& entry : fs::directory_iterator(storeFolder("video", "docs"), error)) {
            auto record = parseJson(readWholeFile(entry.path()).value_or(""));
            // Files that do not parse to an object with an id are passed over.
            if (!record || !record->is_object() || !record->contains("id")) continue;
            if (besides && (*record)["id"] == *besides) continue;
            return record;
        }
        return std::nullopt;
    }

    Json call(const Json& body) {
        const Json results = runSteps(Json::array({Json{{"call", body}}}));
        // A single step's result is unwrapped; anything that is not a non-empty array is returned
        // as it is.
        return results.is_array() && !results.empty() ? results[0] : results;
    }

    Json pageRun(const std::string& script) {
        // Clears the last result first so pageResult cannot pick up an earlier run's report; the
        // trailing true gives the evaluation a plain value of its own.
        auto started = evaluate(*controller->webView(),
                                "window.__vxTestResult = undefined; " + script + "; true");
        // A failed start and a missing report both come back as an object with an error, which
        // expectPlays checks for.
        if (started.error) return Json{{"error", *started.error}};
        return pageResult(*controller->webView()).value_or(Json{{"error", "no report"}});
    }

    // Plays the library video `id` in the page, set up `way`, seeking to `seekTo`.
    Json playInPage(const std::string& id, const std::string& way, double seekTo) {
        const Json options{{"url", "/__vx/video/" + id}, {"way", way}, {"seekTo", seekTo}};
        return pageRun("__vxMedia.play(" + options.dump() + ")");
    }

    void expectPlays(const Json& record, const std::string& way, double seekTo) {
        const Json played = playInPage(record["id"].get<std::string>(), way, seekTo);
        SCOPED_TRACE(way + ": " + played.dump());
        ASSERT_FALSE(played.contains("error"));
        // Played from the server, read back as the suite's own address.
        EXPECT_EQ(played["src"], "vxoffice://app/__vx/video/" + record["id"].get<std::string>());
        EXPECT_EQ(played["crossOrigin"], "anonymous");
        EXPECT_EQ(played["videoWidth"], record["w"]);
        EXPECT_EQ(played["videoHeight"], record["h"]);
        // At least 0.29 seconds must have played, the seek must land within 0.1 of its target, and
        // something must have been painted.
        EXPECT_GT(played["played"].get<double>(), 0.29);
        EXPECT_NEAR(played["seekedAt"].get<double>(), seekTo, 0.1);
        EXPECT_GT(played["painted"].get<double>(), 0);
    }

    GstVideoProbe probe;
    GstClipExporter exporter;
    GtkVideoPlayer player;
    std::shared_ptr<VideoStore> store;
    std::unique_ptr<VideoBridge> bridge;
    std::shared_ptr<SourceFiles> sources;
    std::shared_ptr<RecordingScheme> served;
    std::shared_ptr<SoupMediaServer> server;
    std::string base;
    std::string prefix;
    int port = 0;
};

TEST_F(MediaPagesTest, AVideoImportedThroughFilesPlaysSeeksAndDrawsHoweverThePageSetsItUp) {
    // The default spec: the checks below expect a 320 by 240 video of about 4 seconds, named after
    // its file without the extension.
    const Json record = importThroughFiles(makeVideoFile("ball.mp4", {}));
    EXPECT_EQ(record["name"], "ball");
    EXPECT_EQ(record["w"], 320);
    EXPECT_EQ(record["h"], 240);
    EXPECT_NEAR(record["duration"].get<double>(), 4, 0.1);
    // Each way the page can set the video up must play, seek to 1.5 and draw the same record.
    for (const char* way : {"markup", "property", "attribute", "source"}) {
        expectPlays(record, way, 1.5);
    }
}

TEST_F(MediaPagesTest, APortraitRecordingPlaysWithItsUprightSize) {
    // A turned recording is stored with width and height swapped: 240 wide and 320 high.
    const Json record = importThroughFiles(makeVideoFile("phone.mp4", {.turned = true}));
    EXPECT_EQ(record["w"], 240);
    EXPECT_EQ(record["h"], 320);
    expectPlays(record, "property", 1);
}

TEST_F(MediaPagesTest, AClipIsCutStoredAndPlaysThenGoesWithItsDelete) {
    const Json source = importThroughFiles(makeVideoFile("long.mp4", {.seconds = 6}));
    const std::string sourceId = source["id"].get<std::string>();
    // Trimming 1.0 to 3.5 seconds of the 6-second source asks for 2.5 seconds, which may be off by
    // up to kCutSlackSeconds.
    const Json made =
        call({{"op", "video"}, {"act", "trim"}, {"id", sourceId}, {"start", 1.0}, {"end", 3.5}});
    ASSERT_TRUE(made.contains("value")) << made.dump();
    const Json clip = made["value"];
    EXPECT_NE(clip["id"], source["id"]);
    EXPECT_NEAR(clip["duration"].get<double>(), 2.5, kCutSlackSeconds);
    EXPECT_EQ(clip["w"], 320);
    EXPECT_EQ(clip["h"], 240);
    EXPECT_NE(clip["name"].get<std::string>().find("long"), std::string::npos) << clip.dump();
    expectPlays(clip, "property", 2);

    const std::string clipId = clip["id"].get<std::string>();
    // The file's path is read before the delete, so its absence can be checked afterwards.
    const fs::path clipFile = store->fileURL(clipId).value_or(fs::path());
    const Json deleted = call({{"op", "video"}, {"act", "delete"}, {"id", clipId}});
    EXPECT_EQ(deleted, (Json{{"value", "ok"}}));
    EXPECT_FALSE(fs::exists(clipFile));
    // The page reads the deleted clip's address and must get 404.
    const Json gone = pageRun("__vxMedia.read({url: '/__vx/video/" + clipId + "'})");
    EXPECT_EQ(gone["status"], 404) << gone.dump();
    // The source stays.
    EXPECT_TRUE(store->fileURL(sourceId));
}

TEST_F(MediaPagesTest, LargeReadsOfThePagesGoToTheServerWhole) {
    const Json record = importThroughFiles(makeVideoFile("ball.mp4", {.seconds = 2}));
    const std::string id = record["id"].get<std::string>();
    const std::int64_t size = record["size"].get<std::int64_t>();
    // A source blob of a document, written where the store keeps it.
    const std::string bytes(300000, 'x');
    // 300000 bytes of x, stored as base64, make a large read of a source.
    writeSourceBlob("big", base64::encode(bytes));
    struct ReadCase {
        const char* how;
        std::string url;
        // What the page reads as the answer's address: always the suite's own.
        std::string readAs;
        // The part of the request the server saw, or empty when it stays on the scheme.
        std::string servedPart;
        std::int64_t size;
    };
    const std::vector<ReadCase> cases{
        {"fetch", "/__vx/video/" + id, "vxoffice://app/__vx/video/" + id, "__vx/video/" + id, size},
        {"xhr", "/__vx/video/" + id, "vxoffice://app/__vx/video/" + id, "__vx/video/" + id, size},
        {"fetch", "vxoffice://app/__vx/src?app=sheets&key=big",
         "vxoffice://app/__vx/src?app=sheets&key=big", "key=big",
         static_cast<std::int64_t>(bytes.size())},
        // Anything else stays on the scheme.
        {"fetch", "/test/sample.txt", "vxoffice://app/test/sample.txt", "",
         static_cast<std::int64_t>(fs::file_size(context->paths.www / "test" / "sample.txt"))},
    };
    for (const ReadCase& c : cases) {
        const Json read =
            pageRun("__vxMedia.read(" + Json{{"url", c.url}, {"how", c.how}}.dump() + ")");
        SCOPED_TRACE(std::string(c.how) + " " + c.url + ": " + read.dump());
        EXPECT_EQ(read["status"], 200);
        EXPECT_EQ(read["url"], c.readAs);
        EXPECT_EQ(read["size"], c.size);
        if (c.servedPart.empty()) {
            // Nothing about sample.txt may have reached the server.
            EXPECT_FALSE(served->find("sample.txt"));
        } else {
            EXPECT_TRUE(served->find(c.servedPart));
        }
    }
}

TEST_F(MediaPagesTest, TheServerRefusesAnyoneButTheSuitesPagesThroughItsPrefix) {
    const Json record = importThroughFiles(makeVideoFile("ball.mp4", {.seconds = 1}));
    const std::string id = record["id"].get<std::string>();
    const std::string host = "127.0.0.1:" + std::to_string(port);
    // Each request goes out from another thread while waitFor turns the main loop on which the
    // server answers; get then takes the finished answer.
    const auto request = [&](const std::string& method, const std::string& path,
                             const std::string& hostField, const std::string& extra) {
        // Sent from another thread: the server answers on this one's main loop.
        auto answer = std::async(std::launch::async, rawRequest, port,
                                 method + " " + path + " HTTP/1.1\r\nHost: " + hostField +
                                     "\r\nConnection: close\r\n" + extra + "\r\n");
        waitFor(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return answer.get();
    };
    const std::string video = "/" + prefix + "/__vx/video/" + id;
    struct RefusalCase {
        const char* name;
        std::string method;
        std::string path;
        std::string host;
        std::string extra;
        int status;
    };
    // Paths outside the prefix, pages, and ids that are bad or not stored get 404. A wrong Host or
    // a foreign Origin, including a foreign preflight, gets 403. A POST, or an OPTIONS that is no
    // preflight, gets 405.
    const std::vector<RefusalCase> cases{
        {"no prefix", "GET", "/__vx/video/" + id, host, "", 404},
        {"another prefix", "GET", "/00000000000000000000000000000000/__vx/video/" + id, host, "",
         404},
        {"a page", "GET", "/" + prefix + "/index.html", host, "", 404},
        {"localhost", "GET", video, "localhost:" + std::to_string(port), "", 403},
        {"another site's name", "GET", video, "example.com", "", 403},
        {"another site's page", "GET", video, host, "Origin: https://example.com\r\n", 403},
        {"POST", "POST", video, host, "Content-Length: 0\r\n", 405},
        {"OPTIONS that is no preflight", "OPTIONS", video, host, "Origin: vxoffice://app\r\n",
         405},
        {"a preflight of another site", "OPTIONS", video, host,
         "Origin: https://example.com\r\nAccess-Control-Request-Method: GET\r\n", 403},
        // Decoded by the scheme as any path is, and refused as it refuses a climb.
        {"an id with a climb", "GET", "/" + prefix + "/__vx/video/..%2Fx", host, "", 404},
        {"an id with a slash", "GET", "/" + prefix + "/__vx/video/a%2Fb", host, "", 404},
        {"an id too long", "GET", "/" + prefix + "/__vx/video/" + std::string(80, 'a'), host, "",
         404},
        {"an id not stored", "GET", "/" + prefix + "/__vx/video/v0", host, "", 404},
    };
    for (const RefusalCase& c : cases) {
        const RawAnswer answer = request(c.method, c.path, c.host, c.extra);
        EXPECT_EQ(answer.status, c.status) << c.name << "\n" << answer.head;
        // Only the suite's pages may read it, and they may read even a refusal.
        EXPECT_NE(answer.head.find("Access-Control-Allow-Origin: vxoffice://app\r\n"),
                  std::string::npos)
            << c.name << "\n"
            << answer.head;
    }

    // Admitted: a part of the file, readable by the suite's pages alone.
    const std::string fileBytes = readWholeFile(store->fileURL(id).value()).value();
    // bytes=10-19 is inclusive, so the 206 answer carries exactly 10 bytes, starting at offset 10.
    const RawAnswer ranged =
        request("GET", video, host, "Origin: vxoffice://app\r\nRange: bytes=10-19\r\n");
    EXPECT_EQ(ranged.status, 206) << ranged.head;
    EXPECT_TRUE(ranged.body == fileBytes.substr(10, 10));
    EXPECT_NE(ranged.head.find("Access-Control-Allow-Origin: vxoffice://app\r\n"),
              std::string::npos)
        << ranged.head;
    // Without Origin or Range, the whole file comes back with 200.
    const RawAnswer plain = request("GET", video, host, "");
    EXPECT_EQ(plain.status, 200);
    EXPECT_TRUE(plain.body == fileBytes) << plain.body.size() << " bytes";
    EXPECT_NE(plain.head.find("Access-Control-Allow-Origin: vxoffice://app\r\n"),
              std::string::npos);
    // A document source that stops decoding after its good part: the answer, already under way
    // with its length, ends early with the connection instead of leaving the reader waiting.
    const std::string goodPart = base64::encode(std::string(6 * 1024 * 1024, 'x'));
    // 6 MiB of x encodes to 8388608 characters; "=QUJD" after them makes a text that stops
    // decoding partway.
    writeSourceBlob("broken", goodPart + "=QUJD");
    auto pending =
        std::async(std::launch::async, rawRequest, port,
                   "GET /" + prefix + "/__vx/src?app=sheets&key=broken HTTP/1.1\r\nHost: " + host +
                       "\r\n\r\n");
    waitFor([&] { return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    const RawAnswer broken = pending.get();
    EXPECT_EQ(broken.status, 200) << broken.head;
    EXPECT_TRUE(broken.closed);
    // "QUJD" after the "=" counts in the length promised, and never comes.
    const std::string promised = "Content-Length: " + std::to_string(goodPart.size() / 4 * 3 + 3);
    // For this good part the promise is 8388608 / 4 * 3 + 3 = 6291459 bytes, and fewer than that
    // must arrive before the close.
    EXPECT_NE(broken.head.find(promised), std::string::npos) << broken.head;
    EXPECT_LT(broken.body.size(), goodPart.size() / 4 * 3 + 3);

    // HEAD gives the whole file's length and no body.
    const RawAnswer head = request("HEAD", video, host, "");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());
    EXPECT_NE(head.head.find("Content-Length: " + std::to_string(fileBytes.size())),
              std::string::npos)
        << head.head;
}

TEST_F(MediaPagesTest, ReadsThatNeedAPreflightGetWhatTheSchemeRouteGives) {
    const Json record = importThroughFiles(makeVideoFile("ball.mp4", {.seconds = 1}));
    const std::string video = "/__vx/video/" + record["id"].get<std::string>();
    const std::int64_t size = record["size"].get<std::int64_t>();
    const fs::path downloads = context->paths.dataRoot / "files" / "downloads";
    const std::string sourceBytes(5000, 's');
    writeSourceBlob("k", base64::encode(sourceBytes));
    struct PreflightCase {
        const char* name;
        std::string url;
        std::string how;
        std::string method;
        Json headers;
        // As the scheme route answers the same request.
        int status;
        std::int64_t bodySize;
    };
    // bytes=-100 asks for the last 100 bytes, and a suffix longer than the file gives the whole
    // file. Of a range list only the first range, 0-9, is served. bytes=-0, and a list that starts
    // past the end, get 416 with no body.
    const std::vector<PreflightCase> cases{
        {"a suffix range", video, "fetch", "GET", {{"Range", "bytes=-100"}}, 206, 100},
        {"a suffix range longer than the file", video, "fetch", "GET",
         {{"Range", "bytes=-999999999"}}, 206, size},
        {"a range list, of which the first is served", video, "fetch", "GET",
         {{"Range", "bytes=0-9,20-29"}}, 206, 10},
        {"a suffix range by XMLHttpRequest", video, "xhr", "GET", {{"Range", "bytes=-100"}}, 206,
         100},
        {"If-None-Match", video, "fetch", "GET", {{"If-None-Match", "\"v1\""}}, 200, size},
        {"a header of the page's own", video, "fetch", "GET", {{"X-Note", "1"}}, 200, size},
        {"a suffix range with a header of its own", video, "xhr", "GET",
         {{"Range", "bytes=-10"}, {"X-Note", "1"}}, 206, 10},
        {"a range past the end", video, "fetch", "GET", {{"Range", "bytes=-0"}}, 416, 0},
        {"a list past the end", video, "fetch", "GET",
         {{"Range", "bytes=999999999-,0-1"}}, 416, 0},
        {"HEAD with a suffix range", video, "fetch", "HEAD", {{"Range", "bytes=-100"}}, 206, 0},
        {"a source read with a suffix range, which its route leaves aside",
         "/__vx/src?app=sheets&key=k", "fetch", "GET", {{"Range", "bytes=-100"}}, 200,
         static_cast<std::int64_t>(sourceBytes.size())},
        {"a missing download with a suffix range", "/__vx/download/nothing", "fetch", "GET",
         {{"Range", "bytes=-100"}}, 404, 0},
    };
    // Each read needs a preflight for its method or headers, and the page must get the same status
    // and size that the scheme route gives.
    for (const PreflightCase& c : cases) {
        const Json read = pageRun("__vxMedia.read(" +
                                  Json{{"url", c.url},
                                       {"how", c.how},
                                       {"method", c.method},
                                       {"headers", c.headers}}
                                      .dump() +
                                  ")");
        SCOPED_TRACE(std::string(c.name) + ": " + read.dump());
        EXPECT_EQ(read["status"], c.status);
        EXPECT_EQ(read["size"], c.bodySize);
    }
}

TEST_F(MediaPagesTest, RefusalsReachThePageAsTheStatusesTheSchemeGives) {
    const Json record = importThroughFiles(makeVideoFile("ball.mp4", {.seconds = 1}));
    struct RefusalCase {
        const char* name;
        std::string url;
        std::string how;
    };
    // Every bad, missing or unknown id, download or source must reach the page as 404 with an
    // empty body, whether it is read by fetch or by XMLHttpRequest.
    const std::vector<RefusalCase> cases{
        {"an id with a space", "/__vx/video/a%20b", "fetch"},
        {"an id with a space, by XMLHttpRequest", "/__vx/video/a%20b", "xhr"},
        {"an id not stored", "/__vx/video/v0", "fetch"},
        {"an id with a climb", "/__vx/video/..%2Fx", "fetch"},
        {"an id with a slash", "/__vx/video/a%2Fb", "fetch"},
        {"an id too long", "/__vx/video/" + std::string(80, 'a'), "fetch"},
        {"a download not kept", "/__vx/download/d0", "xhr"},
        {"a source not stored", "/__vx/src?app=sheets&key=none", "fetch"},
        {"a source of no app", "/__vx/src?app=nothing&key=k", "fetch"},
    };
    for (const RefusalCase& c : cases) {
        const Json read =
            pageRun("__vxMedia.read(" + Json{{"url", c.url}, {"how", c.how}}.dump() + ")");
        SCOPED_TRACE(std::string(c.name) + ": " + read.dump());
        EXPECT_EQ(read["status"], 404);
        EXPECT_EQ(read["size"], 0);
    }
}

TEST_F(MediaPagesTest, PageFilesRecordsAndOtherVideosComeWhileVideosAreLeftUnread) {
    const Json record = importThroughFiles(makeVideoFile("ball.mp4", {.seconds = 1}));
    // A long video: far more than an answer queues ahead of its reader.
    const fs::path big = context->paths.dataRoot / "video" / "files" / "vlong0001.mp4";
    // 48 MiB, far beyond what the small receive buffers take in.
    const std::uintmax_t bigSize = 48u * 1024 * 1024;
    { std::ofstream(big, std::ios::binary); }
    // Grown from empty to bigSize, so the file holds only zero bytes; its name makes its id
    // vlong0001.
    fs::resize_file(big, bigSize);
    // Twice as many as there are workers serving files: each would hold one for as long as it
    // stays unread.
    constexpr int kUnread = 8;
    std::vector<std::unique_ptr<UnreadAnswer>> unread;
    // Eight requests for the big video, each then left unread.
    for (int i = 0; i < kUnread; ++i) {
        unread.push_back(std::make_unique<UnreadAnswer>(
            port, "GET /" + prefix + "/__vx/video/vlong0001 HTTP/1.1\r\nHost: 127.0.0.1:" +
                      std::to_string(port) + "\r\nConnection: close\r\n\r\n"));
        ASSERT_TRUE(unread.back()->connected());
    }
    // Waits until every answer has begun. take comes first in each term, so every socket is
    // drained on every round, and a single closed answer keeps the wait going.
    ASSERT_TRUE(waitFor([&] {
        bool all = true;
        for (auto& answer : unread) all = answer->take() && answer->begun() && all;
        return all;
    }));

    // The page meanwhile: a page file over the scheme, a record, another video through the
    // server.
    const Json page = pageRun("__vxMedia.read({url: '/test/sample.txt'})");
    EXPECT_EQ(page["status"], 200) << page.dump();
    // A put and then a get through the db bridge must both succeed while the unread answers are
    // still pending.
    const Json stored = runSteps(Json::array(
        {Json{{"call",
               {{"op", "db"}, {"act", "put"}, {"app", "doc"}, {"store", "docs"}, {"key", "n"},
                {"json", R"({"n":1})"}}}},
         Json{{"call", {{"op", "db"}, {"act", "get"}, {"app", "doc"}, {"store", "docs"},
                        {"key", "n"}}}}}));
    EXPECT_EQ(stored, Json::array({Json{{"value", "ok"}}, Json{{"value", R"({"n":1})"}}}));
    // A suffix range of 100 on the small video must give 206 with 100 bytes.
    const Json other = pageRun(
        "__vxMedia.read({url: '/__vx/video/" + record["id"].get<std::string>() +
        "', headers: {Range: 'bytes=-100'}})");
    EXPECT_EQ(other["status"], 206) << other.dump();
    EXPECT_EQ(other["size"], 100);
    expectPlays(record, "property", 0.5);

    // Read at last, each answer comes whole.
    std::vector<std::future<void>> reading;
    // Each reader gets its own thread, while waitFor below turns the main loop that the server
    // answers on.
    for (auto& answer : unread) {
        reading.push_back(std::async(std::launch::async, [&answer] { answer->readToEnd(); }));
    }
    for (auto& done : reading) {
        EXPECT_TRUE(waitFor(
            [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    }
    // Every answer must arrive whole: all 48 MiB.
    for (auto& answer : unread) EXPECT_EQ(answer->bodySize(), bigSize);
}

TEST_F(MediaPagesTest, WhatThePageReadsBackOfAVideoIsTheSuitesAddress) {
    const Json record = importThroughFiles(makeVideoFile("ball.mp4", {.seconds = 1}));
    const std::string id = record["id"].get<std::string>();
    const std::string suite = "vxoffice://app/__vx/video/" + id;
    // For each way, none of the texts the page reads back may show the server's address or prefix,
    // and every text but resources must show the suite's address.
    for (const char* way : {"markup", "property", "attribute", "source"}) {
        const Json read = pageRun("__vxMedia.readBack(" +
                                  Json{{"url", "/__vx/video/" + id}, {"way", way}}.dump() + ")");
        SCOPED_TRACE(std::string(way) + ": " + read.dump());
        ASSERT_TRUE(read.contains("texts"));
        EXPECT_GE(read["readyState"].get<int>(), 1);
        for (const auto& [what, text] : read["texts"].items()) {
            ASSERT_TRUE(text.is_string()) << what;
            const std::string value = text.get<std::string>();
            EXPECT_EQ(value.find("127.0.0.1"), std::string::npos) << what << ": " << value;
            EXPECT_EQ(value.find(prefix), std::string::npos) << what << ": " << value;
            if (what != "resources") {
                EXPECT_NE(value.find(suite), std::string::npos) << what << ": " << value;
            }
        }
    }
    // Played from the server all the same.
    EXPECT_TRUE(served->find("__vx/video/" + id));
}

TEST_F(MediaPagesTest, PlayShowsThePlayerWithAPortraitRecordingUpright) {
    const Json record =
        importThroughFiles(makeVideoFile("phone.mp4", {.seconds = 4, .turned = true}));
    // Playing the turned recording from 1 second must put the controller into presenting.
    const Json played = call({{"op", "video"}, {"act", "play"}, {"id", record["id"]}, {"at", 1.0}});
    EXPECT_EQ(played, (Json{{"value", "ok"}}));
    EXPECT_TRUE(controller->isPresenting());
    // While it is up, an import through the chooser is refused as busy.
    const Json busy = call({{"op", "video"}, {"act", "import"}});
    EXPECT_EQ(busy, (Json{{"error", "Busy"}}));
    // Three seconds for the player to show before the whole screen is captured into the output
    // folder.
    pause(3);
    fs::create_directories(outputDir());
    const fs::path shot = outputDir() / "media-pages-player-portrait.png";
    EXPECT_TRUE(runTool({"import", "-window", "root", shot.string()}).has_value());
    // A climbing id is answered as a missing video.
    const Json missing = call({{"op", "video"}, {"act", "play"}, {"id", "../x"}});
    EXPECT_EQ(missing, (Json{{"error", "The video is missing"}}));
}

}  // namespace
}  // namespace vx::e2e
