/*
 * Checks record keys: which texts are accepted, and the record and part file names each key makes.
 * The file name escapes blanks, brackets, dots, slashes, quotes, backslashes, percent signs and
 * non-ASCII bytes as %XX and then adds .json. As a result, a dot, a slash or a percent sign never
 * reaches the file name as itself. Length limits apply both to the count of characters and to the
 * encoded file name.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/RecordKey.h"

namespace vx {
namespace {

struct EncodingCase {
    std::string key;
    std::string fileName;
};

class RecordKeyEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(RecordKeyEncoding, NamesTheRecordFileByTheEncodedKey) {
    auto key = RecordKey::make(GetParam().key);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->fileName(), GetParam().fileName);
    // text gives back the key as given, not its encoded form.
    EXPECT_EQ(key->text(), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RecordKeyEncoding,
    ::testing::Values(EncodingCase{"Letter (final).docx", "Letter%20%28final%29%2Edocx.json"},
                      EncodingCase{"abc-_XYZ09", "abc-_XYZ09.json"},
                      EncodingCase{"R\xC3\xA9sum\xC3\xA9", "R%C3%A9sum%C3%A9.json"},
                      EncodingCase{"../../etc/passwd", "%2E%2E%2F%2E%2E%2Fetc%2Fpasswd.json"},
                      EncodingCase{".", "%2E.json"}, EncodingCase{"a\"b\\c", "a%22b%5Cc.json"},
                      EncodingCase{"%41", "%2541.json"}));

struct LengthCase {
    const char* name;
    std::string key;
    bool accepted;
};

class RecordKeyLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(RecordKeyLength, AcceptsOneTo199CharactersThatFitAFileName) {
    EXPECT_EQ(RecordKey::make(GetParam().key).has_value(), GetParam().accepted);
}

// Builds a key of multi-byte characters by repeating one piece.
std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// Each full stop encodes to three bytes, so 76 of them give 228 bytes and 77 give 231. The 40
// repeated pieces encode to 240 bytes and are refused, though they are far fewer than 199
// characters. The 20 combining pairs encode to 140 bytes and count as 20 characters.
INSTANTIATE_TEST_SUITE_P(
    Keys, RecordKeyLength,
    ::testing::Values(
        LengthCase{"Empty", "", false}, LengthCase{"OneCharacter", "a", true},
        LengthCase{"Characters199", std::string(199, 'a'), true},
        LengthCase{"Characters200", std::string(200, 'a'), false},
        // One character of two code points (e + combining acute accent) counts once.
        LengthCase{"CombiningCharacters", repeated("e\xCC\x81", 20), true},
        // 76 full stops encode to 228 bytes: the longest key whose part file name still fits.
        LengthCase{"EncodedAtTheLimit", std::string(76, '.'), true},
        LengthCase{"EncodedPastTheLimit", std::string(77, '.'), false},
        // Few characters, but six bytes each once encoded.
        LengthCase{"ShortButLongOnceEncoded", repeated("\xC3\xA9", 40), false},
        LengthCase{"InvalidUtf8", "a\xFF", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordKey, EveryNameOfTheLongestKeyFitsTheFileSystem) {
    auto key = RecordKey::make(std::string(76, '.'));
    ASSERT_TRUE(key.has_value());
    std::string token(RecordKey::kStoreTokenLength, 'f');
    // The 228 encoded bytes, plus .json, a dot, a token of kStoreTokenLength and .part, land
    // exactly on kMaxFileNameBytes.
    EXPECT_EQ(key->partFileName(token).size(), RecordKey::kMaxFileNameBytes);
}

TEST(RecordKey, PartFileNameEndsInPartAfterTheRecordName) {
    auto key = RecordKey::make("k1");
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->partFileName("0123456789abcdef"), "k1.json.0123456789abcdef.part");
}

}  // namespace
}  // namespace vx
