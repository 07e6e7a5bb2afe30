/*
 * Tests how a controller takes files opened from outside: videos go to the video library, other
 * files are copied off the main thread into a numbered incoming folder, described in the context's
 * pending list, and shown by the page of the app chosen by the first openable file. Tests call
 * openIncoming, then run held background work and drain the main queue so copies finish and get
 * recorded. A copy's number is its place among the opened files that are not videos, skipped ones
 * included. The last group drives IncomingFolder directly, with a logger for failed copies and a
 * callback asked before each piece whether to give up.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "IncomingFixture.h"
#include "core/Files.h"
#include "fakes/FileKinds.h"
#include "fakes/RecordingLogger.h"
#include "webhost/IncomingFiles.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Run in a loaded page when none of the files can be opened; it lists the supported formats.
constexpr const char* kFormatsAlert =
    "alert('VX Office opens Lumra pages (.vxl), Word (.docx), Excel (.xlsx, .csv), PowerPoint "
    "(.pptx), PDF and text files (.txt, .rtf, .md, .json, .xml, .html). For an older .doc, .xls or "
    ".ppt file, save it in the newer format first.')";
// Guarded calls for a page that is already loaded: the first tells it new incoming records wait,
// the second asks the video page to refresh, and each does nothing if the page lacks the function.
constexpr const char* kIncomingCall = "window.vxIncoming && window.vxIncoming()";
constexpr const char* kVideoActivate = "window.vxOnActivate && window.vxOnActivate()";

// directory_iterator throws on a missing folder, so tests check existence first wherever the
// folder may be absent.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class IncomingImportTest : public IncomingFixture {
protected:
    // Scripts run in the controller's web view, in the order they were run.
    std::vector<std::string> scriptsOf(const WebViewController& controller) {
        return viewOf(controller).scriptSources();
    }
};

// --- Videos first -----------------------------------------------------------------------------

TEST_F(IncomingImportTest, AVideoGoesToTheLibraryAndTheDocumentIsNumberedOne) {
    // The video is handed to the library without being moved and takes no number, so the document
    // is 1; the doc page loads at once, and the video page only after the library reports a stored
    // item.
    auto controller = shownController();
    auto clip = userFile("clip.MOV");
    auto notes = userFile("notes.docx", "hello");

    controller->openIncoming({clip, notes});
    platform_.queue().drain();

    ASSERT_EQ(videos_->imports.size(), 1u);
    EXPECT_THAT(videos_->imports[0].files, ElementsAre(clip));
    EXPECT_FALSE(videos_->imports[0].move);
    EXPECT_EQ(namesIn(incomingDir()), std::set<std::string>{"1_notes.docx"});
    ASSERT_EQ(context_.pendingIncoming.size(), 1u);
    EXPECT_EQ(context_.pendingIncoming[0]["url"], "/incoming/1_notes.docx");
    EXPECT_THAT(loadedUrls(*controller),
                ElementsAre("vxoffice://app/index.html", "vxoffice://app/doc/index.html"));

    // The library stored the video: the video page comes up.
    videos_->imports[0].done({Json{{"id", "v1234"}}});
    EXPECT_EQ(loadedUrls(*controller).back(), "vxoffice://app/video/index.html");
    EXPECT_TRUE(fs::exists(clip));
}

// With videos only, the incoming folder is never created, the waiting record stays and no script
// runs.
TEST_F(IncomingImportTest, OnlyVideosLeaveTheIncomingFolderAndThePendingListAlone) {
    auto controller = shownController();
    context_.pendingIncoming = {Json{{"name", "waiting.docx"}}};

    controller->openIncoming({userFile("a.mp4"), userFile("b.m4v")});
    platform_.queue().drain();

    ASSERT_EQ(videos_->imports.size(), 1u);
    EXPECT_EQ(videos_->imports[0].files.size(), 2u);
    EXPECT_FALSE(fs::exists(incomingDir()));
    EXPECT_EQ(context_.pendingIncoming.size(), 1u);
    EXPECT_THAT(scriptsOf(*controller), IsEmpty());
}

TEST_F(IncomingImportTest, StoredVideosRefreshTheVideoPageWhenItIsShown) {
    // The video page is already the start page, so a stored video runs the refresh call and loads
    // nothing new.
    auto controller = shownController("video/index.html");
    controller->openIncoming({userFile("a.mp4")});
    platform_.queue().drain();

    videos_->imports[0].done({Json{{"id", "v1000"}}});

    EXPECT_THAT(scriptsOf(*controller), ElementsAre(kVideoActivate));
    EXPECT_EQ(loadedUrls(*controller).size(), 1u);
}

TEST_F(IncomingImportTest, NoVideoStoredOrNoControllerLeftChangesNothing) {
    auto controller = shownController();
    controller->openIncoming({userFile("a.mp4")});
    platform_.queue().drain();
    controller->openIncoming({userFile("b.mp4")});
    platform_.queue().drain();

    // An empty result from the library changes no page; the second result arrives after the
    // controller is freed and must be ignored.
    videos_->imports[0].done({});
    EXPECT_EQ(loadedUrls(*controller).size(), 1u);

    controller.reset();
    videos_->imports[1].done({Json{{"id", "v1000"}}});  // must not reach a freed controller
}

TEST_F(IncomingImportTest, TheStandInLibraryStoresNothingAndNothingFollows) {
    // With this importer in the context, opening a video loads no page and runs no script.
    context_.videoImport = std::make_shared<NoVideoImport>();
    auto controller = shownController();

    controller->openIncoming({userFile("a.mp4")});
    platform_.queue().drain();

    EXPECT_EQ(loadedUrls(*controller).size(), 1u);
    EXPECT_THAT(scriptsOf(*controller), IsEmpty());
}

// --- Copies and records -----------------------------------------------------------------------

TEST_F(IncomingImportTest, AnUnknownFileThenASpreadsheetCopiesOnlyTheSpreadsheetAsNumberTwo) {
    auto controller = shownController();

    // The unknown file takes number 1 but is not copied, so the spreadsheet is 2; its record holds
    // the original name, the escaped url, the five-byte size and the spreadsheet MIME type, and
    // the sheets page loads.
    controller->openIncoming({userFile("notes.xyz"), userFile("budget.xlsx", "12345")});
    platform_.queue().drain();

    EXPECT_EQ(namesIn(incomingDir()), std::set<std::string>{"2_budget.xlsx"});
    ASSERT_EQ(context_.pendingIncoming.size(), 1u);
    EXPECT_EQ(
        context_.pendingIncoming[0],
        (Json{{"name", "budget.xlsx"},
              {"url", "/incoming/2_budget.xlsx"},
              {"size", 5},
              {"mime", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}}));
    EXPECT_EQ(loadedUrls(*controller).back(), "vxoffice://app/sheets/index.html");
}

TEST_F(IncomingImportTest, TheFirstFileAnAppOpensChoosesThePageAndEveryCopyIsRecordedInOrder) {
    auto controller = shownController();

    // old.doc is skipped yet numbered 1; slides.PPTX is the first openable file, so its uppercase
    // extension still selects the slides page, while records keep the opened order with each
    // file's MIME type and size.
    controller->openIncoming({userFile("old.doc"), userFile("slides.PPTX"),
                              userFile("notes.txt", "ab"), userFile("page.vxl")});
    platform_.queue().drain();

    EXPECT_EQ(namesIn(incomingDir()),
              (std::set<std::string>{"2_slides.PPTX", "3_notes.txt", "4_page.vxl"}));
    ASSERT_EQ(context_.pendingIncoming.size(), 3u);
    EXPECT_EQ(context_.pendingIncoming[0]["name"], "slides.PPTX");
    EXPECT_EQ(context_.pendingIncoming[1]["mime"], "text/plain; charset=utf-8");
    EXPECT_EQ(context_.pendingIncoming[1]["size"], 2);
    EXPECT_EQ(context_.pendingIncoming[2]["mime"], "application/vnd.vx.lumra+zip");
    EXPECT_EQ(loadedUrls(*controller).back(), "vxoffice://app/slides/index.html");
}

// One row: the file as opened, the name its record should hold, and its url.
struct NameCase {
    std::string file;
    std::string name;
    std::string url;
};

std::ostream& operator<<(std::ostream& out, const NameCase& c) {
    return out << c.url;
}

class IncomingNameTest : public IncomingFixture, public ::testing::WithParamInterface<NameCase> {};

// Colons, question marks and line breaks become underscores and a leading space is dropped; in the
// url, spaces, percent signs, hashes and non-ASCII letters are percent-escaped while ; = & + @ and
// commas stay.
TEST_P(IncomingNameTest, RecordsTheSafeNameAndItsEscapedPath) {
    auto controller = shownController();

    controller->openIncoming({userFile(GetParam().file)});
    platform_.queue().drain();

    ASSERT_EQ(context_.pendingIncoming.size(), 1u);
    EXPECT_EQ(context_.pendingIncoming[0]["name"], GetParam().name);
    EXPECT_EQ(context_.pendingIncoming[0]["url"], GetParam().url);
    EXPECT_EQ(namesIn(incomingDir()), std::set<std::string>{"1_" + GetParam().name});
}

INSTANTIATE_TEST_SUITE_P(
    Names, IncomingNameTest,
    ::testing::Values(
        NameCase{"my report.docx", "my report.docx", "/incoming/1_my%20report.docx"},
        NameCase{"Q1: plan?.docx", "Q1_ plan_.docx", "/incoming/1_Q1_%20plan_.docx"},
        NameCase{"100% #1.md", "100% #1.md", "/incoming/1_100%25%20%231.md"},
        NameCase{"a;b=c&d+e@f,g.txt", "a;b=c&d+e@f,g.txt", "/incoming/1_a;b=c&d+e@f,g.txt"},
        NameCase{"été.csv", "été.csv", "/incoming/1_%C3%A9t%C3%A9.csv"},
        NameCase{" line\nbreak.txt", "line_break.txt", "/incoming/1_line_break.txt"}));

// A second import empties the folder and replaces the pending list rather than extending it, so
// third.pdf alone remains, as number 1.
TEST_F(IncomingImportTest, ANewImportEmptiesTheFolderAndReplacesThePendingList) {
    auto controller = shownController();
    controller->openIncoming({userFile("first.docx"), userFile("second.docx")});
    platform_.queue().drain();

    controller->openIncoming({userFile("third.pdf")});
    platform_.queue().drain();

    EXPECT_EQ(namesIn(incomingDir()), std::set<std::string>{"1_third.pdf"});
    ASSERT_EQ(context_.pendingIncoming.size(), 1u);
    EXPECT_EQ(context_.pendingIncoming[0]["name"], "third.pdf");
}

// Files opened from a folder named like the system's documents inbox are the user's own: they are
// copied, never removed, whether an app opens them or not.
TEST_F(IncomingImportTest, SourceFilesInAFolderNamedDocumentsInboxStayOnDisk) {
    // The skipped .doc is opened twice, once beside an openable file and once alone, so both paths
    // must leave it in place.
    auto controller = shownController();
    auto opened = userFile("Documents/Inbox/report.docx");
    auto skipped = userFile("Documents/Inbox/old.doc");

    controller->openIncoming({opened, skipped});
    platform_.queue().drain();
    controller->openIncoming({skipped});
    platform_.queue().drain();

    EXPECT_TRUE(fs::exists(opened));
    EXPECT_TRUE(fs::exists(skipped));
}

// --- Which page shows the files ---------------------------------------------------------------

TEST_F(IncomingImportTest, WithADocumentOpenAndSeveralWindowsTheFilesOpenInANewWindow) {
    // In a scene with a document open and several windows allowed, the files go to a new sheets
    // window requested by this scene; this page neither reloads nor runs a script, yet the record
    // is still pending.
    auto controller = controllerInScene("doc/editor.html?id=a");
    controller->setOpenDocument("a", OfficeApp::doc, "Letter");

    controller->openIncoming({userFile("budget.csv")});
    platform_.queue().drain();

    ASSERT_EQ(windows_.sceneRequests.size(), 1u);
    EXPECT_EQ(windows_.sceneRequests[0].activity.path(), "sheets/index.html");
    EXPECT_EQ(windows_.sceneRequests[0].requester.lock(), scene_);
    EXPECT_EQ(loadedUrls(*controller).size(), 1u);
    EXPECT_THAT(scriptsOf(*controller), IsEmpty());
    EXPECT_EQ(context_.pendingIncoming.size(), 1u);
}

TEST_F(IncomingImportTest, WithADocumentOpenInTheOnlyWindowTheEditorSavesFirst) {
    // With only one window possible, the editor is first asked to keep its work with the keep-safe
    // script, and the sheets page is loaded once the queue's timed work runs.
    windows_.multipleWindows = false;
    auto controller = shownController("doc/editor.html?id=a");
    controller->setOpenDocument("a", OfficeApp::doc, "Letter");

    controller->openIncoming({userFile("budget.csv")});
    platform_.queue().drain();
    EXPECT_THAT(scriptsOf(*controller), ElementsAre(WebViewController::kKeepSafeScript));
    platform_.queue().advance(0.35);

    EXPECT_EQ(loadedUrls(*controller).back(), "vxoffice://app/sheets/index.html");
    EXPECT_TRUE(windows_.sceneRequests.empty());
}

TEST_F(IncomingImportTest, TheLoadedPageOfTheTargetAppIsToldInsteadOfReloaded) {
    // The sheets page has finished loading, so it is told through the incoming call instead of
    // being loaded again.
    auto controller = shownController("sheets/index.html");
    finishLoading(*controller, "vxoffice://app/sheets/index.html");

    controller->openIncoming({userFile("budget.xlsx")});
    platform_.queue().drain();

    EXPECT_THAT(scriptsOf(*controller), ElementsAre(kIncomingCall));
    EXPECT_EQ(loadedUrls(*controller).size(), 1u);
}

TEST_F(IncomingImportTest, ThePageOfTheTargetAppNotYetLoadedIsLoadedAgain) {
    // The page was requested but never finished loading, so it is loaded again instead of
    // receiving a script.
    auto controller = shownController("sheets/index.html");

    controller->openIncoming({userFile("budget.xlsx")});
    platform_.queue().drain();

    EXPECT_THAT(scriptsOf(*controller), IsEmpty());
    EXPECT_THAT(loadedUrls(*controller), ElementsAre("vxoffice://app/sheets/index.html",
                                                     "vxoffice://app/sheets/index.html"));
}

// --- Copies off the main thread -----------------------------------------------------------------

TEST_F(IncomingImportTest, CopiesAreMadeOffTheMainThreadThenRecordedThenOpened) {
    auto controller = shownController();
    // Holding background work exposes each stage: nothing copied after the first drain, copies
    // made when held work runs, and records and the page change only after the main queue drains
    // again, replacing the waiting record.
    auto& background = platform_.holdBackgroundWork();
    context_.pendingIncoming = {Json{{"name", "waiting.docx"}}};

    controller->openIncoming({userFile("letter.docx"), userFile("budget.xlsx")});
    platform_.queue().drain();

    // The main thread only handed the work over.
    EXPECT_FALSE(fs::exists(incomingDir()));
    ASSERT_EQ(background.held.size(), 1u);

    background.runAll();
    // Copied, but neither recorded nor opened until the main thread hears of it.
    EXPECT_EQ(namesIn(incomingDir()), (std::set<std::string>{"1_letter.docx", "2_budget.xlsx"}));
    ASSERT_EQ(context_.pendingIncoming.size(), 1u);
    EXPECT_EQ(context_.pendingIncoming[0]["name"], "waiting.docx");
    EXPECT_EQ(loadedUrls(*controller).size(), 1u);

    platform_.queue().drain();
    ASSERT_EQ(context_.pendingIncoming.size(), 2u);
    EXPECT_EQ(context_.pendingIncoming[0]["name"], "letter.docx");
    EXPECT_EQ(loadedUrls(*controller).back(), "vxoffice://app/doc/index.html");
}

// The later import wins, whichever copy gets to run first: the folder holds its copies alone and
// only its page comes up.
TEST_F(IncomingImportTest, ALaterImportOvertakesOneStillCopying) {
    // Each run clears the shared pending list and uses a new controller, holds both copy jobs and
    // runs either one first, index 0 being the earlier import's; the later import must keep only
    // its copy, its record and the sheets page.
    for (const std::size_t runFirst : {0u, 1u}) {
        SCOPED_TRACE(runFirst == 0 ? "earlier copies run first" : "later copies run first");
        context_.pendingIncoming.clear();
        auto controller = shownController();
        auto& background = platform_.holdBackgroundWork();

        controller->openIncoming({userFile("first.docx")});
        controller->openIncoming({userFile("second.xlsx")});
        background.run(runFirst);
        background.runAll();
        platform_.queue().drain();

        EXPECT_EQ(namesIn(incomingDir()), std::set<std::string>{"1_second.xlsx"});
        ASSERT_EQ(context_.pendingIncoming.size(), 1u);
        EXPECT_EQ(context_.pendingIncoming[0]["name"], "second.xlsx");
        EXPECT_THAT(loadedUrls(*controller),
                    ElementsAre("vxoffice://app/index.html", "vxoffice://app/sheets/index.html"));
    }
}

TEST_F(IncomingImportTest, AnImportOvertakenAfterItsCopiesWereMadeOpensNothing) {
    struct Case {
        const char* later;
        std::size_t pending;
        std::vector<std::string> scripts;
        std::size_t loads;
    };
    // A later spreadsheet loads the sheets page and records one file; a later unopenable file
    // shows the formats alert, records nothing and loads no page; neither may bring up the first
    // import's doc page.
    const Case cases[] = {
        {"second.xlsx", 1, {}, 2},
        {"old.doc", 0, {kFormatsAlert}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.later);
        context_.pendingIncoming.clear();
        auto controller = shownController();
        finishLoading(*controller, "vxoffice://app/index.html");

        // Both copies are made before the main thread hears of the first.
        controller->openIncoming({userFile("first.docx")});
        controller->openIncoming({userFile(c.later)});
        platform_.queue().drain();

        EXPECT_EQ(context_.pendingIncoming.size(), c.pending);
        EXPECT_EQ(scriptsOf(*controller), c.scripts);
        EXPECT_EQ(loadedUrls(*controller).size(), c.loads);
        // Checked across every load, including the start page.
        for (const auto& url : loadedUrls(*controller))
            EXPECT_NE(url, "vxoffice://app/doc/index.html");
    }
}

TEST_F(IncomingImportTest, AControllerGoneBeforeItsCopiesAreMadeCopiesAndOpensNothing) {
    auto controller = shownController();
    auto& background = platform_.holdBackgroundWork();
    controller->openIncoming({userFile("letter.docx")});

    // Freed while its copy job still waits: running the job afterwards copies nothing, so no
    // folder appears.
    controller.reset();
    background.runAll();
    platform_.queue().drain();

    EXPECT_FALSE(fs::exists(incomingDir()));
    EXPECT_THAT(context_.pendingIncoming, IsEmpty());
}

TEST_F(IncomingImportTest, AControllerGoneBeforeItHearsOfItsCopiesOpensNothing) {
    auto controller = shownController();
    controller->openIncoming({userFile("letter.docx")});

    // Freed after handing over the copy but before the main queue delivers the result, so no
    // record is added.
    controller.reset();
    platform_.queue().drain();

    EXPECT_THAT(context_.pendingIncoming, IsEmpty());
}

TEST_F(IncomingImportTest, OnlyRegularFilesAreCopied) {
    auto controller = shownController();
    const auto pipe = folder_ / "home" / "pipe.docx";
    // A named pipe with a document extension takes number 1 but is never copied, leaving kept.docx
    // as number 2 and choosing the doc page.
    makeFileOfKind(pipe, FileKind::fifo);

    controller->openIncoming({pipe, userFile("kept.docx")});
    platform_.queue().drain();

    ASSERT_EQ(context_.pendingIncoming.size(), 1u);
    EXPECT_EQ(context_.pendingIncoming[0]["url"], "/incoming/2_kept.docx");
    EXPECT_EQ(namesIn(incomingDir()), std::set<std::string>{"2_kept.docx"});
    EXPECT_EQ(loadedUrls(*controller).back(), "vxoffice://app/doc/index.html");
}

// --- Nothing to open --------------------------------------------------------------------------

TEST_F(IncomingImportTest, OnlyUnknownFilesShowTheFormatsAlertAndEmptyTheFolder) {
    auto controller = shownController();
    // An earlier import leaves records and a load count; an import with nothing openable then
    // shows the alert, empties but keeps the folder, and leaves those records and loads untouched.
    finishLoading(*controller, "vxoffice://app/index.html");
    controller->openIncoming({userFile("earlier.docx")});
    platform_.queue().drain();
    const auto pending = context_.pendingIncoming;
    const auto loads = loadedUrls(*controller).size();

    controller->openIncoming({userFile("old.doc"), userFile("old.xls"), userFile("README")});
    platform_.queue().drain();

    EXPECT_THAT(scriptsOf(*controller), ElementsAre(kFormatsAlert));
    EXPECT_TRUE(fs::is_directory(incomingDir()));
    EXPECT_THAT(namesIn(incomingDir()), IsEmpty());
    EXPECT_EQ(context_.pendingIncoming, pending);
    EXPECT_EQ(loadedUrls(*controller).size(), loads);
}

TEST_F(IncomingImportTest, NoCopySucceedingAlsoShowsTheFormatsAlert) {
    auto controller = shownController();
    finishLoading(*controller, "vxoffice://app/index.html");
    // A folder with a document extension and a missing file both fail to copy, which counts the
    // same as having nothing to open.
    const auto folderNamedLikeADocument = folder_ / "home" / "folder.docx";
    fs::create_directories(folderNamedLikeADocument);

    controller->openIncoming({folderNamedLikeADocument, folder_ / "home" / "missing.pdf"});
    platform_.queue().drain();

    EXPECT_THAT(scriptsOf(*controller), ElementsAre(kFormatsAlert));
    EXPECT_THAT(context_.pendingIncoming, IsEmpty());
}

TEST_F(IncomingImportTest, BeforeThePageHasLoadedNothingToOpenShowsNoAlert) {
    // The page never finished loading, so no alert is run.
    auto controller = shownController();

    controller->openIncoming({userFile("old.ppt")});
    platform_.queue().drain();

    EXPECT_THAT(scriptsOf(*controller), IsEmpty());
}

TEST_F(IncomingImportTest, AFailedCopyIsPrintedOnThePlatformsConsole) {
    auto controller = shownController();

    // The failed copy is printed as a line starting with its file url and a reason, and the
    // remaining file keeps number 2.
    controller->openIncoming({folder_ / "home" / "gone.docx", userFile("kept.docx")});
    platform_.queue().drain();

    const std::string expectedStart =
        "VXOffice: could not copy file://" + (folder_ / "home").string() + "/gone.docx: ";
    EXPECT_EQ(platform_.recordingLogger().printed().rfind(expectedStart, 0), 0u)
        << platform_.recordingLogger().printed();
    ASSERT_EQ(context_.pendingIncoming.size(), 1u);
    EXPECT_EQ(context_.pendingIncoming[0]["url"], "/incoming/2_kept.docx");
}

// --- The folder on its own --------------------------------------------------------------------

class IncomingFolderTest : public IncomingFixture {};

TEST_F(IncomingFolderTest, AFailedCopyIsReportedOnTheConsoleAndGetsNoRecord) {
    RecordingLogger logger;
    // Used on its own, refill returns the chosen app and the records and prints failures to the
    // given logger.
    IncomingFolder incoming(incomingDir(), logger);
    auto missing = folder_ / "home" / "my plan.docx";
    auto present = userFile("kept.docx");

    auto import = incoming.refill({missing, present});

    EXPECT_EQ(import.targetApp, OfficeApp::doc);
    ASSERT_EQ(import.records.size(), 1u);
    EXPECT_EQ(import.records[0]["url"], "/incoming/2_kept.docx");
    const std::string expectedStart =
        "VXOffice: could not copy file://" + (folder_ / "home").string() + "/my%20plan.docx: ";
    const std::string console = logger.printed();
    EXPECT_EQ(console.rfind(expectedStart, 0), 0u) << console;
    EXPECT_GT(console.size(), expectedStart.size() + 1);
    EXPECT_EQ(console.back(), '\n');
    // The console holds exactly one line: the file url with its space escaped, a non-empty reason
    // and one newline at the end.
    EXPECT_EQ(console.find('\n'), console.size() - 1) << "one line";
}

TEST_F(IncomingFolderTest, TheTargetAppComesFromTheFirstOpenableFileEvenWhenItsCopyFails) {
    RecordingLogger logger;
    IncomingFolder incoming(incomingDir(), logger);

    // The missing .pptx still selects slides as the first openable name, though only notes.md gets
    // a record.
    auto import = incoming.refill({folder_ / "home" / "missing.pptx", userFile("notes.md")});

    EXPECT_EQ(import.targetApp, OfficeApp::slides);
    ASSERT_EQ(import.records.size(), 1u);
    EXPECT_EQ(import.records[0]["name"], "notes.md");
}

// A thing that is not a regular file counts as a failed copy: it is never opened for a read that
// could wait for ever, and it gets a console line and no record.
TEST_F(IncomingFolderTest, AnythingButARegularFileIsAFailedCopy) {
    struct Case {
        FileKind kind;
        std::string reason;
    };
    // Only the regular file yields two records, size 4 for its four-byte body, and a silent
    // console; every other kind prints its reason and leaves kept.md alone as number 2.
    const Case cases[] = {
        {FileKind::regular, ""},
        {FileKind::fifo, "Not a regular file"},
        {FileKind::socket, "Not a regular file"},
        {FileKind::linkToFifo, "Not a regular file"},
        {FileKind::directory, "Is a directory"},
        {FileKind::missing, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kind);
        // A folder per kind, named by the kind's number, keeps the cases apart within one test.
        const auto file = folder_ / "kinds" / std::to_string(static_cast<int>(c.kind)) / "a.docx";
        makeFileOfKind(file, c.kind, "body");
        RecordingLogger console;

        auto import = IncomingFolder(incomingDir(), console).refill({file, userFile("kept.md")});

        if (c.kind == FileKind::regular) {
            ASSERT_EQ(import.records.size(), 2u);
            EXPECT_EQ(import.records[0]["size"], 4);
            EXPECT_EQ(console.printed(), "");
            continue;
        }
        ASSERT_EQ(import.records.size(), 1u);
        EXPECT_EQ(import.records[0]["name"], "kept.md");
        EXPECT_EQ(namesIn(incomingDir()), std::set<std::string>{"2_kept.md"});
        EXPECT_EQ(console.printed(),
                  "VXOffice: could not copy file://" + file.string() + ": " + c.reason + "\n");
    }
}

TEST_F(IncomingFolderTest, AFileLargerThanTheBufferIsCopiedPieceByPieceByteForByte) {
    // Two full pieces plus a remainder force at least three pieces; the bytes vary with position
    // so a dropped or misplaced piece shows.
    std::string bytes(2 * IncomingFolder::kCopyPieceBytes + 12345, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
    }
    const auto file = userFile("big.pdf", bytes);
    RecordingLogger console;
    int asked = 0;

    // The callback answers whether to give up; returning false lets every piece copy, and refill
    // returns an optional that is empty when given up.
    auto import = IncomingFolder(incomingDir(), console).refill({file}, [&] {
        ++asked;
        return false;
    });

    ASSERT_TRUE(import);
    ASSERT_EQ(import->records.size(), 1u);
    EXPECT_EQ(import->records[0]["size"], bytes.size());
    EXPECT_TRUE(readWholeFile(incomingDir() / "1_big.pdf") == bytes) << "not byte for byte";
    // Asked before every piece: three pieces at least.
    EXPECT_GE(asked, 3);
}

TEST_F(IncomingFolderTest, AnImportGivenUpMidCopyLeavesNoPartAndNoRecord) {
    const auto file = userFile("big.pdf", std::string(3 * IncomingFolder::kCopyPieceBytes, 'x'));
    RecordingLogger console;
    int asked = 0;

    // The callback returns true from its fourth call on; refill then returns nothing, the folder
    // keeps only 1_a.md with no part of big.pdf, and nothing is printed.
    auto import = IncomingFolder(incomingDir(), console).refill({userFile("a.md"), file}, [&] {
        // By the fourth question a.md is copied and big.pdf is under way.
        return ++asked > 3;
    });

    EXPECT_FALSE(import);
    EXPECT_EQ(namesIn(incomingDir()), std::set<std::string>{"1_a.md"});
    EXPECT_EQ(console.printed(), "");
}

}  // namespace
}  // namespace vx::test
