/*
 * Checks two pasteboard helpers with table-driven gtest cases. dataFromDataURL turns a data: URL
 * into its payload's bytes, or into nothing. copyToPasteboard reads a JSON body and writes text or
 * a picture to a FakePasteboard. Each row carries its own name, which serves as the generated test
 * name and, through PrintTo, as what gtest prints for the parameter.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "core/Base64.h"
#include "fakes/FakePasteboard.h"
#include "services/PasteboardCopy.h"

namespace vx::test {
namespace {

// The fake's PNG signature followed by a few more bytes; the image row expects exactly these bytes
// back as the clipboard's picture.
const std::string kPicture = std::string(FakePasteboard::kPngSignature) + "pixels";

// Wraps kPicture as a base64 data URL, the form an image body's dataUrl field carries.
std::string pictureDataUrl() {
    return "data:image/png;base64," + base64::encode(kPicture);
}

// --- dataFromDataURL ---------------------------------------------------------------------------

struct DataUrlCase {
    // Becomes the generated test name, so it must stay unique and use only letters, digits and
    // underscores, as gtest requires.
    const char* name;
    std::string text;
    // Nullopt means the whole text is rejected; an empty string is a valid URL with no payload, as
    // the EmptyPayload row shows.
    std::optional<std::string> expected;
};

// gtest calls this to print a parameter; printing only the name keeps binary payloads such as the
// Base64 row's out of failure messages.
void PrintTo(const DataUrlCase& row, std::ostream* out) {
    *out << row.name;
}

class DataFromDataUrlTest : public ::testing::TestWithParam<DataUrlCase> {};

TEST_P(DataFromDataUrlTest, GivesThePayloadsBytes) {
    EXPECT_EQ(dataFromDataURL(GetParam().text), GetParam().expected);
}

// The rows fix these parser rules: uppercase DATA: is rejected, only the first comma ends the
// header, and base64 applies only when ;base64 ends the header. Whitespace and line breaks inside
// base64 are skipped. Percent-decoded text must be valid UTF-8, while base64 may yield any bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataFromDataUrlTest,
    ::testing::Values(
        DataUrlCase{"PercentEncodedText", "data:text/plain,caf%C3%A9%20au%20lait",
                    "caf\u00e9 au lait"},
        DataUrlCase{"PlainTextWithoutAType", "data:,hello", "hello"},
        DataUrlCase{"Base64", "data:application/octet-stream;base64,AAEC/w==",
                    std::string("\x00\x01\x02\xff", 4)},
        DataUrlCase{"Base64LineBreaksAreIgnored",
                    "data:text/plain;base64,aGVs\r\nbG8g\nd29y bGQ=", "hello world"},
        DataUrlCase{"Base64WithParametersBeforeTheMarker",
                    "data:image/png;name=a.png;base64,aGk=", "hi"},
        DataUrlCase{"OnlyTheFirstCommaSplits", "data:,a,b", "a,b"},
        DataUrlCase{"EmptyPayload", "data:text/plain,", ""},
        // A marker that does not end the header leaves the payload percent-encoded text.
        DataUrlCase{"Base64NotAtTheEndOfTheHeader", "data:;base64;x,aGk=", "aGk="},
        DataUrlCase{"NoComma", "data:text/plain;base64", std::nullopt},
        DataUrlCase{"NotADataUrl", "https://example.com/a.png", std::nullopt},
        DataUrlCase{"SchemeInOtherCase", "DATA:,hello", std::nullopt},
        DataUrlCase{"BrokenBase64", "data:;base64,a", std::nullopt},
        DataUrlCase{"MalformedPercentEscape", "data:,100%", std::nullopt},
        DataUrlCase{"PercentEscapesThatAreNoUtf8", "data:,%FF", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// --- copyToPasteboard --------------------------------------------------------------------------

struct CopyCase {
    const char* name;
    Json body;
    std::optional<std::string> text;   // the clipboard's text afterwards
    std::optional<std::string> image;  // its picture afterwards
};

void PrintTo(const CopyCase& row, std::ostream* out) {
    *out << row.name;
}

class CopyToPasteboardTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyToPasteboardTest, PutsWhatTheKindNames) {
    FakePasteboard pasteboard;
    // Seeding text lets each row tell replacing from not touching. An image copy leaves no text,
    // the empty-text rows overwrite it with "", and only a body with no usable picture or URL
    // keeps "before".
    pasteboard.setText("before");

    copyToPasteboard(pasteboard, GetParam().body);

    EXPECT_EQ(pasteboard.text(), GetParam().text);
    EXPECT_EQ(pasteboard.image(), GetParam().image);
}

// In these rows a missing, unknown or non-string kind copies text, and text that is absent or not
// a string copies "". Link copies url, then pageUrl, then "", ignoring text. Image copies the
// picture; it falls back to url when the data URL is broken, mistyped or not a picture, and
// changes nothing when neither is usable.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyToPasteboardTest,
    ::testing::Values(
        CopyCase{"TextByDefault", Json{{"text", "hello"}}, "hello", std::nullopt},
        CopyCase{"TextKind", Json{{"kind", "text"}, {"text", "hi"}, {"url", "u"}}, "hi",
                 std::nullopt},
        CopyCase{"UnknownKindCopiesText", Json{{"kind", "poem"}, {"text", "hi"}}, "hi",
                 std::nullopt},
        CopyCase{"MistypedKindCopiesText", Json{{"kind", 7}, {"text", "hi"}}, "hi", std::nullopt},
        CopyCase{"TextMissingEmptiesTheText", Json{{"kind", "text"}}, "", std::nullopt},
        CopyCase{"TextMistypedEmptiesTheText", Json{{"text", 42}}, "", std::nullopt},
        CopyCase{"LinkCopiesItsUrl",
                 Json{{"kind", "link"}, {"url", "https://a/"}, {"pageUrl", "p"}}, "https://a/",
                 std::nullopt},
        CopyCase{"LinkWithoutUrlCopiesThePage", Json{{"kind", "link"}, {"pageUrl", "https://p/"}},
                 "https://p/", std::nullopt},
        CopyCase{"LinkWithAMistypedUrlCopiesThePage",
                 Json{{"kind", "link"}, {"url", 1}, {"pageUrl", "https://p/"}}, "https://p/",
                 std::nullopt},
        CopyCase{"LinkWithNeitherEmptiesTheText", Json{{"kind", "link"}, {"text", "t"}}, "",
                 std::nullopt},
        CopyCase{"PageCopiesItsUrl", Json{{"kind", "page"}, {"pageUrl", "https://p/"}},
                 "https://p/", std::nullopt},
        CopyCase{"ImageCopiesThePicture",
                 Json{{"kind", "image"}, {"dataUrl", pictureDataUrl()}, {"url", "https://i/"}},
                 std::nullopt, kPicture},
        CopyCase{"ImageThatIsNoPictureCopiesTheUrl",
                 Json{{"kind", "image"},
                      {"dataUrl", "data:text/plain,not%20a%20picture"},
                      {"url", "https://i/a.png"}},
                 "https://i/a.png", std::nullopt},
        CopyCase{
            "ImageWithABrokenDataUrlCopiesTheUrl",
            Json{{"kind", "image"}, {"dataUrl", "data:image/png;base64"}, {"url", "https://i/"}},
            "https://i/", std::nullopt},
        CopyCase{"ImageWithNeitherLeavesTheClipboardAlone",
                 Json{{"kind", "image"}, {"dataUrl", "data:,x"}, {"text", "t"}}, "before",
                 std::nullopt},
        CopyCase{"ImageWithAMistypedDataUrlCopiesTheUrl",
                 Json{{"kind", "image"}, {"dataUrl", Json::array()}, {"url", "https://i/"}},
                 "https://i/", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx::test
