/*
 * Exercises the source blob calls srcBegin, srcAppend and srcEnd, which write a blob as base64
 * chunks under a key, and the scheme's __vx/src address, which serves the blob decoded. Fetch
 * steps run between the calls, so the first test sees which version is served while a new blob is
 * still being written. It also checks the single JSON file the blob leaves on disk. The second
 * test covers appends and ends without a begin, an app without a sources store, the empty key, and
 * fetches of blobs that do not exist.
 */
#include <gtest/gtest.h>

#include <string>

#include "BridgeFixture.h"
#include "core/Base64.h"
#include "core/Files.h"
#include "core/PercentEncoding.h"

namespace vx::e2e {
namespace {

// Bytes of every value, in an order that no shifted copy repeats.
std::string patternBytes(std::size_t size) {
    std::string bytes(size, '\0');
    // i = 0 gives 0, i = 1 gives 131, and i = 2 gives 262 % 256 = 6; the i / 251 term adds one
    // more every 251 bytes.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) % 256);
    return bytes;
}

Json src(const std::string& act, const std::string& app, const std::string& key,
         std::optional<std::string> b64 = std::nullopt) {
    // The store field is the same for every call, and the blob files still land under app/src
    // below.
    Json body{{"op", "db"}, {"act", act}, {"app", app}, {"key", key}, {"store", "ignored"}};
    // Only srcAppend carries a chunk.
    if (b64) body["b64"] = *b64;
    return body;
}

class BridgeSourceTest : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        if (HasFatalFailure()) return;
        open("test/bridge.html", "window.__vxRunSteps");
    }
};

// A blob written in three chunks comes back over the scheme decoded, byte for byte; the previous
// blob is served until the new one is complete. Its base64 text is longer than one read pass of
// the server, so the decoding carries across passes.
TEST_F(BridgeSourceTest, BlobStreamedInChunksIsServedDecoded) {
    // The space, quotes and backslash exercise both the percent-encoding of the address and the
    // JSON escaping in the stored file.
    const std::string key = R"(q1 "budget" \ v2)";
    const std::string url =
        "vxoffice://app/__vx/src?app=sheets&key=" + percentEncodeRecordKey(key).value();
    // 3,500,000 bytes are 1,166,666 full groups plus 2 bytes, so they encode to 1,166,667 groups,
    // or 4,666,668 characters, with the last group padded.
    const std::string bytes = patternBytes(3'500'000);
    const std::string b64 = base64::encode(bytes);
    // Chunks of whole base64 groups, of unequal sizes.
    const std::size_t first = 4 * 250'001;
    // The first chunk has 1,000,004 characters and the second 2,800,012, both multiples of 4. The
    // third chunk, 866,652 characters, is whole groups too and carries the padding.
    const std::size_t second = 4 * 700'003;
    const Json steps = Json::array({
        Json{{"call", src("srcBegin", "sheets", key)}},
        Json{{"call", src("srcAppend", "sheets", key, base64::encode("ABC"))}},
        Json{{"call", src("srcAppend", "sheets", key, base64::encode("DEF"))}},
        Json{{"call", src("srcEnd", "sheets", key)}},
        Json{{"fetch", url}},
        Json{{"call", src("srcBegin", "sheets", key)}},
        Json{{"call", src("srcAppend", "sheets", key, b64.substr(0, first))}},
        Json{{"call", src("srcAppend", "sheets", key, b64.substr(first, second))}},
        Json{{"call", src("srcAppend", "sheets", key, b64.substr(first + second))}},
        Json{{"fetch", url}},
        Json{{"call", src("srcEnd", "sheets", key)}},
        Json{{"fetch", url}},
    });
    Json results = runSteps(steps);
    ASSERT_TRUE(results.is_array() && results.size() == steps.size())
        << results.dump().substr(0, 500);
    // The call steps; 4, 9 and 11 are the fetches.
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 7u, 8u, 10u}) {
        EXPECT_EQ(results[i], (Json{{"value", "ok"}})) << "step " << i;
    }
    const Json& before = results[4];
    const Json& during = results[9];
    const Json& after = results[11];
    for (const Json* fetched : {&before, &during, &after}) {
        EXPECT_EQ((*fetched)["status"], 200);
        EXPECT_EQ((*fetched)["type"], "application/octet-stream");
    }
    EXPECT_EQ(base64::decodeStrict(before["b64"].get<std::string>()), "ABCDEF");
    // After all three appends but before srcEnd, the blob that was completed first is still what
    // the scheme serves.
    EXPECT_EQ(base64::decodeStrict(during["b64"].get<std::string>()), "ABCDEF");
    auto served = base64::decodeStrict(after["b64"].get<std::string>());
    ASSERT_TRUE(served);
    ASSERT_EQ(served->size(), bytes.size());
    EXPECT_TRUE(*served == bytes) << "the served bytes differ from the written ones";

    // On disk: one JSON object with the key escaped and the chunks joined, and no part file.
    const auto blobs = storeFolder("sheets", "src");
    // The file name is the percent-encoded key. The content is {"k": the key JSON-escaped, "b64":
    // the chunks joined}, so the chunks are stored as text and decoded only when served.
    EXPECT_EQ(readWholeFile(blobs / "q1%20%22budget%22%20%5C%20v2.json"),
              R"({"k":"q1 \"budget\" \\ v2","b64":")" + b64 + R"("})");
    // Every file left is .json, so no partial file remains after srcEnd.
    for (const auto& entry : std::filesystem::directory_iterator(blobs)) {
        EXPECT_EQ(entry.path().extension(), ".json") << entry.path();
    }
}

