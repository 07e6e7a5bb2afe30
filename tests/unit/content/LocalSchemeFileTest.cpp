/*
 * Tests how the local scheme handler serves library videos, downloads and incoming files. It
 * covers byte-range parsing with its 206 and 416 answers, content types that stop downloaded
 * markup from running as a page, and not-found answers for empty, missing or non-regular files. It
 * also checks that large bodies are streamed in pieces of kFilePieceBytes from background work.
 * Most tests put files in the fake video and download libraries and send requests through
 * SchemeFixture. Some build their own LocalScheme with a HeldWorkQueue or a ThreadPool to control
 * when the background work runs. Assertions read the fake task's status, headers, pieces and
 * requested room, and check whether the file is still open afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "SchemeFixture.h"
#include "core/ThreadPool.h"
#include "fakes/FileKinds.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMiB = 1024 * 1024;
// The tests work out how many pieces to expect from the handler's own piece size, so they hold
// whatever that constant is.
constexpr std::size_t kPiece = LocalScheme::kFilePieceBytes;

// The sizes of the pieces a body of `length` bytes goes in.
std::vector<std::size_t> piecesOf(std::size_t length) {
    // Fills whole pieces first, then adds the remainder if there is one: a body of 2 * kPiece + 5
    // bytes gives {kPiece, kPiece, 5}, an exact multiple has no short last piece, and a length of
    // 0 gives an empty vector.
    std::vector<std::size_t> pieces(length / kPiece, kPiece);
    if (length % kPiece != 0) pieces.push_back(length % kPiece);
    return pieces;
}

// Bytes whose value depends on their offset, so a piece from the wrong place shows.
std::string patternBytes(std::size_t size) {
    std::string bytes(size, '\0');
    // 131 is odd, so any 256 offsets in a row take all 256 byte values; for example offsets 0, 1
    // and 2 give 0, 131 and 6. The i / 251 term shifts the pattern every 251 bytes, so a piece
    // taken from 256 bytes away shows as well.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
    return bytes;
}

class LocalSchemeFileTest : public SchemeFixture {
protected:
    fs::path addVideo(const std::string& id, const std::string& name, std::string_view bytes) {
        // Maps the id to the written path in the fake video library, which is how the video route
        // resolves it, and returns that path.
        return videos->files[id] = writeFile(root / "video" / name, bytes);
    }
    fs::path addDownload(const std::string& id, const std::string& name, std::string_view bytes) {
        // Does the same as addVideo, but for the download library and its folder.
        return downloads->files[id] = writeFile(root / "downloads" / name, bytes);
    }
    std::shared_ptr<FakeSchemeTask> requestVideo(const std::string& id,
                                                 std::optional<std::string> range) {
        HeaderFields headers;
        // A Range header is set only when one is given, so the nullopt case sends no Range header
        // at all.
        if (range) headers["Range"] = *range;
        return request("vxoffice://app/__vx/video/" + id, headers);
    }
};

// The defaults 0 and 99 cover the whole 100-byte file, so cases that serve every byte give only
// their status.
struct RangeCase {
    std::optional<std::string> header;
    int status;
    // First and last byte served; unused for 416.
    int first = 0;
    int last = 99;
};

TEST_F(LocalSchemeFileTest, RangesOfAHundredByteFile) {
    const std::string content = patternBytes(100);
    addVideo("v1", "clip.mp4", content);
    // Traced from the cases: "-10" is a suffix that gives 90-99, "95-500" is clamped to 99, only
    // the first of several ranges is served, and an overflowing number still gives 0-99. Forms
    // without a dash, or with a wrong unit or unit case, get a plain 200. "-0", a start at 100 and
    // a start after the end are unsatisfiable.
    const RangeCase cases[] = {
        {std::nullopt, 200},
        {"bytes=0-", 206},
        {"bytes=-500", 206},
        {"bytes=-10", 206, 90, 99},
        {"bytes=10-19", 206, 10, 19},
        {"bytes=95-500", 206, 95, 99},
        {"bytes=99-99", 206, 99, 99},
        {"bytes=0-1,4-5", 206, 0, 1},
        {"bytes=,3-4", 206, 3, 4},
        {"bytes= 2 - 3 ", 206, 2, 3},
        {"bytes=+2-+3", 206, 2, 3},
        {"bytes=a-b", 206},
        {"bytes=-", 206},
        {"bytes=2 3-4", 206, 96, 99},
        {"bytes=99999999999999999999-", 206},
        {"bytes=0-99999999999999999999", 206},
        {"bytes=5", 200},
        {"bytes=", 200},
        {"bytes=1-2-3", 200},
        {"items=0-1", 200},
        {"Bytes=0-1", 200},
        {"bytes=-0", 416},
        {"bytes=100-", 416},
        {"bytes=5-2", 416},
    };
    for (const RangeCase& c : cases) {
        const std::string label = c.header.value_or("(no header)");
        const auto task = requestVideo("v1", c.header);
        ASSERT_EQ(task->status, c.status) << label;
        EXPECT_TRUE(task->finished) << label;
        // The fake counts calls made after a stop; none is expected even when nothing was stopped.
        EXPECT_EQ(task->callsAfterStop, 0);
        if (c.status == 416) {
            // An unsatisfiable range answers with Content-Range only, giving the total size, and
            // no body piece at all.
            EXPECT_EQ(task->responseHeaders, (HeaderFields{{"Content-Range", "bytes */100"}}))
                << label;
            EXPECT_TRUE(task->pieces.empty()) << label;
            continue;
        }
        // For a plain 200 this is 100 bytes with no Content-Range. For "bytes=10-19" it is 10
        // bytes with Content-Range "bytes 10-19/100".
        const int length = c.last - c.first + 1;
        HeaderFields expected = {{"Content-Type", "video/mp4"},
                                 {"Content-Length", std::to_string(length)},
                                 {"Accept-Ranges", "bytes"},
                                 {"Cache-Control", "no-store"}};
        if (c.status == 206) {
            expected["Content-Range"] =
                "bytes " + std::to_string(c.first) + "-" + std::to_string(c.last) + "/100";
        }
        EXPECT_EQ(task->responseHeaders, expected) << label;
        EXPECT_EQ(task->body(), content.substr(c.first, length)) << label;
    }
}

