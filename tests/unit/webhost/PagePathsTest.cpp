/*
 * Tests three static helpers of WebViewController as plain functions, with no fixture: isAppPath
 * decides whether a relative path is the start page or an app page, editorPath builds an app's
 * editor path with an escaped id, and docKey joins an app's raw value and an id.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "webhost/WebViewController.h"

namespace vx {
namespace {

struct AppPathCase {
    std::string path;
    bool accepted;
};

class AppPathTest : public ::testing::TestWithParam<AppPathCase> {};

// Accepted: index.html at the root, or index.html and editor.html under a known app folder, with a
// query or fragment allowed after them. Refused: a leading slash, an unknown app such as notes, a
// capitalised app folder, other page names, a bare folder and the empty string.
TEST_P(AppPathTest, AcceptsOnlyTheStartPageAndTheAppsPages) {
    EXPECT_EQ(WebViewController::isAppPath(GetParam().path), GetParam().accepted)
        << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AppPathTest,
    ::testing::Values(AppPathCase{"index.html", true}, AppPathCase{"index.html?x=1#top", true},
                      AppPathCase{"lumra/index.html", true},
                      AppPathCase{"pdf/editor.html?id=4", true},
                      AppPathCase{"files/index.html?new=1", true},
                      AppPathCase{"/index.html", false}, AppPathCase{"/doc/index.html", false},
                      AppPathCase{"notes/index.html", false}, AppPathCase{"Doc/index.html", false},
                      AppPathCase{"doc/viewer.html", false}, AppPathCase{"doc", false},
                      AppPathCase{"", false}));

struct EditorPathCase {
    OfficeApp app;
    std::string id;
    std::string path;
};

class EditorPathTest : public ::testing::TestWithParam<EditorPathCase> {};

// Letters, including accented ones, and digits are kept. Everything else, including '-', '_', '.',
// '%', '&', '=', '/' and space, becomes %XX with uppercase hex; "x-y_z.%" becomes x%2Dy%5Fz%2E%25.
// An empty id still leaves "id=".
TEST_P(EditorPathTest, EscapesEverythingButLettersMarksAndNumbers) {
    EXPECT_EQ(WebViewController::editorPath(GetParam().app, GetParam().id), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, EditorPathTest,
    ::testing::Values(EditorPathCase{OfficeApp::doc, "a b/c", "doc/editor.html?id=a%20b%2Fc"},
                      EditorPathCase{OfficeApp::sheets, "q3", "sheets/editor.html?id=q3"},
                      EditorPathCase{OfficeApp::slides, "x-y_z.%",
                                     "slides/editor.html?id=x%2Dy%5Fz%2E%25"},
                      EditorPathCase{OfficeApp::doc, "a&find=b", "doc/editor.html?id=a%26find%3Db"},
                      EditorPathCase{OfficeApp::lumra, "été", "lumra/editor.html?id=été"},
                      EditorPathCase{OfficeApp::pdf, "", "pdf/editor.html?id="}));

// With no app the key starts with the bare colon. The id is not escaped, so a space or colon
// inside it stays as it is.
TEST(DocKeyTest, IsTheRawValueAColonAndTheIdUnescaped) {
    EXPECT_EQ(WebViewController::docKey(std::nullopt, "7"), ":7");
    EXPECT_EQ(WebViewController::docKey(OfficeApp::slides, "7"), "slides:7");
    EXPECT_EQ(WebViewController::docKey(OfficeApp::doc, "a b:c"), "doc:a b:c");
}

}  // namespace
}  // namespace vx