TEST_F(BridgeSourceTest, RefusedBlobCallsAndMissingBlobs) {
    const Json steps = Json::array({
        Json{{"call", src("srcAppend", "sheets", "never-begun", "QUJD")}},
        Json{{"call", src("srcEnd", "sheets", "never-begun")}},
        Json{{"call", src("srcBegin", "doc", "k1")}},
        Json{{"call", src("srcAppend", "doc", "k1", "QUJD")}},
        Json{{"call", src("srcEnd", "doc", "k1")}},
        Json{{"call", src("srcBegin", "sheets", "")}},
        Json{{"fetch", "vxoffice://app/__vx/src?app=sheets&key=never-begun"}},
        Json{{"fetch", "vxoffice://app/__vx/src?app=doc&key=k1"}},
        Json{{"fetch", "vxoffice://app/__vx/src?key=k1"}},
    });
    Json results = runSteps(steps);
    ASSERT_TRUE(results.is_array() && results.size() == steps.size()) << results.dump();
    const Json couldNotSave{{"error", "Could not save"}};
    const Json badRecord{{"error", "Bad record"}};
    // Without a begin, append and end answer "Could not save" rather than "Bad record".
    EXPECT_EQ(results[0], couldNotSave) << "append before any begin";
    EXPECT_EQ(results[1], couldNotSave) << "end before any begin";
    // For an app without sources, begin answers "Bad record", and the append and end that follow
    // answer "Could not save".
    EXPECT_EQ(results[2], badRecord) << "begin for an app without sources";
    EXPECT_EQ(results[3], couldNotSave) << "append for an app without sources";
    EXPECT_EQ(results[4], couldNotSave) << "end for an app without sources";
    EXPECT_EQ(results[5], badRecord) << "begin with the empty key";
    for (std::size_t i = 6; i < 9; ++i) {
        // All three fetches get 404 with an empty body: a blob never begun, an app without
        // sources, and no app at all.
        EXPECT_EQ(results[i]["status"], 404) << "step " << i;
        EXPECT_EQ(results[i]["b64"], "") << "step " << i;
    }
}

}  // namespace
}  // namespace vx::e2e