// Types a web engine could run or render as markup (html, js, mjs, css, svg, xml, xhtml) fall back
// to text/plain only on the download route. The same page.html as a video keeps text/html, and the
// extension's letter case does not matter.
TEST_F(LocalSchemeFileTest, DownloadsThatCouldRunAreServedAsPlainTextButVideosNever) {
    struct Case {
        bool download;
        std::string name;
        std::string type;
    };
    const Case cases[] = {
        {true, "page.html", "text/plain; charset=utf-8"},
        {true, "page.HTM", "text/plain; charset=utf-8"},
        {true, "app.js", "text/plain; charset=utf-8"},
        {true, "module.mjs", "text/plain; charset=utf-8"},
        {true, "style.css", "text/plain; charset=utf-8"},
        {true, "drawing.svg", "text/plain; charset=utf-8"},
        {true, "feed.xml", "text/plain; charset=utf-8"},
        {true, "page.xhtml", "text/plain; charset=utf-8"},
        {true, "report.pdf", "application/pdf"},
        {true, "data.json", "application/json; charset=utf-8"},
        {false, "clip.mov", "video/quicktime"},
        {false, "clip.M4V", "video/mp4"},
        {false, "page.html", "text/html; charset=utf-8"},
    };
    for (const Case& c : cases) {
        // The suffix keeps the download id and the video id apart when two cases share a file
        // name.
        const std::string id = c.name + (c.download ? "-d" : "-v");
        const std::string url =
            c.download ? (addDownload(id, c.name, "body"), "vxoffice://app/__vx/download/" + id)
                       : (addVideo(id, c.name, "body"), "vxoffice://app/__vx/video/" + id);
        const auto task = request(url);
        ASSERT_EQ(task->status, 200) << c.name;
        EXPECT_EQ(task->responseHeaders.at("Content-Type"), c.type) << c.name;
        EXPECT_EQ(task->body(), "body");
    }
}

// An empty file, an id whose path was never written and an unknown id all answer the same way:
// 404, text/plain, one empty piece and a finished task.
TEST_F(LocalSchemeFileTest, EmptyMissingOrUnknownLibraryFilesAreNotFound) {
    addVideo("empty", "empty.mp4", "");
    addDownload("empty", "empty.txt", "");
    // Registers a path in the library without creating any file there.
    videos->files["gone"] = root / "video" / "gone.mp4";
    for (const char* url : {"vxoffice://app/__vx/video/empty", "vxoffice://app/__vx/download/empty",
                            "vxoffice://app/__vx/video/gone", "vxoffice://app/__vx/video/unknown",
                            "vxoffice://app/__vx/download/unknown"}) {
        const auto task = request(url);
        EXPECT_EQ(task->status, 404) << url;
        EXPECT_EQ(task->responseHeaders, (HeaderFields{{"Content-Type", "text/plain"}}));
        EXPECT_EQ(task->pieces, std::vector<std::string>{""});
        EXPECT_TRUE(task->finished);
    }
}

