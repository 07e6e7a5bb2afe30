#include <gtest/gtest.h>

#include <ostream>

#include "core/Base64.h"

namespace vx {
namespace {

TEST(Base64Test, EncodesWithPadding) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string("\x00\xff\xfe", 3), "AP/+"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(base64::encode(bytes), text) << text;
}

TEST(Base64Test, RoundTripsEveryByteAtEveryTailLength) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    for (std::size_t length = 250; length <= 256; ++length) {
        const std::string slice = bytes.substr(0, length);
        EXPECT_EQ(base64::decodeStrict(base64::encode(slice)), slice) << length;
        EXPECT_EQ(base64::decodeLenient(base64::encode(slice)), slice) << length;
    }
}

struct DecodeCase {
    std::string text;
    std::optional<std::string> strict;
    std::optional<std::string> lenient;
};

// Names the case in failure messages.
std::ostream& operator<<(std::ostream& out, const DecodeCase& c) {
    return out << '"' << c.text << '"';
}

class Base64Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Base64Decoding, StrictAndLenient) {
    EXPECT_EQ(base64::decodeStrict(GetParam().text), GetParam().strict) << GetParam().text;
    EXPECT_EQ(base64::decodeLenient(GetParam().text), GetParam().lenient) << GetParam().text;
}

const auto kNone = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Table, Base64Decoding,
    ::testing::Values(
        DecodeCase{"", "", ""}, DecodeCase{"Zm9v", "foo", "foo"}, DecodeCase{"Zm8=", "fo", "fo"},
        DecodeCase{"Zg==", "f", "f"},
        // A final group of two or three characters needs no padding when decoding leniently.
        DecodeCase{"Zm8", kNone, "fo"}, DecodeCase{"Zg", kNone, "f"},
        DecodeCase{"Zm9vYmE", kNone, "fooba"},
        // A final group of one character holds no whole byte.
        DecodeCase{"Z", kNone, kNone}, DecodeCase{"Zm9vY", kNone, kNone},
        // Line breaks, blanks and the backslashes of escaped slashes are skipped leniently only.
        DecodeCase{"Zm9v\nYmFy", kNone, "foobar"}, DecodeCase{"Zm9v\r\nYmFy\n", kNone, "foobar"},
        DecodeCase{" Zm9v YmFy ", kNone, "foobar"},
        DecodeCase{"AP\\/+", kNone, std::string("\x00\xff\xfe", 3)},
        DecodeCase{"AP/+", std::string("\x00\xff\xfe", 3), std::string("\x00\xff\xfe", 3)},
        // Padding is allowed only at the end, and only to complete the last group.
        DecodeCase{"Zg==Zg==", kNone, kNone}, DecodeCase{"Zm=9v", kNone, kNone},
        DecodeCase{"Zg=", kNone, kNone}, DecodeCase{"Zg===", kNone, kNone},
        DecodeCase{"Zm9v====", kNone, kNone}, DecodeCase{"====", kNone, kNone},
        DecodeCase{"Z===", kNone, kNone}, DecodeCase{"Zm9v=", kNone, kNone},
        DecodeCase{"Zg=\n=", kNone, "f"}));

// The scheme server decodes a stored value in slices whose length is a multiple of four, and the
// last slice may be short and unpadded.
TEST(Base64Test, LenientDecodingOfSlicesGivesTheWholeBytes) {
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes += static_cast<char>((i * 37) % 256);
    for (std::size_t tail = 0; tail < 3; ++tail) {
        const std::string original = bytes.substr(0, bytes.size() - tail);
        std::string text = base64::encode(original);
        while (!text.empty() && text.back() == '=') text.pop_back();
        std::string decoded;
        for (std::size_t start = 0; start < text.size(); start += 64) {
            auto piece = base64::decodeLenient(std::string_view(text).substr(start, 64));
            ASSERT_TRUE(piece) << start;
            decoded += *piece;
        }
        EXPECT_EQ(decoded, original) << tail;
    }
}

// The count runs on character ranges, the decoder on its table: they must agree on every byte.
TEST(Base64Test, AlphabetLengthCountsWhatDecodingKeeps) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    std::string kept;
    base64::appendDecodable(kept, all);
    EXPECT_EQ(kept, "+/0123456789=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(base64::alphabetLength(all), 64u);
    for (char c : all) {
        EXPECT_EQ(base64::alphabetLength(std::string(1, c)),
                  kept.find(c) != std::string::npos && c != '=')
            << static_cast<int>(static_cast<unsigned char>(c));
    }
    // Three bytes for four characters; a last group of two or three holds one or two, of one none.
    const std::pair<std::size_t, std::size_t> lengths[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2},
                                                           {4, 3}, {5, 3}, {7, 5}, {8, 6}};
    for (const auto& [characters, bytes] : lengths) {
        EXPECT_EQ(base64::decodedLength(characters), bytes) << characters;
    }
}

}  // namespace
}  // namespace vx
