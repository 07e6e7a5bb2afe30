/*
 * Tests the controller's open panel. presentOpenPicker asks the platform's fake picker for files,
 * with the scene's window as parent and one filter of the extensions the suite opens. Picked files
 * are split once the queue runs: videos go to the video import, and other files queue in the
 * context's pending incoming list while the controller loads the matching app page. While a picker
 * or an alert is up, no second picker is shown. Nothing is shown without a scene, and files picked
 * after the controller is gone import nothing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IncomingFixture.h"
#include "webhost/IncomingFiles.h"

namespace vx::test {
namespace {

using ::testing::IsSupersetOf;

class OpenPickerTest : public IncomingFixture {
protected:
    FakeFilePicker& picker() { return platform_.fakeFilePicker(); }
};

TEST_F(OpenPickerTest, OffersEveryFileTheSuiteOpensOverTheWindow) {
    auto controller = controllerInScene();

    controller->presentOpenPicker();

    ASSERT_EQ(picker().requests().size(), 1u);
    const auto& request = picker().requests()[0];
    EXPECT_EQ(request.parent, &scene_->window());
    ASSERT_EQ(request.filters.size(), 1u);
    // A superset check, so further extensions may be offered; the next test keeps every offered
    // one openable.
    EXPECT_THAT(request.filters[0].extensions,
                IsSupersetOf({"vxl",  "docx", "xlsx", "xlsm", "pptx",     "csv", "tsv",  "pdf",
                              "zip",  "mp4",  "m4v",  "mov",  "txt",      "rtf", "json", "xml",
                              "html", "yaml", "log",  "md",   "markdown", "ini", "conf", "cfg"}));
    EXPECT_TRUE(controller->isPresenting());
}

TEST_F(OpenPickerTest, EveryOfferedExtensionIsOneThatOpensInAnAppOrTheVideoLibrary) {
    const auto filters = openableFileFilters();
    // at(0) throws if the filter list is empty.
    for (const auto& extension : filters.at(0).extensions) {
        EXPECT_TRUE(officeAppFromExtension(extension) || videoExtensions().contains(extension))
            << extension;
    }
}

TEST_F(OpenPickerTest, ThePickedFilesAreImported) {
    auto controller = controllerInScene();
    controller->presentOpenPicker();

    picker().pick({userFile("budget.xlsx"), userFile("clip.mp4")});
    platform_.queue().drain();

    EXPECT_FALSE(controller->isPresenting());
    // The video goes only to the video import and the spreadsheet only to the pending list, which
    // moves the page to the sheets app.
    EXPECT_EQ(videos_->imports.size(), 1u);
    ASSERT_EQ(context_.pendingIncoming.size(), 1u);
    EXPECT_EQ(context_.pendingIncoming[0]["name"], "budget.xlsx");
    EXPECT_EQ(loadedUrls(*controller).back(), "vxoffice://app/sheets/index.html");
}

TEST_F(OpenPickerTest, ACancelImportsNothingAndThePickerCanBeShownAgain) {
    auto controller = controllerInScene();
    controller->presentOpenPicker();

    picker().cancel();
    EXPECT_FALSE(controller->isPresenting());
    // Only the initial page load remains, so a cancel navigates nowhere.
    EXPECT_EQ(loadedUrls(*controller).size(), 1u);

    controller->presentOpenPicker();
    EXPECT_EQ(picker().requests().size(), 2u);
}

TEST_F(OpenPickerTest, ShowsNothingWhileThisWindowAlreadyShowsAPickerOrAPanel) {
    auto controller = controllerInScene();
    controller->presentOpenPicker();
    controller->presentOpenPicker();
    EXPECT_EQ(picker().requests().size(), 1u);
    picker().cancel();

    // An alert counts as presenting as well, so the picker request count stays at one.
    controller->runAlert("Wait", [] {});
    controller->presentOpenPicker();
    EXPECT_EQ(picker().requests().size(), 1u);
}

TEST_F(OpenPickerTest, WithoutAWindowShowsNothing) {
    auto controller = shownController();

    controller->presentOpenPicker();

    EXPECT_TRUE(picker().requests().empty());
    EXPECT_FALSE(controller->isPresenting());
}

TEST_F(OpenPickerTest, FilesPickedAfterTheWindowClosedGoNowhere) {
    auto controller = controllerInScene();
    controller->presentOpenPicker();
    // Drops the test's reference before the pick arrives.
    controller.reset();

    picker().pick({userFile("budget.xlsx")});
    platform_.queue().drain();

    EXPECT_TRUE(context_.pendingIncoming.empty());
}

}  // namespace
}  // namespace vx::test
