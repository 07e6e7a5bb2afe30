#include <gtest/gtest.h>

#include "SchemeFixture.h"
#include "core/Files.h"

namespace vx::e2e {
namespace {

class SchemeFetchTest : public SchemeFixture {};

TEST_F(SchemeFetchTest, PageFetchesFileOfWwwWithItsHeaders) {
    open("test/fetch.html?path=/test/sample.txt");
    auto result = pageResult(*shown.view);
    ASSERT_TRUE(result) << "the page never reported";
    ASSERT_FALSE(result->contains("error")) << result->dump();

    // An unreadable file gives an empty expectation, so the failure shows in the length and text
    // checks.
    auto expected = readWholeFile(wwwRoot() / "test/sample.txt").value_or("");
    EXPECT_EQ((*result)["status"], 200);
    EXPECT_EQ((*result)["headers"]["Content-Type"], "text/plain; charset=utf-8");
    EXPECT_EQ((*result)["headers"]["Cache-Control"], "no-cache");
    EXPECT_EQ((*result)["headers"]["Content-Length"], std::to_string(expected.size()));
    EXPECT_EQ((*result)["text"], expected);
    // The scheme's pages share one origin of their own.
    EXPECT_EQ((*result)["origin"], "vxoffice://app");
}

TEST_F(SchemeFetchTest, MissingFileAnswers404) {
    open("test/fetch.html?path=/test/no-such-file.txt");
    auto result = pageResult(*shown.view);
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)["status"], 404);
    EXPECT_EQ((*result)["headers"]["Content-Type"], "text/plain");
    EXPECT_EQ((*result)["text"], "");
}

struct RangeCase {
    std::size_t fileSize;
    const char* range;
    int status;
    const char* contentRange;
    std::optional<std::size_t> first;  // the first byte served; none without a body
    std::size_t length;
};

// Lets gtest print a case by its range and file size, for example "bytes%3D-500 of 1000 bytes".
void PrintTo(const RangeCase& range, std::ostream* out) {
    *out << range.range << " of " << range.fileSize << " bytes";
}

class SchemeRangeTest : public SchemeFixture, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(SchemeRangeTest, PageFetchesByteRangeOfLibraryFile) {
    const RangeCase& range = GetParam();
    addVideo("clip", range.fileSize);
    open(std::string("test/range.html?path=/__vx/video/clip&range=") + range.range);
    auto result = pageResult(*shown.view);
    ASSERT_TRUE(result) << "the page never reported";
    ASSERT_FALSE(result->contains("error")) << result->dump();

    EXPECT_EQ((*result)["status"], range.status);
    EXPECT_EQ((*result)["headers"]["Content-Range"], range.contentRange);
    const Json& bytes = (*result)["bytes"];
    ASSERT_EQ(bytes.size(), range.length);
    if (range.first) {
        EXPECT_EQ((*result)["headers"]["Content-Length"], std::to_string(range.length));
        EXPECT_EQ((*result)["headers"]["Content-Type"], "video/mp4");
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Example: the suffix range of 500 on a 1000-byte file starts at byte 500, whose value
            // is 500 % 251 = 249, so body byte i must equal (500 + i) % 251.
            ASSERT_EQ(bytes[i], (*range.first + i) % 251) << "byte " << i;
        }
    }
}

// %3D is the URL-encoded '=' inside the range query parameter. A suffix longer than the file (-500
// of 100 bytes) serves the whole file as 0-99. The reversed range 5-2 gets 416, the unsatisfied
// Content-Range form, and no body.
INSTANTIATE_TEST_SUITE_P(
    Ranges, SchemeRangeTest,
    ::testing::Values(RangeCase{100, "bytes%3D0-99", 206, "bytes 0-99/100", 0, 100},
                      RangeCase{100, "bytes%3D-500", 206, "bytes 0-99/100", 0, 100},
                      RangeCase{1000, "bytes%3D-500", 206, "bytes 500-999/1000", 500, 500},
                      RangeCase{100, "bytes%3D5-2", 416, "bytes */100", std::nullopt, 0}),
    [](const auto& info) {
        // Names each case by its index and status, for example 3_status_416, since the range text
        // holds characters that gtest names cannot contain.
        return std::to_string(info.index) + "_status_" + std::to_string(info.param.status);
    });

TEST_F(SchemeFetchTest, AbortedFetchStopsTheServer) {
    // Far more than the engine takes in before the page gives up.
    constexpr std::size_t kSize = 64u << 20;
    addVideo("long", kSize);
    open("test/abort.html?path=/__vx/video/long");
    auto result = pageResult(*shown.view);
    ASSERT_TRUE(result) << "the page never reported";
    ASSERT_FALSE(result->contains("error")) << result->dump();
    EXPECT_EQ((*result)["status"], 200);
    EXPECT_GT((*result)["firstPiece"].get<int>(), 0);

    auto log = scheme->find("//app/__vx/video/long");
    ASSERT_TRUE(log);
    // The stop must first reach RecordingScheme, and then the server must let go of its task;
    // waitFor bounds both waits.
    ASSERT_TRUE(waitFor([&] { return log->stopSeen.load(); })) << "no stop reached the server";
    ASSERT_TRUE(waitFor([&] { return log->released.load(); })) << "the server kept going";
    EXPECT_EQ(log->sendsAfterStop.load(), 0);
    EXPECT_FALSE(log->finished.load());
    // Fewer bytes than the file and no finish show that the server stopped midway.
    EXPECT_LT(log->bytesSent.load(), kSize);
}

TEST_F(SchemeFetchTest, BridgeCallDuringALongAnswerIsAnsweredBeforeItEnds) {
    constexpr std::size_t kSize = 64u << 20;
    addVideo("long", kSize);
    WebViewConfiguration configuration;
    // Set up by hand instead of through open, because this page also needs a bridge handler named
    // vx that answers every call with ok.
    configuration.schemeHandler = scheme;
    configuration.messageHandlers.push_back(
        {"vx", "", [](ScriptMessage, Reply reply) { reply.value("ok"); }});
    shown = show(std::move(configuration));
    shown.view->load(pageUrl("test/during.html?path=/__vx/video/long"), 60);

    // A longer wait than the default, since the page reads the whole 64 MiB.
    auto result = pageResult(*shown.view, 120);
    ASSERT_TRUE(result) << "the page never reported";
    ASSERT_FALSE(result->contains("error")) << result->dump();
    EXPECT_EQ((*result)["received"], kSize);
    // Without pacing, the reply waits behind every piece already handed to the page's process.
    EXPECT_EQ((*result)["order"], (Json{"reply", "end"}));
}

}  // namespace
}  // namespace vx::e2e
