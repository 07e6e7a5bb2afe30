#include <gtest/gtest.h>

#include <string>

#include "content/Base64StreamDecoder.h"
#include "core/Base64.h"

namespace vx {
namespace {

// Decodes `text` cut into three pieces at `first` and `second`.
std::optional<std::string> decodeInThree(std::string_view text, std::size_t first,
                                         std::size_t second) {
    Base64StreamDecoder decoder;
    std::string bytes;
    const std::string_view pieces[] = {text.substr(0, first), text.substr(first, second - first),
                                       text.substr(second)};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::optional<std::string> decoded = decoder.decode(pieces[i], i == 2);
        if (!decoded) return std::nullopt;
        bytes += *decoded;
    }
    return bytes;
}

// Every way of cutting a value in three pieces decodes to the same bytes, whether a piece holds
// escaped slashes or line breaks or not, so an unfinished group carried from one piece to the next
// is never lost, doubled or decoded early.
TEST(Base64StreamDecoderTest, EveryCutDecodesWhole) {
    std::string bytes;
    for (int i = 0; i < 16; ++i) bytes += static_cast<char>(0xfc + i * 7);
    const std::string plain = base64::encode(bytes);
    ASSERT_NE(plain.find('/'), std::string::npos);
    auto escape = [](std::string_view text) {
        std::string escaped;
        for (char c : text) escaped += c == '/' ? std::string("\\/") : std::string(1, c);
        return escaped;
    };
    const std::size_t half = plain.size() / 2;
    ASSERT_NE(plain.substr(0, half).find('/'), std::string::npos);
    const std::string escaped = escape(plain);
    // Escapes only in the first half, so later pieces take the path without backslashes.
    const std::string halfEscaped = escape(plain.substr(0, half)) + plain.substr(half);
    std::string broken;
    for (std::size_t i = 0; i < plain.size(); ++i)
        broken += (i % 5 == 4 ? "\r\n" : "") + plain.substr(i, 1);
    for (const std::string& text : {plain, escaped, halfEscaped, broken}) {
        SCOPED_TRACE(text);
        for (std::size_t first = 0; first <= text.size(); ++first) {
            for (std::size_t second = first; second <= text.size(); ++second) {
                EXPECT_EQ(decodeInThree(text, first, second), bytes) << first << " " << second;
            }
        }
    }
}

TEST(Base64StreamDecoderTest, UndecodableTextFailsWhereverItIsCut) {
    for (const std::string text : {"QUJDRA=x", "QUJDR", "QU=JD"}) {
        for (std::size_t first = 0; first <= text.size(); ++first) {
            EXPECT_EQ(decodeInThree(text, first, text.size()), std::nullopt) << text << first;
        }
    }
}

}  // namespace
}  // namespace vx
