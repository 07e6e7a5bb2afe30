/*
 * Tests the export path, which stages a page's base64 bytes as one file in an export folder under
 * the temp directory and then either shows it in a share sheet or offers it in a save chooser and
 * copies it to the chosen place. The fixture registers the export ops, loads a controller's view
 * and gives it a fake scene, whose window is where sheets and choosers are expected to appear.
 * Staging cases call prepareExportFile directly. Share and save cases go through send, which
 * counts how often a ReplyCapture is answered. They then drive the fake share sheet, file picker,
 * held background work and main queue to check exactly when that answer arrives.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/Base64.h"
#include "core/Files.h"
#include "fakes/ContextFixture.h"
#include "fakes/FakeWindowScene.h"
#include "fakes/ReplyCapture.h"
#include "services/ExportService.h"
#include "unit/core/TempFolder.h"
#include "webhost/WebViewController.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

class ExportTest : public ContextFixture {
protected:
    // The ops must be registered before send looks up services.share or services.save. The temp
    // folder is made up front so staging always starts from an existing parent.
    ExportTest() : ContextFixture("vx-export-") {
        addExportOps(context_.pageServices);
        fs::create_directories(context_.paths.tempDir);
        // The scene gives the window that the share and save cases expect as the parent. Cases
        // that clear it with setScene({}) check what happens with no window.
        controller_->loadView();
        controller_->setScene(scene_);
    }

    // Every staged file is expected directly in this folder, with nothing nested under it.
    fs::path outDir() const { return context_.paths.tempDir / kExportFolderName; }
    FakeShareSheet& sheet() { return platform_.fakeShareSheet(); }
    FakeFilePicker& picker() { return platform_.fakeFilePicker(); }

    // What a page of `app` gets for the op with `body`.
    std::shared_ptr<ReplyCapture> send(const std::string& op, Json body,
                                       std::optional<OfficeApp> app = OfficeApp::doc) {
        auto capture = std::make_shared<ReplyCapture>();
        // The op name is copied into the body so the call carries the same "op" key a page would
        // send.
        body["op"] = op;
        BridgeCall call{op, std::move(body), ReplyCapture::into(capture), *controller_, app};
        auto& services = context_.pageServices;
        (op == "share" ? services.share : services.save)(std::move(call));
        return capture;
    }
    // Leaving out the name lets staging fall back to a default name. Names that are not text need
    // their own Json body, as in the NameCase rows.
    static Json file(const std::string& bytes, std::optional<std::string> name = std::nullopt) {
        Json body{{"b64", base64::encode(bytes)}};
        if (name) body["name"] = *name;
        return body;
    }

    // A place of the user's to save to.
    fs::path userPlace(const std::string& name) {
        // The folder sits under the fixture's folder rather than the temp folder, so a listing of
        // a place's parent shows only what the save copy left there.
        const fs::path folder = folder_ / "home";
        fs::create_directories(folder);
        return folder / name;
    }

    // Declared before controller_, so the scene exists when the constructor body hands it to the
    // controller.
    std::shared_ptr<FakeWindowScene> scene_ = std::make_shared<FakeWindowScene>();
    std::shared_ptr<WebViewController> controller_ =
        WebViewController::create(context_, std::nullopt);
};

// --- Staging ------------------------------------------------------------------------------------

struct NameCase {
    const char* label;
    Json name;  // null: no "name"
    std::optional<OfficeApp> app;
    // The exact name expected in the export folder after staging.
    const char* staged;
};

// Makes gtest print the case label instead of a raw byte dump of the struct.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.label;
}

class StagedNameTest : public ExportTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(StagedNameTest, TheFileLandsDirectlyInOutUnderItsSafeName) {
    const auto& c = GetParam();
    Json body{{"b64", base64::encode("bytes")}};
    if (!c.name.is_null()) body["name"] = c.name;

    // Returns the staged path, or nothing when the body cannot be staged.
    const auto staged = prepareExportFile(context_.paths.tempDir, body, c.app);

    ASSERT_TRUE(staged);
    EXPECT_EQ(*staged, outDir() / c.staged);
    // The set comparison proves that only this file is left in the folder.
    EXPECT_EQ(TempFolder::namesIn(outDir()), std::set<std::string>{c.staged});
    EXPECT_EQ(readWholeFile(*staged), "bytes");
}

INSTANTIATE_TEST_SUITE_P(
    Names, StagedNameTest,
    ::testing::Values(NameCase{"Given", "Plan.docx", OfficeApp::doc, "Plan.docx"},
                      NameCase{"Missing", nullptr, OfficeApp::sheets, "Spreadsheet.xlsx"},
                      NameCase{"NotText", 42, OfficeApp::slides, "Presentation.pptx"},
                      NameCase{"OnlySpaces", "   ", OfficeApp::pdf, "Document.pdf"},
                      NameCase{"NoAppNoName", nullptr, std::nullopt, "File"},
                      NameCase{"OnlyForbidden", "???", OfficeApp::doc, "___"},
                      NameCase{"SlashesAndColons", "../a/b:c.txt", OfficeApp::files,
                               ".._a_b_c.txt"},
                      NameCase{"Dot", ".", OfficeApp::video, "Video.mp4"},
                      NameCase{"DotDot", " .. ", OfficeApp::orb, "Library.json"},
                      NameCase{"DotDotNoApp", "..", std::nullopt, "File"},
                      NameCase{"ThreeDots", "...", OfficeApp::lumra, "..."},
                      NameCase{"Trimmed", "\t Notes.md ", OfficeApp::doc, "_ Notes.md"}),
    [](const auto& info) { return std::string(info.param.label); });

// The nested leftover folder checks that clearing the export folder also removes subfolders, not
// only files.
TEST_F(ExportTest, APreparationLeavesOnlyItsOwnFileInOut) {
    ASSERT_TRUE(
        prepareExportFile(context_.paths.tempDir, file("one", "first.txt"), OfficeApp::doc));
    fs::create_directories(outDir() / "left" / "over");

    ASSERT_TRUE(
        prepareExportFile(context_.paths.tempDir, file("two", "second.txt"), OfficeApp::doc));

    EXPECT_EQ(TempFolder::namesIn(outDir()), std::set<std::string>{"second.txt"});
}

struct BadBodyCase {
    const char* label;
    Json body;
};

void PrintTo(const BadBodyCase& c, std::ostream* out) {
    *out << c.label;
}

class BadBodyTest : public ExportTest, public ::testing::WithParamInterface<BadBodyCase> {};

// Nothing is staged, and what "out" held is left as it was.
TEST_P(BadBodyTest, IsAnErrorAndLeavesOutAlone) {
    // Stages a known file first, so the case can show that a rejected body neither clears nor
    // replaces it.
    ASSERT_TRUE(
        prepareExportFile(context_.paths.tempDir, file("kept", "kept.txt"), OfficeApp::doc));

    // Both ops must reject the same bodies, each with a single answer.
    for (const char* op : {"share", "save"}) {
        const auto reply = send(op, GetParam().body);
        EXPECT_EQ(reply->error, kPrepareError) << op;
        EXPECT_EQ(reply->answers, 1) << op;
    }

    EXPECT_EQ(TempFolder::namesIn(outDir()), std::set<std::string>{"kept.txt"});
    EXPECT_EQ(readWholeFile(outDir() / "kept.txt"), "kept");
    EXPECT_TRUE(sheet().sheets().empty());
    EXPECT_TRUE(picker().saveRequests().empty());
}

// Only strict standard base64 is accepted. The rows cover a missing or non-text "b64", any
// whitespace, the URL-safe alphabet, missing padding, and padding in the middle.
INSTANTIATE_TEST_SUITE_P(Bodies, BadBodyTest,
                         ::testing::Values(BadBodyCase{"NoB64", Json{{"name", "a.txt"}}},
                                           BadBodyCase{"B64NotText", Json{{"b64", 12}}},
                                           BadBodyCase{"B64Null", Json{{"b64", nullptr}}},
                                           BadBodyCase{"LineBreak", Json{{"b64", "YWJj\nZGVm"}}},
                                           BadBodyCase{"Blank", Json{{"b64", "YWJj ZGVm"}}},
                                           BadBodyCase{"UrlAlphabet", Json{{"b64", "-_8="}}},
                                           BadBodyCase{"MissingPadding", Json{{"b64", "YWJjZA"}}},
                                           BadBodyCase{"PaddingInside", Json{{"b64", "YQ==YWJj"}}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ExportTest, AnEmptyB64StagesAnEmptyFile) {
    // An empty "b64" is valid input and stages a zero-byte file.
    const auto staged =
        prepareExportFile(context_.paths.tempDir, Json{{"b64", ""}}, OfficeApp::doc);
    ASSERT_TRUE(staged);
    EXPECT_EQ(readWholeFile(*staged), "");
}

// A failed write comes after the folder was emptied.
TEST_F(ExportTest, AFailedWriteIsAnErrorWithOutEmptied) {
    ASSERT_TRUE(prepareExportFile(context_.paths.tempDir, file("old", "old.txt"), OfficeApp::doc));

    // The 300-character name is expected to make the write fail. Because the folder is emptied
    // before the write, old.txt is gone as well.
    const auto reply = send("save", file("new", std::string(300, 'n')));

    EXPECT_EQ(reply->error, kPrepareError);
    EXPECT_TRUE(TempFolder::namesIn(outDir()).empty());
    EXPECT_TRUE(picker().saveRequests().empty());
}

// --- Share --------------------------------------------------------------------------------------

TEST_F(ExportTest, ShareShowsTheStagedFileOverTheWindowAnchoredTopRight) {
    // The anchor is expected 120 points from the right and 24 from the top of the window.
    send("share", file("abc", "Plan.docx"));

    ASSERT_EQ(sheet().sheets().size(), 1u);
    const auto& shown = sheet().sheets()[0];
    EXPECT_EQ(shown.parent, &scene_->window());
    EXPECT_EQ(shown.file, outDir() / "Plan.docx");
    EXPECT_EQ(shown.anchor.fromRight, 120);
    EXPECT_EQ(shown.anchor.fromTop, 24);
}

struct ShareCase {
    const char* label;
    void (*answer)(FakeShareSheet&);
    Json value;                        // null when an error is expected
    std::optional<std::string> error;  // the error text
};

void PrintTo(const ShareCase& c, std::ostream* out) {
    *out << c.label;
}

class ShareAnswerTest : public ExportTest, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(ShareAnswerTest, AnswersOnceAsTheSheetEnded) {
    const auto& c = GetParam();
    // Nothing is answered while the sheet is still shown.
    const auto reply = send("share", file("abc"));
    EXPECT_EQ(reply->answers, 0);

    c.answer(sheet());

    EXPECT_EQ(reply->answers, 1);
    EXPECT_EQ(reply->error, c.error);
    if (!c.error) {
        EXPECT_EQ(reply->value, c.value);
    }
}

// A chosen application answers "shared" and a dismissal answers "cancelled". A failure passes the
// sheet's error text through unchanged as the reply's error.
INSTANTIATE_TEST_SUITE_P(
    Endings, ShareAnswerTest,
    ::testing::Values(
        ShareCase{"Chosen", [](FakeShareSheet& s) { s.chooseApplication(); }, "shared", {}},
        ShareCase{"Dismissed", [](FakeShareSheet& s) { s.dismiss(); }, "cancelled", {}},
        ShareCase{"LaunchFailed",
                  [](FakeShareSheet& s) { s.fail("Failed to execute child process"); }, nullptr,
                  "Failed to execute child process"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ExportTest, AShareRightAfterAnotherRemovesTheFirstStagedFile) {
    // The first sheet is never ended, yet the second share's staging still clears the first staged
    // file.
    send("share", file("one", "first.txt"));
    send("share", file("two", "second.txt"));

    EXPECT_FALSE(fs::exists(outDir() / "first.txt"));
    ASSERT_EQ(sheet().sheets().size(), 2u);
    EXPECT_EQ(sheet().sheets()[1].file, outDir() / "second.txt");
}

TEST_F(ExportTest, AShareWithoutAWindowIsCancelled) {
    // With no scene there is no window, so share answers "cancelled" and no sheet is shown.
    controller_->setScene({});
    const auto reply = send("share", file("abc"));
    EXPECT_EQ(reply->value, "cancelled");
    EXPECT_TRUE(sheet().sheets().empty());
}

// --- Save ---------------------------------------------------------------------------------------

TEST_F(ExportTest, SaveOffersTheStagedNameOverTheWindow) {
    // The suggested name is the staged name, spaces and all. The controller reports exporting
    // while the chooser is open.
    send("save", file("abc", "Budget 2026.xlsx"), OfficeApp::sheets);

    ASSERT_EQ(picker().saveRequests().size(), 1u);
    const auto& request = picker().saveRequests()[0];
    EXPECT_EQ(request.parent, &scene_->window());
    EXPECT_EQ(request.suggestedName, "Budget 2026.xlsx");
    EXPECT_TRUE(controller_->isExporting());
}

TEST_F(ExportTest, AChosenPlaceGetsTheBytesAndThenSaved) {
    // The bytes include a NUL and a 0xff byte to check that the copy is byte-exact. The NUL is
    // appended separately because a string literal would end at it.
    const std::string bytes = std::string("PK\x03\x04", 4) + std::string(1, '\0') + "\xff binary";
    const auto reply = send("save", file(bytes, "Plan.docx"));
    const fs::path place = userPlace("Plan (final).docx");

    // Holding background work lets the case see each step. After choosing, the exporting flag is
    // already cleared. After the copy runs, the answer still waits until the main queue is
    // drained.
    auto& background = platform_.holdBackgroundWork();
    picker().chooseSave(place);
    // Nothing is answered before the copy is in place.
    EXPECT_EQ(reply->answers, 0);
    EXPECT_FALSE(controller_->isExporting());
    background.runAll();
    EXPECT_EQ(reply->answers, 0);
    platform_.queue().drain();

    EXPECT_EQ(reply->value, "saved");
    EXPECT_EQ(readWholeFile(place), bytes);
    // The chosen folder ends up holding only the final file, with no temporary copy left beside
    // it.
    EXPECT_EQ(TempFolder::namesIn(place.parent_path()), std::set<std::string>{"Plan (final).docx"});
}

TEST_F(ExportTest, ACancelAnswersTheEmptyText) {
    const auto reply = send("save", file("abc"));
    // Cancelling answers the empty text at once, without draining any queue.
    picker().cancelSave();
    EXPECT_EQ(reply->value, "");
    EXPECT_EQ(reply->answers, 1);
    EXPECT_FALSE(controller_->isExporting());
}

// The first reply resolves as soon as the second chooser shows; only the latest is answered.
TEST_F(ExportTest, ANewerSaveTakesOverTheOlderChooser) {
    const auto first = send("save", file("one", "one.txt"));
    const auto second = send("save", file("two", "two.txt"));

    EXPECT_EQ(first->value, "");
    EXPECT_EQ(first->answers, 1);
    ASSERT_EQ(picker().saveRequests().size(), 2u);
    // Taking over dismisses the older chooser, and its reply is answered "" without waiting for
    // it.
    EXPECT_TRUE(picker().saveRequests()[0].dismissed);
    EXPECT_FALSE(picker().saveRequests()[1].dismissed);
    EXPECT_EQ(second->answers, 0);

    const fs::path place = userPlace("two.txt");
    picker().chooseSave(place);
    platform_.queue().drain();
    EXPECT_EQ(second->value, "saved");
    EXPECT_EQ(readWholeFile(place), "two");
    EXPECT_EQ(first->answers, 1);
}

// A chooser only ever answers its own reply: an answer already on its way when a newer save took
// over changes nothing, whichever way it went.
TEST_F(ExportTest, AReplacedChoosersLateAnswerIsIgnored) {
    // Both rounds run on one fixture, so requests pile up. The older chooser is therefore found at
    // size minus two, and each round ends by cancelling the newer chooser so the next round starts
    // with none open.
    for (const bool picked : {true, false}) {
        SCOPED_TRACE(picked ? "picked" : "cancelled");
        const auto older = send("save", file("one", "one.txt"));
        const auto newer = send("save", file("two", "two.txt"));
        const std::size_t olderIndex = picker().saveRequests().size() - 2;
        const fs::path place = userPlace("late.txt");

        // Delivers an answer to the already dismissed older chooser, as if it were already on its
        // way.
        picker().answerSave(olderIndex, picked ? std::optional(place) : std::nullopt);
        platform_.queue().drain();

        EXPECT_EQ(older->answers, 1);
        EXPECT_EQ(older->value, "");
        EXPECT_EQ(newer->answers, 0);
        EXPECT_TRUE(controller_->isExporting());
        // Picking a place through the replaced chooser must not write anything there.
        EXPECT_FALSE(fs::exists(place));

        picker().cancelSave();
        EXPECT_EQ(newer->value, "");
    }
}

TEST_F(ExportTest, AClosingWindowAnswersTheEmptyText) {
    const auto reply = send("save", file("abc"));
    ASSERT_TRUE(picker().saveRequests().size() == 1);

    // Releasing the controller dismisses its open chooser and answers the pending save with the
    // empty text.
    controller_.reset();

    EXPECT_EQ(reply->value, "");
    EXPECT_EQ(reply->answers, 1);
    EXPECT_TRUE(picker().saveRequests()[0].dismissed);
}

TEST_F(ExportTest, ASaveWithoutAWindowAnswersTheEmptyText) {
    // With no window, save answers the empty text without showing a chooser.
    controller_->setScene({});
    const auto reply = send("save", file("abc"));
    EXPECT_EQ(reply->value, "");
    EXPECT_TRUE(picker().saveRequests().empty());
}

struct FailedCopyCase {
    const char* label;
    // Makes the copy fail once the place is chosen; gives the place.
    fs::path (*arrange)(const fs::path& staged, const fs::path& home);
    // The error text expected after "Could not save: ".
    const char* reason;
};

void PrintTo(const FailedCopyCase& c, std::ostream* out) {
    *out << c.label;
}

class FailedCopyTest : public ExportTest, public ::testing::WithParamInterface<FailedCopyCase> {};

// What was at the chosen place stays whole, and the page never hears "saved".
TEST_P(FailedCopyTest, AnswersCouldNotSaveAndLeavesThePlaceWhole) {
    const auto& c = GetParam();
    const auto reply = send("save", file("new bytes", "report.txt"));
    const fs::path home = userPlace("x").parent_path();
    const fs::path place = c.arrange(outDir() / "report.txt", home);
    // The place's content is read before the save so the case can prove it is unchanged
    // afterwards.
    const auto before = readWholeFile(place);

    picker().chooseSave(place);
    platform_.queue().drain();

    EXPECT_EQ(reply->error, std::string("Could not save: ") + c.reason);
    EXPECT_EQ(reply->answers, 1);
    EXPECT_EQ(readWholeFile(place), before);
    // When the place's folder does not exist there is nothing to scan for leftovers.
    if (!fs::is_directory(place.parent_path())) return;
    for (const auto& name : TempFolder::namesIn(place.parent_path())) {
        // Names starting ".vxtmp-" mark the copy's temporary files, and none may remain after a
        // failure.
        EXPECT_FALSE(name.starts_with(".vxtmp-")) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailedCopyTest,
    ::testing::Values(FailedCopyCase{"StagedFileGone",
                                     [](const fs::path& staged, const fs::path& home) {
                                         // The staged source is removed after the save was
                                         // requested, so the copy has nothing to read. The user's
                                         // existing "mine" file must stay whole.
                                         fs::remove(staged);
                                         EXPECT_TRUE(
                                             writeFileAtomically(home / "report.txt", "mine").ok());
                                         return home / "report.txt";
                                     },
                                     "No such file or directory"},
                      FailedCopyCase{"FolderMissing",
                                     [](const fs::path&, const fs::path& home) {
                                         // The chosen place's parent folder was never created.
                                         return home / "gone" / "report.txt";
                                     },
                                     "No such file or directory"},
                      FailedCopyCase{"PlaceIsAFolder",
                                     [](const fs::path&, const fs::path& home) {
                                         // The place is a non-empty folder, so the copy cannot
                                         // replace it with a file.
                                         fs::create_directories(home / "report.txt" / "inside");
                                         return home / "report.txt";
                                     },
                                     "Is a directory"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vx::test
