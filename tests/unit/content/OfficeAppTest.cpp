/*
 * Checks how office apps are named and found: by raw value, by file extension, and by the first
 * path component of an app URL. It also checks how app paths become app URLs. Raw values and URL
 * components must match exactly, while extensions ignore letter case; none of them trims blanks or
 * matches prefixes. Videos have their own lowercase extension set and open in no app by extension.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "content/OfficeApp.h"

namespace vx {
namespace {

// The expected rows must stay in the order of kAllOfficeApps. Each app's hash equals the hash of
// its raw value, so an app and its raw text hash alike.
TEST(OfficeAppTest, RawValuesAndTitlesFollowTheOrderOfAllApps) {
    const std::array<std::pair<std::string_view, std::string_view>, 8> expected = {{
        {"doc", "Document"},
        {"sheets", "Spreadsheet"},
        {"slides", "Presentation"},
        {"pdf", "PDF"},
        {"lumra", "Lumra Page"},
        {"orb", "Library"},
        {"video", "Video"},
        {"files", "Files"},
    }};
    for (std::size_t i = 0; i < kAllOfficeApps.size(); ++i) {
        const OfficeApp app = kAllOfficeApps[i];
        EXPECT_EQ(rawValue(app), expected[i].first);
        EXPECT_EQ(title(app), expected[i].second);
        EXPECT_EQ(officeAppFromRawValue(expected[i].first), app);
        EXPECT_EQ(std::hash<OfficeApp>{}(app), std::hash<std::string_view>{}(expected[i].first));
    }
}

// Unlike extensions, raw values are case-sensitive, so Doc and SHEETS find nothing.
TEST(OfficeAppTest, RawValuesMatchOnlyExactly) {
    for (std::string_view raw : {"Doc", "SHEETS", " doc", "doc ", "", "index.html", "docs"}) {
        EXPECT_EQ(officeAppFromRawValue(raw), std::nullopt) << raw;
    }
}

// An empty app marks an extension that opens in no app.
struct ExtensionCase {
    std::string_view extension;
    std::optional<OfficeApp> app;
};

// Plain-text and markup formats such as json, xml, html, yaml and log all open in the document
// app, and zip opens in files.
TEST(OfficeAppTest, ExtensionTable) {
    const ExtensionCase cases[] = {
        // The whole table.
        {"docx", OfficeApp::doc},
        {"txt", OfficeApp::doc},
        {"text", OfficeApp::doc},
        {"rtf", OfficeApp::doc},
        {"md", OfficeApp::doc},
        {"markdown", OfficeApp::doc},
        {"json", OfficeApp::doc},
        {"xml", OfficeApp::doc},
        {"html", OfficeApp::doc},
        {"htm", OfficeApp::doc},
        {"yaml", OfficeApp::doc},
        {"yml", OfficeApp::doc},
        {"ini", OfficeApp::doc},
        {"cfg", OfficeApp::doc},
        {"conf", OfficeApp::doc},
        {"log", OfficeApp::doc},
        {"xlsx", OfficeApp::sheets},
        {"xlsm", OfficeApp::sheets},
        {"csv", OfficeApp::sheets},
        {"tsv", OfficeApp::sheets},
        {"pptx", OfficeApp::slides},
        {"pdf", OfficeApp::pdf},
        {"vxl", OfficeApp::lumra},
        {"zip", OfficeApp::files},
        // Any case.
        {"DOCX", OfficeApp::doc},
        {"DocX", OfficeApp::doc},
        {"VXL", OfficeApp::lumra},
        // Older office formats, videos, pictures and the empty extension open in no app.
        {"doc", std::nullopt},
        {"xls", std::nullopt},
        {"ppt", std::nullopt},
        {"mp4", std::nullopt},
        {"mov", std::nullopt},
        {"png", std::nullopt},
        {"", std::nullopt},
        // No trimming and no prefix matching.
        {".docx", std::nullopt},
        {"docx ", std::nullopt},
        {" docx", std::nullopt},
        {"doc.x", std::nullopt},
        {"docxx", std::nullopt},
    };
    for (const auto& [extension, app] : cases) {
        EXPECT_EQ(officeAppFromExtension(extension), app) << '"' << extension << '"';
    }
}

// An empty url stands for having no address at all.
struct UrlCase {
    std::optional<std::string> url;
    std::optional<OfficeApp> app;
};

// Only the host app counts, and the query and fragment are ignored. Empty components are skipped,
// and a percent-escaped component is unescaped before matching. The component itself is
// case-sensitive, so Sheets finds nothing.
TEST(OfficeAppTest, AppOfUrlIsTheFirstNonEmptyPathComponent) {
    const UrlCase cases[] = {
        {std::nullopt, std::nullopt},
        {"vxoffice://app/index.html", std::nullopt},
        {"vxoffice://app/", std::nullopt},
        {"vxoffice://app", std::nullopt},
        {"vxoffice://app//video/index.html", OfficeApp::video},
        {"vxoffice://app/Sheets/index.html", std::nullopt},
        {"vxoffice://app/sheets/editor.html?id=doc", OfficeApp::sheets},
        {"vxoffice://app/index.html?app=doc#doc", std::nullopt},
        {"vxoffice://doc/index.html", std::nullopt},
        {"vxoffice://app/slides", OfficeApp::slides},
        {"vxoffice://app/%6Cumra/index.html", OfficeApp::lumra},
        {"vxoffice://app/nope/index.html", std::nullopt},
        {"not a url", std::nullopt},
    };
    for (const auto& [url, app] : cases) {
        EXPECT_EQ(officeAppFromURL(url), app) << url.value_or("(none)");
    }
}

TEST(OfficeAppTest, VideoExtensionsAreTheThreeLowerCaseOnes) {
    // The set compares with std::less<>. contains is case-sensitive, so MP4 is absent.
    EXPECT_EQ(videoExtensions(), (std::set<std::string, std::less<>>{"mp4", "m4v", "mov"}));
    EXPECT_FALSE(videoExtensions().contains("MP4"));
}

TEST(OfficeAppTest, AppUrlKeepsThePathAndFallsBackToTheStartPage) {
    EXPECT_EQ(appURL("sheets/index.html?new=1"), "vxoffice://app/sheets/index.html?new=1");
    EXPECT_EQ(appURL("doc/editor.html?id=a%20b&find=x"),
              "vxoffice://app/doc/editor.html?id=a%20b&find=x");
    EXPECT_EQ(appURL("index.html"), "vxoffice://app/index.html");
    EXPECT_EQ(appURL("doc/editor.html?id=a b"), "vxoffice://app/index.html");
}

}  // namespace
}  // namespace vx
