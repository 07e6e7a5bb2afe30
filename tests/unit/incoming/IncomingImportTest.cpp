/*
 * Checks what the host does when a batch of files is opened. Videos go to the video library in a
 * single import call and are taken out of the batch. Every other file is copied into the incoming
 * folder under "<n>_<name>", where n counts up over the remaining files, so a file no app opens
 * still uses up its number. Each copy is recorded in the context's pending list. The first
 * openable file picks the app page, which is loaded, told by script, or opened in a new scene.
 * When nothing can be opened, the formats alert runs, but only once a page has loaded.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "IncomingFixture.h"
#include "webhost/IncomingFolder.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Run as a script when nothing in the batch can be opened; tests compare it character for
// character with what the view recorded.
constexpr const char* kFormatsAlert =
    "alert('VX Office opens Lumra pages (.vxl), Word (.docx), Excel (.xlsx, .csv), PowerPoint "
    "(.pptx), PDF and text files (.txt, .rtf, .md, .json, .xml, .html). For an older .doc, .xls or "
    ".ppt file, save it in the newer format first.')";
// Run in the target app's page when it has already loaded, instead of reloading it; the guard does
// nothing if the page defines no such function.
constexpr const char* kIncomingCall = "window.vxIncoming && window.vxIncoming()";
// Run in the shown video page after the library reports stored videos, in place of loading that
// page again.
constexpr const char* kVideoActivate = "window.vxOnActivate && window.vxOnActivate()";

// Names directly inside folder, without recursing, collected in a set so comparisons ignore
// directory order; directory_iterator throws if the folder is missing, so tests that expect no
// folder check fs::exists instead.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class IncomingImportTest : public IncomingFixture {
protected:
    // Script sources the host's view has run, in the order they ran.
    std::vector<std::string> scriptsOf(const WebViewController& host) {
        return viewOf(host).scriptSources();
    }
};

// --- Videos first -----------------------------------------------------------------------------

TEST_F(IncomingImportTest, AVideoGoesToTheLibraryAndTheDocumentIsNumberedOne) {
    auto host = shownController();
    auto clip = userFile("clip.MOV");
    auto notes = userFile("notes.docx", "hello");

    // The clip is taken out for the library before numbering, so notes, second in the batch,
    // becomes 1_notes.docx.
    host->openIncoming({clip, notes});

    ASSERT_EQ(videos_->imports.size(), 1u);
    EXPECT_THAT(videos_->imports[0].files, ElementsAre(clip));
    // With move false the library copies, so the clip is still on disk after the import (checked
    // at the end).
    EXPECT_FALSE(videos_->imports[0].move);
    EXPECT_EQ(namesIn(incomingDir()), std::set<std::string>{"1_notes.docx"});
    ASSERT_EQ(context_.pendingIncoming.size(), 1u);
    EXPECT_EQ(context_.pendingIncoming[0]["url"], "/incoming/1_notes.docx");
    // Only the start page and the doc page have loaded; the video page waits until the library
    // calls done.
    EXPECT_THAT(loadedUrls(*host),
                ElementsAre("vxoffice://app/index.html", "vxoffice://app/doc/index.html"));

    // The library stored the video: the video page comes up.
    videos_->imports[0].done({Json{{"id", "v1234"}}});
    // A done result holding a stored id is what brings up the video page.
    EXPECT_EQ(loadedUrls(*host).back(), "vxoffice://app/video/index.html");
    EXPECT_TRUE(fs::exists(clip));
}

TEST_F(IncomingImportTest, OnlyVideosLeaveTheIncomingFolderAndThePendingListAlone) {
    auto host = shownController();
    // An entry left by an earlier import; a batch of only videos must keep it.
    context_.pendingIncoming = {Json{{"name", "waiting.docx"}}};

    host->openIncoming({userFile("a.mp4"), userFile("b.m4v")});

    ASSERT_EQ(videos_->imports.size(), 1u);
    // Both videos share one import call rather than one call each.
    EXPECT_EQ(videos_->imports[0].files.size(), 2u);
    // With no document in the batch the folder is never created, not just left empty.
    EXPECT_FALSE(fs::exists(incomingDir()));
    EXPECT_EQ(context_.pendingIncoming.size(), 1u);
    EXPECT_THAT(scriptsOf(*host), IsEmpty());
}

TEST_F(IncomingImportTest, StoredVideosRefreshTheVideoPageWhenItIsShown) {
    // Here the video page is already the shown page, so done should refresh it instead of
    // reloading.
    auto host = shownController("video/index.html");
    host->openIncoming({userFile("a.mp4")});

    videos_->imports[0].done({Json{{"id", "v1000"}}});

    EXPECT_THAT(scriptsOf(*host), ElementsAre(kVideoActivate));
    // Still only the initial load: the refresh came from the kVideoActivate script.
    EXPECT_EQ(loadedUrls(*host).size(), 1u);
}

TEST_F(IncomingImportTest, NoVideoStoredOrNoHostLeftChangesNothing) {
    auto host = shownController();
    host->openIncoming({userFile("a.mp4")});
    host->openIncoming({userFile("b.mp4")});

    // An empty result means nothing was stored, so no page is loaded.
    videos_->imports[0].done({});
    EXPECT_EQ(loadedUrls(*host).size(), 1u);

    // The controller is destroyed while its second import is still pending.
    host.reset();
    videos_->imports[1].done({Json{{"id", "v1000"}}});  // must not reach a freed host
}

TEST_F(IncomingImportTest, TheStandInLibraryStoresNothingAndNothingFollows) {
    // NoVideoImport is put in the context before the controller is made, so the controller uses it
    // for videos.
    context_.videoImport = std::make_shared<NoVideoImport>();
    auto host = shownController();

    host->openIncoming({userFile("a.mp4")});

    // Only the initial load and no script: nothing follows the video batch.
    EXPECT_EQ(loadedUrls(*host).size(), 1u);
    EXPECT_THAT(scriptsOf(*host), IsEmpty());
}

// --- Copies and records -----------------------------------------------------------------------

TEST_F(IncomingImportTest, AnUnknownFileThenASpreadsheetCopiesOnlyTheSpreadsheetAsNumberTwo) {
    auto host = shownController();

    // notes.xyz takes number 1 but is not copied, so the spreadsheet becomes 2_budget.xlsx; its
    // record size 5 is the byte count of "12345".
    host->openIncoming({userFile("notes.xyz"), userFile("budget.xlsx", "12345")});

    EXPECT_EQ(namesIn(incomingDir()), std::set<std::string>{"2_budget.xlsx"});
    ASSERT_EQ(context_.pendingIncoming.size(), 1u);
    EXPECT_EQ(
        context_.pendingIncoming[0],
        (Json{{"name", "budget.xlsx"},
              {"url", "/incoming/2_budget.xlsx"},
              {"size", 5},
              {"mime", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}}));
    // The sheets page is loaded because the spreadsheet is the first file an app opens.
    EXPECT_EQ(loadedUrls(*host).back(), "vxoffice://app/sheets/index.html");
}

TEST_F(IncomingImportTest, TheFirstFileAnAppOpensChoosesThePageAndEveryCopyIsRecordedInOrder) {
    auto host = shownController();

    // old.doc is not openable, so slides.PPTX (extension matched regardless of case) picks the
    // page even though two openable files follow it.
    host->openIncoming({userFile("old.doc"), userFile("slides.PPTX"), userFile("notes.txt", "ab"),
                        userFile("page.vxl")});

    EXPECT_EQ(namesIn(incomingDir()),
              (std::set<std::string>{"2_slides.PPTX", "3_notes.txt", "4_page.vxl"}));
    ASSERT_EQ(context_.pendingIncoming.size(), 3u);
    EXPECT_EQ(context_.pendingIncoming[0]["name"], "slides.PPTX");
    EXPECT_EQ(context_.pendingIncoming[1]["mime"], "text/plain; charset=utf-8");
    // 2 is the byte count of the contents "ab".
    EXPECT_EQ(context_.pendingIncoming[1]["size"], 2);
    EXPECT_EQ(context_.pendingIncoming[2]["mime"], "application/vnd.vx.lumra+zip");
    EXPECT_EQ(loadedUrls(*host).back(), "vxoffice://app/slides/index.html");
}

// file is the name given to userFile; name and url are what the record must hold for it.
struct NameCase {
    std::string file;
    std::string name;
    std::string url;
};

// Prints only the expected url, which is enough to tell the cases apart in failure messages.
std::ostream& operator<<(std::ostream& out, const NameCase& c) {
    return out << c.url;
}

class IncomingNameTest : public IncomingFixture, public ::testing::WithParamInterface<NameCase> {};

TEST_P(IncomingNameTest, RecordsTheSafeNameAndItsEscapedPath) {
    auto host = shownController();

    // One file per batch, so its copy is always number 1.
    host->openIncoming({userFile(GetParam().file)});

    ASSERT_EQ(context_.pendingIncoming.size(), 1u);
    EXPECT_EQ(context_.pendingIncoming[0]["name"], GetParam().name);
    EXPECT_EQ(context_.pendingIncoming[0]["url"], GetParam().url);
    EXPECT_EQ(namesIn(incomingDir()), std::set<std::string>{"1_" + GetParam().name});
}

// Worked cases: ':' and '?' become '_' in the stored name; a space, '%' and '#' are
// percent-encoded only in the url (%20, %25, %23); ";=&+@," stay as they are; the UTF-8 bytes of
// each é are percent-encoded; a leading space is dropped and a line feed becomes '_'.
INSTANTIATE_TEST_SUITE_P(
    Names, IncomingNameTest,
    ::testing::Values(
        NameCase{"my report.docx", "my report.docx", "/incoming/1_my%20report.docx"},
        NameCase{"Q1: plan?.docx", "Q1_ plan_.docx", "/incoming/1_Q1_%20plan_.docx"},
        NameCase{"100% #1.md", "100% #1.md", "/incoming/1_100%25%20%231.md"},
        NameCase{"a;b=c&d+e@f,g.txt", "a;b=c&d+e@f,g.txt", "/incoming/1_a;b=c&d+e@f,g.txt"},
        NameCase{"été.csv", "été.csv", "/incoming/1_%C3%A9t%C3%A9.csv"},
        NameCase{" line\nbreak.txt", "line_break.txt", "/incoming/1_line_break.txt"}));

TEST_F(IncomingImportTest, ANewImportEmptiesTheFolderAndReplacesThePendingList) {
    auto host = shownController();
    host->openIncoming({userFile("first.docx"), userFile("second.docx")});

    // The second batch removes 1_first.docx and 2_second.docx and replaces the two records;
    // nothing is appended.
    host->openIncoming({userFile("third.pdf")});

    EXPECT_EQ(namesIn(incomingDir()), std::set<std::string>{"1_third.pdf"});
    ASSERT_EQ(context_.pendingIncoming.size(), 1u);
    EXPECT_EQ(context_.pendingIncoming[0]["name"], "third.pdf");
}

// Files opened from a folder named like the system's documents inbox are the user's own: they are
// copied, never removed, whether an app opens them or not.
TEST_F(IncomingImportTest, SourceFilesInAFolderNamedDocumentsInboxStayOnDisk) {
    auto host = shownController();
    auto opened = userFile("Documents/Inbox/report.docx");
    auto skipped = userFile("Documents/Inbox/old.doc");

    host->openIncoming({opened, skipped});
    // A second batch holding only the skipped file, which also leaves it in place.
    host->openIncoming({skipped});

    EXPECT_TRUE(fs::exists(opened));
    EXPECT_TRUE(fs::exists(skipped));
}

// --- Which page shows the files ---------------------------------------------------------------

TEST_F(IncomingImportTest, WithADocumentOpenAndSeveralWindowsTheFilesOpenInANewWindow) {
    // A controller in a scene with a document open, while several windows are allowed.
    auto host = controllerInScene("doc/editor.html?id=a");
    host->setOpenDocument("a", OfficeApp::doc, "Letter");

    host->openIncoming({userFile("budget.csv")});

    // The sheets page is asked for in a new scene, requested by this scene, while the host keeps
    // its page and runs no script; the copy is still recorded.
    ASSERT_EQ(windows_.sceneRequests.size(), 1u);
    EXPECT_EQ(windows_.sceneRequests[0].activity.path(), "sheets/index.html");
    EXPECT_EQ(windows_.sceneRequests[0].requester.lock(), scene_);
    EXPECT_EQ(loadedUrls(*host).size(), 1u);
    EXPECT_THAT(scriptsOf(*host), IsEmpty());
    EXPECT_EQ(context_.pendingIncoming.size(), 1u);
}

TEST_F(IncomingImportTest, WithADocumentOpenInTheOnlyWindowTheEditorSavesFirst) {
    // Only one window is allowed, so the open document has to make way in this same host.
    windows_.multipleWindows = false;
    auto host = shownController("doc/editor.html?id=a");
    host->setOpenDocument("a", OfficeApp::doc, "Letter");

    host->openIncoming({userFile("budget.csv")});
    // The keep-safe script runs first, letting the editor save before the page changes.
    EXPECT_THAT(scriptsOf(*host), ElementsAre(WebViewController::kKeepSafeScript));
    // Advancing the main queue's clock by 0.35 lets the delayed load run.
    platform_.queue().advance(0.35);

    EXPECT_EQ(loadedUrls(*host).back(), "vxoffice://app/sheets/index.html");
    EXPECT_TRUE(windows_.sceneRequests.empty());
}

TEST_F(IncomingImportTest, TheLoadedPageOfTheTargetAppIsToldInsteadOfReloaded) {
    auto host = shownController("sheets/index.html");
    // Marks the sheets page as finished loading, so the host can call into it.
    finishLoading(*host, "vxoffice://app/sheets/index.html");

    host->openIncoming({userFile("budget.xlsx")});

    // The loaded page is told through kIncomingCall; no second load happens.
    EXPECT_THAT(scriptsOf(*host), ElementsAre(kIncomingCall));
    EXPECT_EQ(loadedUrls(*host).size(), 1u);
}

TEST_F(IncomingImportTest, ThePageOfTheTargetAppNotYetLoadedIsLoadedAgain) {
    auto host = shownController("sheets/index.html");

    host->openIncoming({userFile("budget.xlsx")});

    // The sheets page is set but has not finished loading, so no script is run and the same url is
    // loaded a second time.
    EXPECT_THAT(scriptsOf(*host), IsEmpty());
    EXPECT_THAT(loadedUrls(*host), ElementsAre("vxoffice://app/sheets/index.html",
                                               "vxoffice://app/sheets/index.html"));
}

// --- Nothing to open --------------------------------------------------------------------------

TEST_F(IncomingImportTest, OnlyUnknownFilesShowTheFormatsAlertAndEmptyTheFolder) {
    auto host = shownController();
    finishLoading(*host, "vxoffice://app/index.html");
    // An earlier batch fills the folder and the pending list; both are snapshotted next.
    host->openIncoming({userFile("earlier.docx")});
    const auto pending = context_.pendingIncoming;
    const auto loads = loadedUrls(*host).size();

    // Every file here is unknown by extension: old formats and a name with none.
    host->openIncoming({userFile("old.doc"), userFile("old.xls"), userFile("README")});

    EXPECT_THAT(scriptsOf(*host), ElementsAre(kFormatsAlert));
    // The folder is kept but emptied, while the pending list and the page stay as they were before
    // this batch.
    EXPECT_TRUE(fs::is_directory(incomingDir()));
    EXPECT_THAT(namesIn(incomingDir()), IsEmpty());
    EXPECT_EQ(context_.pendingIncoming, pending);
    EXPECT_EQ(loadedUrls(*host).size(), loads);
}

TEST_F(IncomingImportTest, NoCopySucceedingAlsoShowsTheFormatsAlert) {
    auto host = shownController();
    finishLoading(*host, "vxoffice://app/index.html");
    // A directory whose name ends in .docx, so it passes the extension check but cannot be copied.
    const auto folderNamedLikeADocument = folder_ / "home" / "folder.docx";
    fs::create_directories(folderNamedLikeADocument);

    // Both files look openable but neither copy succeeds, which counts as nothing to open.
    host->openIncoming({folderNamedLikeADocument, folder_ / "home" / "missing.pdf"});

    EXPECT_THAT(scriptsOf(*host), ElementsAre(kFormatsAlert));
    EXPECT_THAT(context_.pendingIncoming, IsEmpty());
}

TEST_F(IncomingImportTest, BeforeThePageHasLoadedNothingToOpenShowsNoAlert) {
    auto host = shownController();

    // Nothing has finished loading, so the alert has no page to run in.
    host->openIncoming({userFile("old.ppt")});

    EXPECT_THAT(scriptsOf(*host), IsEmpty());
}

// --- The folder on its own --------------------------------------------------------------------

class IncomingFolderTest : public IncomingFixture {};

TEST_F(IncomingFolderTest, AFailedCopyIsReportedOnTheConsoleAndGetsNoRecord) {
    std::ostringstream console;
    // refill is driven directly here; failures are written to the console stream passed in.
    IncomingFolder incoming(incomingDir(), console);
    auto missing = folder_ / "home" / "my plan.docx";
    auto present = userFile("kept.docx");

    // The missing file takes number 1, so the copied one becomes 2_kept.docx.
    auto import = incoming.refill({missing, present});

    // The target app still comes from the first file, even though its copy failed.
    EXPECT_EQ(import.targetApp, OfficeApp::doc);
    ASSERT_EQ(import.records.size(), 1u);
    EXPECT_EQ(import.records[0]["url"], "/incoming/2_kept.docx");
    const std::string expectedStart =
        "VXOffice: could not copy file://" + (folder_ / "home").string() + "/my%20plan.docx: ";
    // rfind from position 0 returning 0 means the output starts with the expected text: the file
    // url, with its space encoded.
    EXPECT_EQ(console.str().rfind(expectedStart, 0), 0u) << console.str();
    // At least one character beyond the prefix and the final line feed, so some reason follows the
    // colon.
    EXPECT_GT(console.str().size(), expectedStart.size() + 1);
    EXPECT_EQ(console.str().back(), '\n');
}

TEST_F(IncomingFolderTest, TheTargetAppComesFromTheFirstOpenableFileEvenWhenItsCopyFails) {
    std::ostringstream console;
    IncomingFolder incoming(incomingDir(), console);

    // missing.pptx is the first openable file; its copy fails, yet it still chooses slides as the
    // app.
    auto import = incoming.refill({folder_ / "home" / "missing.pptx", userFile("notes.md")});

    EXPECT_EQ(import.targetApp, OfficeApp::slides);
    ASSERT_EQ(import.records.size(), 1u);
    EXPECT_EQ(import.records[0]["name"], "notes.md");
}

}  // namespace
}  // namespace vx::test
