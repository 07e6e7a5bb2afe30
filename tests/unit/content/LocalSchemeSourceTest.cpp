/*
 * Tests the source route, which asks the store for a blob by app and key, finds the base64 value
 * after a marker near the start of the file and streams it decoded as octet-stream. Content-Length
 * is promised from the alphabet characters before any decoding, so a bad tail fails only after the
 * headers and earlier pieces have gone out. The cases cover escaped slashes, padding, truncated
 * files, the 4096-byte limit on where the marker may end, values split across pieces, stops, query
 * parsing and stores that are missing or gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "SchemeFixture.h"
#include "content/SourceBlobWriter.h"
#include "core/Base64.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMiB = 1024 * 1024;

// A source blob exactly as the documents store writes it.
std::string blobText(std::string_view key, std::string_view b64) {
    // The blob is built from the writer's own header and footer, so the test matches the real
    // layout byte for byte.
    return sourceBlobHeader(key) + std::string(b64) + std::string(kSourceBlobFooter);
}

// Writes every '/' as "\/", the way a JSON writer may escape it; "a/b" becomes "a\/b".
std::string escapeSlashes(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string randomBytes(std::size_t size) {
    // A fixed seed gives the same bytes on every run, so failures can be repeated.
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator() & 0xff);
    return bytes;
}

class LocalSchemeSourceTest : public SchemeFixture {
protected:
    fs::path setBlob(std::string_view text) {
        // The fake store points every source request at this file.
        store->file = writeFile(root / "store" / "sheets" / "src" / "k1.json", text);
        return *store->file;
    }
    std::shared_ptr<FakeSchemeTask> requestBlob() {
        return request("vxoffice://app/__vx/src?app=sheets&key=k1");
    }
    // `length` is what the value's alphabet characters promise, escapes and padding aside.
    static void expectStreamHeaders(const FakeSchemeTask& task, std::size_t length) {
        EXPECT_EQ(task.status, 200);
        EXPECT_EQ(task.responseHeaders, (HeaderFields{{"Content-Type", "application/octet-stream"},
                                                      {"Content-Length", std::to_string(length)},
                                                      {"Cache-Control", "no-store"}}));
    }
};

TEST_F(LocalSchemeSourceTest, SmallBlobs) {
    struct Case {
        const char* name;
        std::string text;
        int status;
        std::string body;
        bool fails = false;
        // The length promised when the value does not decode; else the body's.
        std::size_t promised = 0;
    };
    // The key holds quotes and a backslash, so it has to be escaped in the header for the marker
    // to still be found.
    const std::string key = R"(a "quoted" \ key)";
    const std::string slashy =
        "\xff\xff\xff\xfb"
        "AB";
    // The bytes are chosen so that their encoding contains '/', which the escaped-slashes case
    // needs.
    ASSERT_NE(base64::encode(slashy).find('/'), std::string::npos);
    // "value cut short" has no closing quote or footer and still decodes. "QUJDR" ends in a
    // one-character group, so it promises 3 bytes and then fails. A space after the colon hides
    // the marker and gives 404.
    const Case cases[] = {
        {"two appended chunks",
         blobText("k1",
                  "QUJD"
                  "REVG"),
         200, "ABCDEF"},
        {"escaped key", blobText(key, "QUJD"), 200, "ABC"},
        {"escaped slashes", blobText("k1", escapeSlashes(base64::encode(slashy))), 200, slashy},
        {"padding", blobText("k1", "QUI="), 200, "AB"},
        {"empty value", blobText("k1", ""), 200, ""},
        {"value cut short", "{\"k\":\"k1\",\"b64\":\"QUJD", 200, "ABC"},
        {"undecodable", blobText("k1", "QUJDR"), 200, "", true, 3},
        {"no marker", "{\"k\":\"k1\",\"b64\": \"QUJD\"}", 404, ""},
        {"no marker in an empty file", "", 404, ""},
    };
    for (const Case& c : cases) {
        setBlob(c.text);
        const auto task = requestBlob();
        ASSERT_EQ(task->status, c.status) << c.name;
        EXPECT_EQ(task->body(), c.body) << c.name;
        EXPECT_EQ(task->failure.has_value(), c.fails) << c.name;
        // A failed answer never also finishes, and a finished one never fails.
        EXPECT_EQ(task->finished, !c.fails) << c.name;
        if (c.status == 200) expectStreamHeaders(*task, c.fails ? c.promised : c.body.size());
    }
}

TEST_F(LocalSchemeSourceTest, MarkerMustEndWithinTheFirst4096Bytes) {
    // {"k":" is 6 bytes and the key's closing quote and comma 2 more, so the 7-byte marker starts
    // at 8 + key length.
    for (const auto& [keyLength, status] :
         {std::pair{4096 - 15, 200}, std::pair{4096 - 14, 404}, std::pair{5000, 404}}) {
        // keyLength 4081 puts the marker at 4089 to 4095, ending exactly at 4096, so it is found.
        // 4082 ends it at 4097, so the answer is 404.
        setBlob(blobText(std::string(keyLength, 'k'), "QUJD"));
        const auto task = requestBlob();
        EXPECT_EQ(task->status, status) << keyLength;
        EXPECT_EQ(task->body(), status == 200 ? "ABC" : "");
    }
}

TEST_F(LocalSchemeSourceTest, ValueAcrossPieceBoundariesDecodesWhole) {
    // Escaped slashes make the first 4 MiB piece hold a text length that is no multiple of four.
    const std::string bytes = randomBytes(3 * kMiB + 5);
    const std::string b64 = escapeSlashes(base64::encode(bytes));
    ASSERT_GT(b64.size(), LocalScheme::kBlobPieceBytes);
    const std::string_view firstPiece =
        std::string_view(b64).substr(0, LocalScheme::kBlobPieceBytes);
    // Each escape adds one backslash, so a count that is not a multiple of four leaves the
    // alphabet characters in the first piece uneven as well.
    ASSERT_NE(std::count(firstPiece.begin(), firstPiece.end(), '\\') % 4, 0);
    setBlob(blobText("k1", b64));

    const auto task = requestBlob();
    expectStreamHeaders(*task, bytes.size());
    ASSERT_TRUE(task->finished);
    EXPECT_EQ(task->pieces.size(), 2u);
    EXPECT_TRUE(task->body() == bytes);
    EXPECT_EQ(task->sharedCount(), 2u);
    EXPECT_TRUE(task->sharedBody() == bytes);
    EXPECT_EQ(task->roomAsked().size(), 2u);
}

TEST_F(LocalSchemeSourceTest, UndecodableTailFailsAfterWhatWasSent) {
    // 3 MiB + 3 bytes encode to 4194308 characters. The extra "Q" is a last group of one
    // character, which holds no byte.
    const std::string b64 = base64::encode(randomBytes(3 * kMiB + 3));
    setBlob(blobText("k1", b64 + "Q"));
    const auto task = requestBlob();
    // A last group of one character holds no byte, so the promise is the bytes before it.
    expectStreamHeaders(*task, 3 * kMiB + 3);
    // The first piece is sent before the bad tail is reached; the task then fails and is never
    // finished.
    EXPECT_EQ(task->pieces.size(), 1u);
    EXPECT_EQ(task->failure, SchemeError::cannotDecodeContentData);
    EXPECT_FALSE(task->finished);
}

TEST_F(LocalSchemeSourceTest, StoppedTaskGetsNothingMoreAndTheFileIsClosed) {
    // A 4 MiB value is large enough that the answer would go on after its first piece.
    const fs::path file = setBlob(blobText("k1", base64::encode(randomBytes(4 * kMiB))));
    for (const bool stopAtResponse : {true, false}) {
        auto task = std::make_shared<FakeSchemeTask>("vxoffice://app/__vx/src?app=sheets&key=k1");
        if (stopAtResponse) {
            task->afterRespond = [](FakeSchemeTask& t) { t.stop(); };
        } else {
            task->afterPiece = [](FakeSchemeTask& t) { t.stop(); };
        }
        start(task);
        EXPECT_EQ(task->status, 200);
        EXPECT_EQ(task->pieces.size(), stopAtResponse ? 0u : 1u);
        EXPECT_FALSE(task->ended());
        EXPECT_EQ(task->callsAfterStop, 0);
        EXPECT_FALSE(isOpenInThisProcess(file));
    }
}

TEST_F(LocalSchemeSourceTest, QueryItemsReachTheStoreAsAppAndKey) {
    using Question = RecordingSourceLocator::Question;
    // The first app and the first key are used. The app is case-sensitive and left empty when
    // missing or unknown. The key is percent-decoded, while '+' stays as it is.
    const std::pair<std::string, Question> cases[] = {
        {"?app=sheets&key=k1", {OfficeApp::sheets, "k1"}},
        {"", {std::nullopt, ""}},
        {"?key=k1", {std::nullopt, "k1"}},
        {"?app&key", {std::nullopt, ""}},
        {"?app=&key=", {std::nullopt, ""}},
        {"?app=Sheets&key=k1", {std::nullopt, "k1"}},
        {"?app=slides&app=pdf&key=a&key=b", {OfficeApp::slides, "a"}},
        {"?app&app=pdf", {std::nullopt, ""}},
        {"?key=a%20b%2Fc+d", {std::nullopt, "a b/c+d"}},
    };
    for (const auto& [query, question] : cases) {
        store->asked.clear();
        request("vxoffice://app/__vx/src" + query);
        EXPECT_EQ(store->asked, std::vector<Question>{question}) << query;
    }
}

TEST_F(LocalSchemeSourceTest, NoStoreNoFileOrAStoreThatIsGoneAnswersNotFound) {
    setBlob(blobText("k1", "QUJD"));
    EXPECT_EQ(requestBlob()->status, 200);

    store->file = root / "store" / "missing.json";
    EXPECT_EQ(requestBlob()->status, 404);
    store->file.reset();
    EXPECT_EQ(requestBlob()->status, 404);

    setBlob(blobText("k1", "QUJD"));
    // The weak pointer shows that, once the fixture lets go of the store, the server does not keep
    // it alive.
    std::weak_ptr<const SourceLocator> gone = store;
    store.reset();
    EXPECT_EQ(requestBlob()->status, 404);
    EXPECT_TRUE(gone.expired());

    // The presenter's server never has a store.
    const auto presenter =
        std::make_shared<LocalScheme>(main, background, www, incoming, videos, downloads, deck);
    const auto task = std::make_shared<FakeSchemeTask>("vxoffice://app/__vx/src?app=sheets&key=k1");
    presenter->start(task);
    EXPECT_EQ(task->status, 404);
}

}  // namespace
}  // namespace vx::test
