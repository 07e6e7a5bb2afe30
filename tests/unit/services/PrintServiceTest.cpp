/*
 * Drives PrintService against fakes. The fixture installs the service into the app context's page
 * services, shows a WebViewController in a FakeWindowScene, and sends print calls whose replies
 * land in a ReplyCapture. Tests then play user and system through FakePrinting (accept, dismiss,
 * finish), FakeWebView (answer captures) and the platform queue (drain, advance time). They check
 * the panels, jobs, composed PDFs and answers. The three call kinds are a ready PDF, the page
 * printed by the engine, and a layout whose slices are captured and composed into a PDF, with the
 * engine as fallback.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/ContextFixture.h"
#include "fakes/FakePdfEngine.h"
#include "fakes/FakePrinting.h"
#include "fakes/FakeWindowScene.h"
#include "fakes/ReplyCapture.h"
#include "services/PrintService.h"
#include "services/SlidesPdf.h"
#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"

namespace vx::test {
namespace {

// The fixture registers both in the PDF engine: one whose first page is 842 by 595 and second 595
// by 842, and one with no pages.
constexpr const char* kRotatedPdf = "%PDF-rotated";
constexpr const char* kPagelessPdf = "%PDF-no-pages";

void expectSize(Size actual, Size expected) {
    EXPECT_DOUBLE_EQ(actual.width, expected.width);
    EXPECT_DOUBLE_EQ(actual.height, expected.height);
}

class PrintServiceTest : public ContextFixture {
protected:
    // platform_ and context_ come from ContextFixture, whose base part is built before these
    // members. The service is installed before the first controller is created.
    PrintServiceTest() : ContextFixture("vx-print-") {
        pdf_->add(kRotatedPdf, {{842, 595}, {595, 842}});
        pdf_->add(kPagelessPdf, {});
        service_.install(context_.pageServices);
        controller_ = shownController();
    }

    // Runs loadView and then viewDidLoad before giving the controller a scene. scenes_ holds each
    // scene in creation order, so scenes_[0] belongs to controller_.
    std::shared_ptr<WebViewController> shownController() {
        auto controller = WebViewController::create(context_, std::nullopt);
        controller->loadView();
        controller->viewDidLoad();
        auto scene = std::make_shared<FakeWindowScene>();
        scenes_.push_back(scene);
        controller->setScene(scene);
        return controller;
    }

    FakeWebView& viewOf(const WebViewController& controller) {
        return *platform_.webViewBehind(controller.webView());
    }

    // Every helper sends the same bridge call named print with empty arguments; its reply goes to
    // the capture, whose answers, value and error the tests read.
    BridgeCall call(std::shared_ptr<ReplyCapture> capture, WebViewController& controller) {
        return BridgeCall{"print", Json::object(), ReplyCapture::into(std::move(capture)),
                          controller, std::nullopt};
    }

    // Prints through controller_ unless another controller is passed, as the queueing tests do.
    std::shared_ptr<ReplyCapture> printPdf(const std::string& bytes, const std::string& title,
                                           WebViewController* controller = nullptr) {
        auto capture = std::make_shared<ReplyCapture>();
        context_.pageServices.printPdf(bytes, title,
                                       call(capture, controller ? *controller : *controller_));
        return capture;
    }

    std::shared_ptr<ReplyCapture> printLayout(const char* layout) {
        auto capture = std::make_shared<ReplyCapture>();
        context_.pageServices.printLayout("Report", Json::parse(layout),
                                          call(capture, *controller_));
        return capture;
    }

    std::shared_ptr<ReplyCapture> printPage(std::optional<Json> margins, std::optional<Json> size) {
        auto capture = std::make_shared<ReplyCapture>();
        context_.pageServices.printPage("Letter", std::move(margins), std::move(size),
                                        call(capture, *controller_));
        return capture;
    }

    // Counts the exact matches of the restore script among the scripts this controller's view has
    // run.
    std::size_t restoresOf(const WebViewController& controller) {
        std::size_t restores = 0;
        for (const auto& source : viewOf(controller).scriptSources()) {
            restores += source == PrintService::kRestoreScript ? 1 : 0;
        }
        return restores;
    }

    // Declared before service_, which is built from them and platform_, because members initialize
    // in declaration order.
    std::shared_ptr<FakePrinting> printing_ = std::make_shared<FakePrinting>();
    std::shared_ptr<FakePdfEngine> pdf_ = std::make_shared<FakePdfEngine>();
    PrintService service_{platform_, printing_, pdf_};
    std::vector<std::shared_ptr<FakeWindowScene>> scenes_;
    std::shared_ptr<WebViewController> controller_;
};

// --- PDF files ------------------------------------------------------------------------------

TEST_F(PrintServiceTest, APdfGoesToThePanelOnThePaperOfItsFirstPageAsTurned) {
    // The request is portrait though the first page is 842 wide, while the window's paper size
    // records that page as is. Accepting starts a job with both pages but sends no answer; only
    // the job's end answers.
    auto answer = printPdf(kRotatedPdf, "Minutes");

    ASSERT_EQ(printing_->panels.size(), 1u);
    const auto& panel = printing_->panels[0];
    EXPECT_EQ(panel.parent, &scenes_[0]->window());
    EXPECT_EQ(panel.request.title, "Minutes");
    EXPECT_EQ(panel.request.orientation, PageOrientation::portrait);
    expectSize(service_.printPaperSize(*controller_), {842, 595});
    EXPECT_EQ(panel.request.choosePaper(printing_->offered).name, "iso_a4");

    printing_->accept(0);
    ASSERT_EQ(printing_->jobs.size(), 1u);
    EXPECT_EQ(printing_->jobs[0].jobName, "Minutes");
    ASSERT_TRUE(printing_->jobs[0].document);
    EXPECT_EQ(printing_->jobs[0].document->pageCount(), 2);
    EXPECT_EQ(answer->answers, 0);
}

struct OutcomeCase {
    const char* name;
    Result<bool> outcome;
    std::optional<Json> value;
    std::optional<std::string> error;
};

TEST_F(PrintServiceTest, TheJobsEndIsThePagesAnswer) {
    const std::vector<OutcomeCase> cases{
        {"printed", Result<bool>::success(true), Json("printed"), std::nullopt},
        {"cancelled in the job", Result<bool>::success(false), Json("cancelled"), std::nullopt},
        {"failed", Result<bool>::failure("Error printing to file"), std::nullopt,
         "Error printing to file"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        auto answer = printPdf(kRotatedPdf, "Minutes");
        // Each case prints again on the same controller, so panels and jobs accumulate and case i
        // uses index i. Draining first lets the panel queued behind the previous case's job
        // appear.
        platform_.queue().drain();
        printing_->accept(i);
        printing_->finish(i, cases[i].outcome);
        EXPECT_EQ(answer->answers, 1);
        EXPECT_EQ(answer->value, cases[i].value);
        EXPECT_EQ(answer->error, cases[i].error);
    }
}

TEST_F(PrintServiceTest, AClosedPanelIsCancelledAndPrintsNothing) {
    auto answer = printPdf(kRotatedPdf, "Minutes");
    // Dismissing answers at once, and no job is ever started.
    printing_->dismiss(0);

    EXPECT_EQ(answer->value, Json("cancelled"));
    EXPECT_TRUE(printing_->jobs.empty());
}

struct RefusedPdfCase {
    const char* name;
    std::string bytes;
    bool available;
    std::string error;
};

TEST_F(PrintServiceTest, WhatCannotPrintIsAnsweredWithoutAPanel) {
    // Each refusal answers once with an error and opens no panel. No printer gives the service's
    // own error, and bytes the engine cannot open, empty ones included, give the engine's reason.
    // A PDF with zero pages gives another service error.
    const std::vector<RefusedPdfCase> cases{
        {"no printer", kRotatedPdf, false, PrintService::kUnavailableError},
        {"not a PDF: the library's reason", "GIF89a", true, FakePdfEngine::kOpenError},
        {"empty bytes", "", true, FakePdfEngine::kOpenError},
        {"a PDF without pages", kPagelessPdf, true, PrintService::kNoPagesError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set per case, so the later cases run with a printer again.
        printing_->available = c.available;
        auto answer = printPdf(c.bytes, "Minutes");
        EXPECT_EQ(answer->answers, 1);
        EXPECT_EQ(answer->error, c.error);
    }
    EXPECT_TRUE(printing_->panels.empty());
    // A refused PDF leaves the paper as it was.
    expectSize(service_.printPaperSize(*controller_), {595.3, 841.9});
}

TEST_F(PrintServiceTest, OnePanelAtATimeTheNextWaitsForTheJobBefore) {
    // Only one panel is up at a time across windows. The second print waits while the first panel
    // is open and while its job runs. It appears, parented to its own window, only after that job
    // finishes and the queue drains.
    auto other = shownController();
    auto first = printPdf(kRotatedPdf, "First");
    auto second = printPdf(kRotatedPdf, "Second", other.get());
    ASSERT_EQ(printing_->panels.size(), 1u);

    printing_->accept(0);
    platform_.queue().drain();
    EXPECT_EQ(printing_->panels.size(), 1u) << "the first job still runs";

    printing_->finish(0, Result<bool>::success(true));
    platform_.queue().drain();
    ASSERT_EQ(printing_->panels.size(), 2u);
    EXPECT_EQ(printing_->panels[1].request.title, "Second");
    EXPECT_EQ(printing_->panels[1].parent, &scenes_[1]->window());
    EXPECT_EQ(first->value, Json("printed"));
    EXPECT_EQ(second->answers, 0);

    printing_->dismiss(1);
    EXPECT_EQ(second->value, Json("cancelled"));
}

TEST_F(PrintServiceTest, AWaitingPrintOfAClosedWindowIsDroppedAndTheNextGoesOn) {
    auto closing = shownController();
    auto third = shownController();
    printPdf(kRotatedPdf, "First");
    printPdf(kRotatedPdf, "Closing", closing.get());
    auto last = printPdf(kRotatedPdf, "Third", third.get());
    // Drops the controller while its print still waits; after the first panel closes, that print
    // is skipped and panel 1 belongs to Third.
    closing.reset();

    printing_->dismiss(0);
    platform_.queue().drain();
    ASSERT_EQ(printing_->panels.size(), 2u);
    EXPECT_EQ(printing_->panels[1].request.title, "Third");
    printing_->dismiss(1);
    EXPECT_EQ(last->value, Json("cancelled"));
}

TEST_F(PrintServiceTest, AWindowWithoutItsSceneIsCancelled) {
    // Releases the scenes the fixture holds before printing; the call then answers cancelled
    // without a panel.
    scenes_.clear();
    auto answer = printPdf(kRotatedPdf, "Minutes");

    EXPECT_EQ(answer->value, Json("cancelled"));
    EXPECT_TRUE(printing_->panels.empty());
}

// Print to File's name comes from the page's title, which the page chooses: it is one file name
// in the folder the user picks, while the job keeps the title as it came.
struct FileNameCase {
    const char* title;
    const char* fileName;
};

class PrintFileNameTest : public PrintServiceTest,
                          public ::testing::WithParamInterface<FileNameCase> {};

TEST_P(PrintFileNameTest, ThePanelSuggestsOneFileNameMadeFromTheTitle) {
    printPdf(kRotatedPdf, GetParam().title);

    ASSERT_EQ(printing_->panels.size(), 1u);
    // The panel keeps the title unchanged for the job, while fileName is a cleaned copy.
    EXPECT_EQ(printing_->panels[0].request.title, GetParam().title);
    EXPECT_EQ(printing_->panels[0].request.fileName, GetParam().fileName);
}

// From these rows: slashes, colons, question marks and the newline each become an underscore, and
// dots stay. Leading whitespace is dropped while a trailing space stays, and an empty or all-space
// title becomes Document.
INSTANTIATE_TEST_SUITE_P(Titles, PrintFileNameTest,
                         ::testing::Values(FileNameCase{"Minutes", "Minutes"},
                                           FileNameCase{"../../.bashrc", ".._.._.bashrc"},
                                           FileNameCase{"/etc/motd", "_etc_motd"},
                                           FileNameCase{"Q1: plan?", "Q1_ plan_"},
                                           FileNameCase{"  Notes \n", "Notes _"},
                                           FileNameCase{"   ", "Document"},
                                           FileNameCase{"", "Document"}));

// --- The page itself ------------------------------------------------------------------------

TEST_F(PrintServiceTest, APageIsLaidOutByTheEngineInsideItsMarginsOnItsPaper) {
    // Read key by key over the defaults, this asks for top 36, left 54, bottom 10 and right 54 on
    // 842 by 595 paper, which is landscape.
    auto answer = printPage(Json::parse(R"({"top": 36, "bottom": 10})"),
                            Json::parse(R"({"w": 842, "h": 595})"));

    ASSERT_EQ(printing_->panels.size(), 1u);
    EXPECT_EQ(printing_->panels[0].request.title, "Letter");
    EXPECT_EQ(printing_->panels[0].request.orientation, PageOrientation::landscape);
    expectSize(service_.printPaperSize(*controller_), {842, 595});

    // A printer that cannot print the outer 18 points of each side.
    printing_->accept(0, Insets{18, 18, 18, 18});
    ASSERT_EQ(printing_->jobs.size(), 1u);
    EXPECT_EQ(printing_->jobs[0].view, controller_->webView());
    // Each side is the larger of wanted and hard margin: bottom 10 rises to the printer's 18, and
    // the others stay.
    EXPECT_EQ(printing_->jobs[0].margins, (Insets{36, 54, 18, 54}));
    // The job gets the chosen paper's 841.89 by 595.28 size, not the exact 842 by 595 asked for.
    expectSize(printing_->jobs[0].paper, {841.89, 595.28});

    printing_->finish(0, Result<bool>::success(true));
    EXPECT_EQ(answer->value, Json("printed"));
}

TEST_F(PrintServiceTest, APageWithoutAPrinterIsRefused) {
    printing_->available = false;
    auto answer = printPage(std::nullopt, std::nullopt);

    EXPECT_EQ(answer->error, PrintService::kUnavailableError);
    EXPECT_TRUE(printing_->panels.empty());
}

TEST_F(PrintServiceTest, EqualSidesPrintUpright) {
    // Equal sides are not landscape, so the panel is portrait.
    printPage(std::nullopt, Json::parse(R"({"w": 600, "h": 600})"));
    ASSERT_EQ(printing_->panels.size(), 1u);
    EXPECT_EQ(printing_->panels[0].request.orientation, PageOrientation::portrait);
}

// --- Layouts --------------------------------------------------------------------------------

constexpr const char* kTwoSlices = R"({"page": {"w": 842, "h": 595},
    "margins": {"top": 40, "left": 30}, "edLeft": 100, "edTop": 50, "edWidth": 700,
    "starts": [0, 900], "ends": [900, 1300]})";

TEST_F(PrintServiceTest, ALayoutPrintsItsSlicesCapturedOneByOneAndLetsThePageRestoreAfter) {
    // Captures are requested one at a time, each answer letting the next slice be requested. The
    // restore script runs once, after the last capture, when the queue drains.
    auto answer = printLayout(kTwoSlices);
    auto& view = viewOf(*controller_);
    auto picture = std::make_shared<FakePagePicture>(Size{1000, 1400});
    for (int slice = 0; slice < 2; ++slice) {
        ASSERT_EQ(view.pendingSnapshots(), 1u) << "one capture at a time";
        EXPECT_EQ(restoresOf(*controller_), 0u) << "the page restores once it is captured";
        view.answerSnapshot(Result<std::shared_ptr<const PagePicture>>::success(picture));
    }
    // Each area widens the column by 2 pixels a side and offsets it by edTop. x is 100 minus 2 =
    // 98 and width 700 plus 4 = 704. y is 50 plus start 0 or 900, and height is 900 minus 0 or
    // 1300 minus 900 = 400.
    EXPECT_EQ(view.capturedAreas(), (std::vector<Rect>{{98, 50, 704, 900}, {98, 950, 704, 400}}));
    platform_.queue().drain();
    EXPECT_EQ(restoresOf(*controller_), 1u);

    const auto composed = pdf_->composed();
    ASSERT_EQ(composed.size(), 1u);
    ASSERT_EQ(composed[0].pages.size(), 2u);
    const auto& second = composed[0].pages[1];
    expectSize(second.size, {842, 595});
    ASSERT_EQ(second.draws.size(), 1u);
    EXPECT_EQ(second.draws[0].picture, picture);
    EXPECT_EQ(second.draws[0].source, (Rect{98, 950, 704, 400}));
    // Target is the left margin 30 minus 1.5, the top margin 40, and 704 by 400 pixels at 0.75
    // points each, giving 528 by 300.
    EXPECT_EQ(second.draws[0].target, (Rect{28.5, 40, 528, 300}));

    ASSERT_EQ(printing_->panels.size(), 1u);
    EXPECT_EQ(printing_->panels[0].request.title, "Report");
    EXPECT_EQ(printing_->panels[0].request.orientation, PageOrientation::landscape);
    expectSize(service_.printPaperSize(*controller_), {842, 595});
    printing_->accept(0);
    ASSERT_EQ(printing_->jobs.size(), 1u);
    EXPECT_EQ(printing_->jobs[0].document->pageCount(), 2);
    EXPECT_EQ(printing_->jobs[0].jobName, "Report");
    printing_->finish(0, Result<bool>::success(true));
    EXPECT_EQ(answer->value, Json("printed"));
}

TEST_F(PrintServiceTest, TheLayoutsPaperStaysTheWindowsChoiceUntilTheNextPrint) {
    printLayout(kTwoSlices);
    // answerSnapshot returns false once no capture is pending, so this loop answers every slice
    // the layout requests.
    while (viewOf(*controller_)
               .answerSnapshot(Result<std::shared_ptr<const PagePicture>>::success(
                   std::make_shared<FakePagePicture>(Size{1000, 1400})))) {
    }
    platform_.queue().drain();
    printing_->accept(0);
    printing_->finish(0, Result<bool>::success(true));
    platform_.queue().drain();

    // Asked again later (another printer chosen), the panel still wants the layout's paper.
    const std::vector<Paper> offered{{"a3", {842, 1191}}, {"a4", {595, 842}}};
    // After its job ended, the first request still picks a4, whose 595 by 842 is the layout's 842
    // by 595 turned.
    EXPECT_EQ(printing_->panels[0].request.choosePaper(offered).name, "a4");
    expectSize(service_.printPaperSize(*controller_), {842, 595});

    printPage(std::nullopt, Json::parse(R"({"w": 842, "h": 1191})"));
    expectSize(service_.printPaperSize(*controller_), {842, 1191});
    // The same old request now picks a3 after printPage set new paper, so the request reads the
    // window's current paper.
    EXPECT_EQ(printing_->panels[0].request.choosePaper(offered).name, "a3");
}

// How the view answers the layout's captures: with a picture, with an error, or not until the time
// limit has passed.
enum class Snapshot { taken, failed, silent };

struct FallbackCase {
    const char* name;
    const char* layout;
    Snapshot snapshot;
    bool composingFails;
    Insets margins;
    PageOrientation orientation;
};

TEST_F(PrintServiceTest, WithoutSlicesTheEnginePrintsThePageWithTheLayoutsMargins) {
    // Every case ends with the engine printing the view, using the layout's margins over the
    // defaults and its orientation. The causes are no slices, starts without ends, a failed
    // capture, a capture that outlived its limit, or a failed compose. The restore script still
    // runs once per layout.
    const std::vector<FallbackCase> cases{
        {"no slices",
         R"({"margins": {"top": 20}})",
         Snapshot::taken,
         false,
         {20, 54, 54, 54},
         PageOrientation::portrait},
        {"no ends",
         R"({"starts": [0], "page": {"w": 842, "h": 595}})",
         Snapshot::taken,
         false,
         {72, 54, 54, 54},
         PageOrientation::landscape},
        {"the picture failed",
         kTwoSlices,
         Snapshot::failed,
         false,
         {40, 30, 54, 54},
         PageOrientation::landscape},
        {"the engine never answered a capture",
         kTwoSlices,
         Snapshot::silent,
         false,
         {40, 30, 54, 54},
         PageOrientation::landscape},
        {"the PDF could not be made",
         kTwoSlices,
         Snapshot::taken,
         true,
         {40, 30, 54, 54},
         PageOrientation::landscape},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // Only the last case sets this, so no other case runs after it.
        if (c.composingFails) pdf_->failComposing();
        auto answer = printLayout(c.layout);
        auto& view = viewOf(*controller_);
        if (c.snapshot == Snapshot::silent) {
            ASSERT_EQ(view.pendingSnapshots(), 1u);
            // Advancing by the first area's limit makes the print give up on it. The second slice
            // is never requested, and the late answer that follows still ends in the fallback.
            platform_.queue().advance(captureTimeLimit(view.capturedAreas().back()));
            EXPECT_EQ(view.pendingSnapshots(), 1u) << "the second slice is not asked for";
            view.answerSnapshot(Result<std::shared_ptr<const PagePicture>>::success(
                std::make_shared<FakePagePicture>(Size{1000, 1400})));
        }
        while (view.answerSnapshot(
            c.snapshot == Snapshot::failed
                ? Result<std::shared_ptr<const PagePicture>>::failure("snapshot failed")
                : Result<std::shared_ptr<const PagePicture>>::success(
                      std::make_shared<FakePagePicture>(Size{1000, 1400})))) {
        }
        platform_.queue().drain();
        // Restores, panels and jobs accumulate across cases, so case i expects i + 1. Finishing
        // with success(false) answers cancelled, and the last drain frees the panel slot for the
        // next case.
        EXPECT_EQ(restoresOf(*controller_), i + 1);
        ASSERT_EQ(printing_->panels.size(), i + 1);
        EXPECT_EQ(printing_->panels[i].request.orientation, c.orientation);
        printing_->accept(i);
        ASSERT_EQ(printing_->jobs.size(), i + 1);
        EXPECT_EQ(printing_->jobs[i].view, controller_->webView());
        EXPECT_EQ(printing_->jobs[i].margins, c.margins);
        printing_->finish(i, Result<bool>::success(false));
        EXPECT_EQ(answer->value, Json("cancelled"));
        platform_.queue().drain();
    }
}

TEST_F(PrintServiceTest, ALayoutWhoseWindowWentWhileCapturingEndsThere) {
    auto answer = printLayout(kTwoSlices);
    // Taken before the reset because viewOf needs the controller. Once the controller is gone,
    // answering its pending capture composes nothing and opens no panel.
    auto& view = viewOf(*controller_);
    controller_.reset();
    view.answerSnapshot(Result<std::shared_ptr<const PagePicture>>::success(
        std::make_shared<FakePagePicture>(Size{1000, 1400})));
    platform_.queue().drain();

    EXPECT_TRUE(pdf_->composed().empty());
    EXPECT_TRUE(printing_->panels.empty());
}

}  // namespace
}  // namespace vx::test
