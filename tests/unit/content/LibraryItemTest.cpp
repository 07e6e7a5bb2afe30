/*
 * Tests the static builders of LibraryItem: clippingHtml turns a clipping object into editor HTML,
 * clippingDocument wraps it as a named document, and link and screenshot build library items.
 * Every call takes kNow, a time in milliseconds, so ids and dates are fixed. The HTML cases come
 * from one parameter table, each naming its own test.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "content/LibraryItem.h"

namespace vx::test {
namespace {

// 2026-12-17T05:40:00.123Z
constexpr std::int64_t kNow = 1797486000123;

struct ClippingCase {
    const char* name;
    Json clipping;
    const char* html;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const ClippingCase& row) {
    return out << row.name;
}

class ClippingHtmlTest : public ::testing::TestWithParam<ClippingCase> {};

TEST_P(ClippingHtmlTest, BuildsTheBody) {
    EXPECT_EQ(LibraryItem::clippingHtml(GetParam().clipping), GetParam().html);
}

// Empty, non-object or mistyped input gives one empty paragraph. Text drops lines of only
// whitespace but keeps leading spaces. Only the jpeg, webp and gif data URLs are kept; the quoted
// png one, the https link, svg and the number are dropped. An ftp source is dropped. Output is
// title, text, images, source, whatever the key order.
INSTANTIATE_TEST_SUITE_P(
    Clippings, ClippingHtmlTest,
    ::testing::Values(
        ClippingCase{"Nothing", Json::object(), "<p><br></p>"},
        ClippingCase{"NoObject", Json("title"), "<p><br></p>"},
        ClippingCase{"MistypedKeys",
                     Json{{"title", 1}, {"text", Json::array()}, {"images", "x"}, {"source", 2}},
                     "<p><br></p>"},
        ClippingCase{"ATitleWithMarkup", Json{{"title", "Fish & <Chips> \"now\""}},
                     "<h1>Fish &amp; &lt;Chips&gt; &quot;now&quot;</h1>"},
        ClippingCase{"BlankLinesAndLeadingSpaces", Json{{"text", "one\n\n  \t \n  two\n"}},
                     "<p>one</p><p>  two</p>"},
        ClippingCase{
            "PicturesByKind",
            Json{{"images", Json::array({"data:image/jpeg;base64,AAA", "data:image/png;base64,A\"B",
                                         "https://p.example/a.png", "data:image/svg+xml;base64,AAA",
                                         3, "data:image/webp;base64,BBB"})}},
            "<p><img src=\"data:image/jpeg;base64,AAA\" style=\"max-width:100%\"></p>"
            "<p><img src=\"data:image/webp;base64,BBB\" style=\"max-width:100%\"></p>"},
        ClippingCase{"ASourceWithAnAmpersand", Json{{"source", "https://s.example/?a=1&b=2"}},
                     "<p><a href=\"https://s.example/?a=1&amp;b=2\">https://s.example/?a=1&amp;b=2"
                     "</a></p>"},
        ClippingCase{"AnFtpSource", Json{{"source", "ftp://s.example/"}}, "<p><br></p>"},
        ClippingCase{"InOrder",
                     Json{{"source", "http://s.example/"},
                          {"images", Json::array({"data:image/gif;base64,R0"})},
                          {"text", "body"},
                          {"title", "T"}},
                     "<h1>T</h1><p>body</p>"
                     "<p><img src=\"data:image/gif;base64,R0\" style=\"max-width:100%\"></p>"
                     "<p><a href=\"http://s.example/\">http://s.example/</a></p>"}),
    [](const auto& info) { return std::string(info.param.name); });

// The title is "<" then 85 two-byte characters. The name keeps 80 characters, 1 + 79 * 2 = 159
// bytes, ending on a character boundary with the "<" left as it is. With no title the name is
// Clipping.
TEST(LibraryItemTest, AClippingDocumentIsNamedByItsRawTitleCutToEightyCharacters) {
    std::string title;
    for (int i = 0; i < 85; ++i) title += "\xC3\xA9";  // é, two bytes each
    title = "<" + title;
    const auto document = LibraryItem::clippingDocument(Json{{"title", title}}, kNow, 10000);
    EXPECT_EQ(document["name"], title.substr(0, 1 + 79 * 2));
    EXPECT_EQ(document["created"], kNow);
    EXPECT_EQ(document["updated"], kNow);
    EXPECT_EQ(document["id"].get<std::string>().rfind("d", 0), 0u);
    EXPECT_TRUE(document["id"].get<std::string>().ends_with("7ps"));  // 10000 in base 36

    EXPECT_EQ(LibraryItem::clippingDocument(Json::object(), kNow, 99999)["name"], "Clipping");
}

TEST(LibraryItemTest, ItemsCarryTheirShapes) {
    // With an empty title the url is used as the title, and createdAt keeps whole seconds,
    // dropping the 123 milliseconds of kNow.
    const auto link = LibraryItem::link("https://x.example/", "", kNow);
    EXPECT_EQ(link, (Json{{"id", link["id"]},
                          {"topicId", "unclassified"},
                          {"createdAt", "2026-12-17T05:40:00Z"},
                          {"kind", "link"},
                          {"url", "https://x.example/"},
                          {"title", "https://x.example/"},
                          {"pageUrl", ""}}));
    EXPECT_EQ(link["id"].get<std::string>()[0], 'l');

    // The image bytes become a png data URL, an empty title gives "Screenshot: ", and no url key
    // is added.
    const auto shot = LibraryItem::screenshot("\x89PNG", "", "https://p.example/", "", kNow, 123);
    EXPECT_TRUE(shot["id"].get<std::string>().ends_with("123"));
    EXPECT_EQ(shot["imageUrl"], "data:image/png;base64,iVBORw==");
    EXPECT_EQ(shot["title"], "Screenshot: ");
    EXPECT_EQ(shot["topicId"], "unclassified");
    EXPECT_EQ(shot["note"], "Screenshot");
    EXPECT_FALSE(shot.contains("url"));
}

}  // namespace
}  // namespace vx::test