// Each non-regular kind is placed at one path, which serves as both library entries and as the
// store's blob, so the video, download and source routes are all tested against it.
TEST_F(LocalSchemeFileTest, LibraryFilesAndSourceBlobsThatAreNoRegularFileAreNotFound) {
    for (const FileKind kind : kAllFileKinds) {
        if (kind == FileKind::regular) continue;
        const std::string id = "kind-" + std::to_string(static_cast<int>(kind));
        const fs::path file = root / "library" / (id + ".mp4");
        makeFileOfKind(file, kind);
        videos->files[id] = file;
        downloads->files[id] = file;
        // store->file is what the source route reads, whatever the app and key in the query are.
        store->file = file;
        for (const std::string& url :
             {"vxoffice://app/__vx/video/" + id, "vxoffice://app/__vx/download/" + id,
              std::string("vxoffice://app/__vx/src?app=sheets&key=a")}) {
            SCOPED_TRACE(::testing::Message() << url << ": " << kind);
            const auto task = request(url);
            EXPECT_EQ(task->status, 404);
            EXPECT_EQ(task->pieces, std::vector<std::string>{""});
            EXPECT_TRUE(task->finished);
        }
    }
}

// The 9 MiB + 5 body goes through the incoming route. Work is held, so it can be checked that the
// main queue alone sends no response and leaves exactly one background job.
TEST_F(LocalSchemeFileTest, PlainFilesAreReadOffTheMainThreadAndSentInPieces) {
    const std::string content = patternBytes(9 * kMiB + 5);
    const fs::path file = writeFile(incoming / "big.txt", content);
    HeldWorkQueue held;
    const auto server =
        std::make_shared<LocalScheme>(main, held, www, incoming, videos, downloads, deck);
    const auto task = std::make_shared<FakeSchemeTask>("vxoffice://app/incoming/big.txt");

    server->start(task);
    main.drain();
    // status is empty until a response is sent, so this shows that nothing was answered before the
    // held job ran.
    EXPECT_FALSE(task->status) << "answered on the main thread";
    ASSERT_EQ(held.held.size(), 1u);
    held.runAll();

    ASSERT_EQ(task->status, 200);
    EXPECT_EQ(task->responseHeaders,
              (HeaderFields{{"Content-Type", "text/plain; charset=utf-8"},
                            {"Cache-Control", "no-cache"},
                            {"Content-Length", std::to_string(content.size())}}));
    const std::vector<std::size_t> expectedPieces = piecesOf(content.size());
    ASSERT_EQ(task->pieces.size(), expectedPieces.size());
    for (std::size_t i = 0; i < expectedPieces.size(); ++i) {
        EXPECT_EQ(task->pieces[i].size(), expectedPieces[i]) << i;
    }
    // The reader keeps a few pieces ahead of the engine, never more.
    EXPECT_EQ(task->roomAsked(),
              std::vector<std::size_t>(expectedPieces.size(), LocalScheme::kFileBytesAhead));
    EXPECT_TRUE(task->body() == content);
    // Every piece is expected as a shared buffer, one per piece.
    EXPECT_EQ(task->sharedCount(), expectedPieces.size());
    EXPECT_TRUE(task->sharedBody() == content);
    EXPECT_TRUE(task->finished);
    // The file must be closed once the last piece is sent.
    EXPECT_FALSE(isOpenInThisProcess(file));
}

// The id is percent-decoded, keeps its slashes and loses the query. The "x/../y" request never
// reaches the lookup, so the list holds only the first id.
TEST_F(LocalSchemeFileTest, IdsReachTheLookupDecodedAndWhole) {
    request("vxoffice://app/__vx/video/a%20b/c.mp4?x=1");
    request("vxoffice://app/__vx/download/%2Fetc%2Fpasswd");
    request("vxoffice://app/__vx/video/x/../y");
    EXPECT_EQ(videos->asked(), std::vector<std::string>{"a b/c.mp4"});
    EXPECT_EQ(downloads->asked(), std::vector<std::string>{"/etc/passwd"});
}

