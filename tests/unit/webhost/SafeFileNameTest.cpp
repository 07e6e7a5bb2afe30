#include <gtest/gtest.h>

#include <string>

#include "content/OfficeApp.h"
#include "webhost/SafeFileName.h"

namespace vx::test {
namespace {

using namespace std::string_literals;

constexpr const char* kFallback = "Document.docx";

struct NameCase {
    std::string name;
    std::string safe;
};

std::ostream& operator<<(std::ostream& out, const NameCase& c) {
    return out << c.safe;
}

class SafeFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeFileNameTest, ReplacesEachUnsafeCharacterThenTrimsBlanks) {
    EXPECT_EQ(safeFileName(GetParam().name, kFallback), GetParam().safe);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SafeFileNameTest,
    ::testing::Values(
        NameCase{"report.docx", "report.docx"}, NameCase{"Q1: plan?.docx", "Q1_ plan_.docx"},
        NameCase{"a\\b/c*d\"e<f>g|h.txt", "a_b_c_d_e_f_g_h.txt"},
        // One "_" for each, also in a row.
        NameCase{"a::b.txt", "a__b.txt"}, NameCase{"<>|", "___"},
        // Blanks inside stay; blanks at the ends go.
        NameCase{"  my  report.docx  ", "my  report.docx"}, NameCase{"   ", kFallback},
        NameCase{"", kFallback},
        // A tab is a control character: it becomes "_" before the trimming.
        NameCase{"\t", "_"}, NameCase{" \t report.docx ", "_ report.docx"},
        NameCase{"line\nbreak\r.txt", "line_break_.txt"}, NameCase{"a\r\nb.txt", "a__b.txt"},
        NameCase{"a\u2028b\u2029c\u0085d.txt", "a_b_c_d.txt"},
        NameCase{"nul\0inside.txt"s, "nul_inside.txt"}, NameCase{"\x01\x1F\x7F.txt", "___.txt"},
        NameCase{"c1\u009B.txt", "c1_.txt"},
        // Letters of every script, marks and symbols are kept.
        NameCase{"Ünïcødé 报告 отчёт.docx", "Ünïcødé 报告 отчёт.docx"},
        NameCase{"नमस्ते.md", "नमस्ते.md"}, NameCase{"📄 notes.md", "📄 notes.md"},
        // Any space separator counts as a blank at the ends.
        NameCase{"\u3000報告.docx\u00A0", "報告.docx"}, NameCase{"\u00A0\u2003", kFallback},
        // Bytes that are not UTF-8 are written as U+FFFD, so a page can always show the name.
        NameCase{"\xFFname.txt", "\uFFFDname.txt"}));

struct DefaultNameCase {
    OfficeApp app;
    std::string name;
};

class DefaultFileNameTest : public ::testing::TestWithParam<DefaultNameCase> {};

TEST_P(DefaultFileNameTest, NamesAFileOfEachApp) {
    EXPECT_EQ(defaultFileName(GetParam().app), GetParam().name);
    EXPECT_EQ(safeFileName(" ", defaultFileName(GetParam().app)), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Apps, DefaultFileNameTest,
                         ::testing::Values(DefaultNameCase{OfficeApp::doc, "Document.docx"},
                                           DefaultNameCase{OfficeApp::sheets, "Spreadsheet.xlsx"},
                                           DefaultNameCase{OfficeApp::slides, "Presentation.pptx"},
                                           DefaultNameCase{OfficeApp::pdf, "Document.pdf"},
                                           DefaultNameCase{OfficeApp::lumra, "Page.vxl"},
                                           DefaultNameCase{OfficeApp::orb, "Library.json"},
                                           DefaultNameCase{OfficeApp::video, "Video.mp4"},
                                           DefaultNameCase{OfficeApp::files, "Archive.zip"}));

}  // namespace
}  // namespace vx::test