TEST_F(LocalSchemeFileTest, LargeRangeIsReadAloneAndSentInPieces) {
    const std::string content = patternBytes(20 * kMiB + 13);
    const fs::path file = addVideo("big", "big.mp4", content);
    // The range runs from 1 MiB + 3 to 18 MiB + 4, so it is 17 MiB + 2 bytes long and starts and
    // ends partway through the file.
    const std::size_t first = kMiB + 3;
    const std::size_t last = 18 * kMiB + 4;
    const std::size_t length = last - first + 1;

    // The read counter is per thread; the request is answered on this thread before it returns, so
    // every byte it reads is counted.
    const std::int64_t readBefore = bytesReadByThisThread();
    const auto task =
        requestVideo("big", "bytes=" + std::to_string(first) + "-" + std::to_string(last));
    const std::int64_t readDuring = bytesReadByThisThread() - readBefore;

    ASSERT_EQ(task->status, 206);
    ASSERT_TRUE(task->finished);
    const std::vector<std::size_t> expectedPieces = piecesOf(length);
    ASSERT_EQ(task->pieces.size(), expectedPieces.size());
    for (std::size_t i = 0; i < expectedPieces.size(); ++i) {
        EXPECT_EQ(task->pieces[i].size(), expectedPieces[i]) << i;
    }
    EXPECT_EQ(task->roomAsked(),
              std::vector<std::size_t>(expectedPieces.size(), LocalScheme::kFileBytesAhead));
    EXPECT_TRUE(task->body() == content.substr(first, length));
    // Handed over without a copy, each in memory no later piece reuses.
    EXPECT_EQ(task->sharedCount(), expectedPieces.size());
    EXPECT_TRUE(task->sharedBody() == content.substr(first, length));
    // The range and the reading of the probe itself; never the rest of the file.
    EXPECT_GE(readDuring, static_cast<std::int64_t>(length));
    EXPECT_LT(readDuring, static_cast<std::int64_t>(length + 4096));
    EXPECT_FALSE(isOpenInThisProcess(file));
}

// The stop comes from inside the fake's callbacks: one case stops right after the response, the
// other after the first piece. The file is big enough that more pieces would otherwise follow.
TEST_F(LocalSchemeFileTest, StoppedTaskGetsNothingMoreAndTheFileIsClosed) {
    const fs::path file = addVideo("big", "big.mp4", patternBytes(17 * kMiB));
    struct Case {
        const char* when;
        bool stopAtResponse;
        std::size_t piecesBeforeStop;
    };
    for (const Case& c : {Case{"at the response", true, 0}, Case{"after a piece", false, 1}}) {
        auto task = std::make_shared<FakeSchemeTask>("vxoffice://app/__vx/video/big");
        if (c.stopAtResponse) {
            task->afterRespond = [](FakeSchemeTask& t) { t.stop(); };
        } else {
            task->afterPiece = [](FakeSchemeTask& t) { t.stop(); };
        }
        start(task);
        EXPECT_EQ(task->status, 200) << c.when;
        EXPECT_EQ(task->pieces.size(), c.piecesBeforeStop) << c.when;
        EXPECT_FALSE(task->ended()) << c.when;
        EXPECT_EQ(task->callsAfterStop, 0) << c.when;
        EXPECT_FALSE(isOpenInThisProcess(file)) << c.when;
    }
}

// The server is released while both requests still sit in the held queue. The answered task still
// gets its whole body, so queued work keeps the server alive. The task stopped before its work ran
// never gets even a response.
TEST_F(LocalSchemeFileTest, BackgroundWorkKeepsTheServerAliveAndHonoursAnEarlierStop) {
    addVideo("v1", "clip.mp4", "0123456789");
    HeldWorkQueue held;
    auto server = std::make_shared<LocalScheme>(main, held, www, incoming, videos, downloads, deck);
    const auto answered = std::make_shared<FakeSchemeTask>("vxoffice://app/__vx/video/v1");
    const auto stopped = std::make_shared<FakeSchemeTask>("vxoffice://app/__vx/video/v1");
    server->start(answered);
    server->start(stopped);
    // The task is stopped first and the server told afterwards, the same order the other stop
    // tests use.
    stopped->stop();
    server->stop(stopped);
    server.reset();

    held.runAll();
    EXPECT_EQ(answered->body(), "0123456789");
    EXPECT_TRUE(answered->finished);
    EXPECT_FALSE(stopped->status);
    EXPECT_EQ(stopped->callsAfterStop, 0);
}

// With a real two-thread pool the answer reaches the task only when the main queue is run, so
// runUntil pumps it until the task ends.
TEST_F(LocalSchemeFileTest, ServesFromPoolThreadsThroughTheMainQueue) {
    const std::string content = patternBytes(9 * kMiB);
    addVideo("v1", "clip.mp4", content);
    ThreadPool pool(2);
    const auto server =
        std::make_shared<LocalScheme>(main, pool, www, incoming, videos, downloads, deck);
    const auto task = std::make_shared<FakeSchemeTask>("vxoffice://app/__vx/video/v1",
                                                       HeaderFields{{"range", "bytes=1-"}});
    server->start(task);
    ASSERT_TRUE(main.runUntil([&] { return task->ended(); }));
    EXPECT_EQ(task->status, 206);
    // "bytes=1-" leaves 9 MiB - 1 bytes, split into pieces the same way as any body of that
    // length.
    EXPECT_EQ(task->pieces.size(), piecesOf(content.size() - 1).size());
    EXPECT_TRUE(task->body() == content.substr(1));
}

}  // namespace
}  // namespace vx::test
