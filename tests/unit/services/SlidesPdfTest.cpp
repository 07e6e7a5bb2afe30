/*
 * Tests cover two parts of slide export. The first is reading a slide request (rectangles, page
 * size, title, with their defaults and bounds) and turning it into a plan where each slide fills
 * one page. The second is the service end to end: make() sends a bridge call, the fake web view
 * holds the captures it asks for, tests answer them and drain the queue, and the fake engine
 * records each composed document. Each reply is checked to come exactly once, as base64 document
 * bytes or as one of the service's two errors.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Base64.h"
#include "fakes/ContextFixture.h"
#include "fakes/FakePdfEngine.h"
#include "fakes/ReplyCapture.h"
#include "services/SlidesPdf.h"
#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"

namespace vx::test {
namespace {

// One parsing case: a JSON body and the rectangles, page size and title it must read as.
struct SlidesCase {
    const char* name;
    const char* body;
    std::vector<Rect> rects;
    Size size;
    std::string title;
};

TEST(SlidesRequestTest, ReadsRectanglesSizeAndTitleWithTheirDefaultsAndBounds) {
    // Defaults are a 960 by 540 page and the title "Presentation". Width or height below 1 is
    // raised to 1, while x and y are kept even when negative. A value that is not a number falls
    // back to its default, so "5" gives x 0 and "720" gives h 1. One non-object entry empties the
    // whole rects list.
    const std::vector<SlidesCase> cases{
        {"nothing", "{}", {}, {960, 540}, "Presentation"},
        {"a rectangle without a size is 1 by 1",
         R"({"rects": [{}]})",
         {{0, 0, 1, 1}},
         {960, 540},
         "Presentation"},
        {"sides raised to 1",
         R"({"rects": [{"x": -5, "y": 9, "w": 0, "h": -20}]})",
         {{-5, 9, 1, 1}},
         {960, 540},
         "Presentation"},
        {"numbers only",
         R"({"rects": [{"x": "5", "y": true, "w": 1280, "h": "720"}]})",
         {{0, 0, 1280, 1}},
         {960, 540},
         "Presentation"},
        {"a list with anything but objects counts as empty",
         R"({"rects": [{"x": 0, "y": 0, "w": 10, "h": 10}, 5]})",
         {},
         {960, 540},
         "Presentation"},
        {"rects that are no list", R"({"rects": {"x": 0}})", {}, {960, 540}, "Presentation"},
        {"a size of nothing is 1 by 1 point",
         R"({"size": {"w": 0, "h": 0}})",
         {},
         {1, 1},
         "Presentation"},
        {"size key by key", R"({"size": {"w": 1024}})", {}, {1024, 540}, "Presentation"},
        {"a size that is no object", R"({"size": [800, 600]})", {}, {960, 540}, "Presentation"},
        {"title", R"({"title": "Quarterly"})", {}, {960, 540}, "Quarterly"},
        {"a title that is no text", R"({"title": 42})", {}, {960, 540}, "Presentation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto request = readSlidesRequest(Json::parse(c.body));
        EXPECT_EQ(request.rects, c.rects);
        // Sizes are doubles, so they are compared with the floating-point check.
        EXPECT_DOUBLE_EQ(request.size.width, c.size.width);
        EXPECT_DOUBLE_EQ(request.size.height, c.size.height);
        EXPECT_EQ(request.title, c.title);
    }
}

// Every slide is drawn onto the whole default page, so its scale on each axis is page over slide:
// 960/1280 and 540/720 give 0.75 for 16:9, and 960/960 = 1 but 540/720 = 0.75 shows a 4:3 slide
// stretched, not fitted.
TEST(SlidesRequestTest, EachSlideFillsItsPageWhateverItsShape) {
    struct Case {
        const char* name;
        Rect slide;
        double scaleX, scaleY;
    };
    const std::vector<Case> cases{
        {"16:9 at 1280 by 720 is drawn at 0.75", {0, 0, 1280, 720}, 0.75, 0.75},
        {"4:3 is stretched across", {0, 800, 960, 720}, 1, 0.75},
        {"1 by 1 fills the page", {0, 0, 1, 1}, 960, 540},
    };
    SlidesRequest request;
    for (const auto& c : cases) request.rects.push_back(c.slide);
    const auto plan =
        slidesPlan(request, std::make_shared<FakePagePicture>(Size{1280, 2000}), "VX Office");
    ASSERT_EQ(plan.pages.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // at(0) throws instead of reading past the end if a page has no draws.
        const auto& draw = plan.pages[i].draws.at(0);
        EXPECT_EQ(draw.source, cases[i].slide);
        EXPECT_EQ(draw.target, (Rect{0, 0, 960, 540}));
        EXPECT_DOUBLE_EQ(draw.target.width / draw.source.width, cases[i].scaleX);
        EXPECT_DOUBLE_EQ(draw.target.height / draw.source.height, cases[i].scaleY);
    }
    // A default-built request still plans with the title "Presentation".
    EXPECT_EQ(plan.title, "Presentation");
    EXPECT_EQ(plan.creator, "VX Office");
}

// An empty program name gives the creator "VX".
TEST(SlidesRequestTest, TheCreatorIsTheProgramsNameElseVX) {
    EXPECT_EQ(pdfCreator("VX Office"), "VX Office");
    EXPECT_EQ(pdfCreator(""), "VX");
}

// Installs the slides service into the context's page services, then builds a controller and runs
// loadView and viewDidLoad so that a fake web view exists to be captured from.
class SlidesPdfTest : public ContextFixture {
protected:
    SlidesPdfTest() : ContextFixture("vx-slides-") {
        slides_.install(context_.pageServices);
        controller_ = WebViewController::create(context_, std::nullopt);
        controller_->loadView();
        controller_->viewDidLoad();
    }

    // Sends one "pdf" bridge call for the slides app. The returned capture counts the answers and
    // keeps the value or error.
    std::shared_ptr<ReplyCapture> make(const char* body) {
        auto capture = std::make_shared<ReplyCapture>();
        context_.pageServices.slidesPdf(BridgeCall{"pdf", Json::parse(body),
                                                   ReplyCapture::into(capture), *controller_,
                                                   OfficeApp::slides});
        return capture;
    }

    FakeWebView& view() { return *platform_.webViewBehind(controller_->webView()); }

    // Answers every capture, and those they lead to, with a picture of the area asked for.
    void answerPicture(bool ok) {
        // The pending captures are taken to be the last ones asked for, so answering starts after
        // those already answered: 5 asked with 2 pending starts at index 3.
        std::size_t answered = view().capturedAreas().size() - view().pendingSnapshots();
        while (view().pendingSnapshots() > 0) {
            const Rect area = view().capturedAreas().at(answered++);
            view().answerSnapshot(
                ok ? Result<std::shared_ptr<const PagePicture>>::success(
                         std::make_shared<FakePagePicture>(area))
                   : Result<std::shared_ptr<const PagePicture>>::failure("snapshot failed"));
        }
        // The reply only arrives once work posted to the queue has run.
        platform_.queue().drain();
    }

    // The fake engine records every composed document; the first one's bytes are
    // "%PDF-composed-1".
    std::shared_ptr<FakePdfEngine> pdf_ = std::make_shared<FakePdfEngine>();
    // Built with an empty program name, so the creator it writes is "VX".
    SlidesPdf slides_{platform_, pdf_, ""};
    std::shared_ptr<WebViewController> controller_;
};

// Three 1280 by 720 slides stacked with 20-point gaps, at y = 740 × i: 0, 740 and 1480.
constexpr const char* kThreeSlides = R"({"title": "Deck", "size": {"w": 960, "h": 540},
    "rects": [{"x": 0, "y": 0, "w": 1280, "h": 720}, {"x": 0, "y": 740, "w": 1280, "h": 720},
              {"x": 0, "y": 1480, "w": 1280, "h": 720}]})";

// Nothing is answered before the pictures come. Then one three-page document is made, its last
// page drawn from y 1480, and the reply is the base64 of the engine's bytes.
TEST_F(SlidesPdfTest, AnswersTheComposedDocumentAsBase64) {
    auto answer = make(kThreeSlides);
    EXPECT_EQ(answer->answers, 0);
    answerPicture(true);

    const auto composed = pdf_->composed();
    ASSERT_EQ(composed.size(), 1u);
    EXPECT_EQ(composed[0].pages.size(), 3u);
    EXPECT_EQ(composed[0].title, "Deck");
    EXPECT_EQ(composed[0].creator, "VX");
    EXPECT_EQ(composed[0].pages[2].draws.at(0).source, (Rect{0, 1480, 1280, 720}));
    ASSERT_EQ(answer->answers, 1);
    ASSERT_TRUE(answer->value && answer->value->is_string());
    EXPECT_EQ(base64::decodeStrict(answer->value->get<std::string>()), "%PDF-composed-1");
}

// A missing or non-list rects answers kNoSlidesError without any capture. A failed picture or a
// failed document answers kFailedError. Every case answers once and leaves no capture pending.
TEST_F(SlidesPdfTest, FailuresAreAnsweredOnceAfterThePicture) {
    struct Case {
        const char* name;
        const char* body;
        bool pictureTaken;
        bool composes;
        std::string error;
    };
    const std::vector<Case> cases{
        {"no slides", R"({"rects": []})", false, true, SlidesPdf::kNoSlidesError},
        {"rects that are no list", R"({"rects": "all"})", false, true, SlidesPdf::kNoSlidesError},
        {"no picture", kThreeSlides, false, true, SlidesPdf::kFailedError},
        {"no document", kThreeSlides, true, false, SlidesPdf::kFailedError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // failComposing is not undone in this loop, so the case that uses it comes last.
        if (!c.composes) pdf_->failComposing();
        auto answer = make(c.body);
        // Only a call that asked for a capture is still waiting for its answer.
        if (view().pendingSnapshots() > 0) {
            EXPECT_EQ(answer->answers, 0);
            answerPicture(c.pictureTaken);
        }
        EXPECT_EQ(answer->answers, 1);
        EXPECT_EQ(answer->error, c.error);
        EXPECT_EQ(view().pendingSnapshots(), 0u);
    }
}

// Without draining between answers, each answer already has the next slide's capture pending, at y
// = 740 × i. The second capture failing still lets the third one run, but the reply is an error
// and no document is made.
TEST_F(SlidesPdfTest, SlidesAreCapturedOneAtATimeAndAFailedOneStillLetsTheRestRun) {
    auto answer = make(kThreeSlides);
    const std::vector<bool> taken{true, false, true};
    for (std::size_t i = 0; i < taken.size(); ++i) {
        ASSERT_EQ(view().pendingSnapshots(), 1u);
        EXPECT_EQ(view().capturedAreas().back(), (Rect{0, 740.0 * i, 1280, 720}));
        view().answerSnapshot(
            taken[i] ? Result<std::shared_ptr<const PagePicture>>::success(
                           std::make_shared<FakePagePicture>(Size{1280, 720}))
                     : Result<std::shared_ptr<const PagePicture>>::failure("snapshot failed"));
        EXPECT_EQ(answer->answers, 0);
    }
    platform_.queue().drain();
    EXPECT_EQ(answer->error, SlidesPdf::kFailedError);
    EXPECT_TRUE(pdf_->composed().empty());
}

// silent is the index of the one capture left unanswered; kNone means all three are answered. Each
// capture is answered 0.5 before its limit, so every capture gets its own timer.
TEST_F(SlidesPdfTest, ACaptureTheEngineNeverAnswersFailsThePdfOnceAtItsTimeLimit) {
    constexpr std::size_t kNone = 3;
    const Rect slide{0, 0, 1280, 720};
    // The limit depends on the captured area, which is the same for all three slides.
    const double limit = captureTimeLimit(slide);
    const std::size_t timers = platform_.queue().pendingTimers();
    for (std::size_t silent : {std::size_t{0}, std::size_t{1}, std::size_t{2}, kNone}) {
        SCOPED_TRACE(silent);
        const std::size_t asked = view().capturedAreas().size();
        auto answer = make(kThreeSlides);
        // The loop stops at the silent capture, so for silent 0 none is answered.
        for (std::size_t i = 0; i < 3 && i != silent; ++i) {
            ASSERT_EQ(view().pendingSnapshots(), 1u);
            // Just in time still counts.
            platform_.queue().advance(limit - 0.5);
            view().answerSnapshot(Result<std::shared_ptr<const PagePicture>>::success(
                std::make_shared<FakePagePicture>(slide)));
            platform_.queue().drain();
        }
        // All answered: the document was already answered after the last drain, and passing the
        // limit adds no second answer.
        platform_.queue().advance(limit - 0.5);
        if (silent == kNone) {
            EXPECT_EQ(answer->answers, 1);
            EXPECT_TRUE(answer->value.has_value());
            platform_.queue().advance(limit);
            EXPECT_EQ(answer->answers, 1);
            continue;
        }
        EXPECT_EQ(answer->answers, 0);
        // One unit past the silent capture's limit, the whole call fails.
        platform_.queue().advance(1);
        EXPECT_EQ(answer->answers, 1);
        EXPECT_EQ(answer->error, SlidesPdf::kFailedError);
        // Nothing more is asked for, and the late answer changes nothing.
        EXPECT_EQ(view().capturedAreas().size(), asked + silent + 1);
        view().answerSnapshot(Result<std::shared_ptr<const PagePicture>>::success(
            std::make_shared<FakePagePicture>(slide)));
        platform_.queue().advance(limit);
        EXPECT_EQ(view().pendingSnapshots(), 0u);
        EXPECT_EQ(view().capturedAreas().size(), asked + silent + 1);
        EXPECT_EQ(answer->answers, 1);
        EXPECT_TRUE(pdf_->composed().empty()) << "nothing of the document is made";
    }
    // Every timer the calls started has fired or been cancelled.
    EXPECT_EQ(platform_.queue().pendingTimers(), timers);
}

// Even a 1 by 1 area gets more than 10, and a taller area gets a longer limit.
TEST(CaptureTimeLimitTest, ABiggerAreaHasLonger) {
    EXPECT_GT(captureTimeLimit({0, 0, 1, 1}), 10);
    EXPECT_GT(captureTimeLimit({0, 0, 1280, 20000}), captureTimeLimit({0, 0, 1280, 720}));
}

TEST_F(SlidesPdfTest, AWindowClosedWhileCapturingStopsTheCaptures) {
    auto answer = make(kThreeSlides);
    // view() goes through the controller, so the fake is looked up before the reset.
    auto& fake = view();
    controller_.reset();
    fake.answerSnapshot(Result<std::shared_ptr<const PagePicture>>::success(
        std::make_shared<FakePagePicture>(Size{1280, 720})));
    platform_.queue().drain();
    EXPECT_EQ(fake.pendingSnapshots(), 0u);
    EXPECT_EQ(answer->error, SlidesPdf::kFailedError);
    EXPECT_TRUE(pdf_->composed().empty());
}

// Both calls' first captures are pending at once. The second round of answers covers any capture
// asked for only after the first round's drain.
TEST_F(SlidesPdfTest, TwoCallsRunEachOnTheirOwn) {
    auto first = make(kThreeSlides);
    auto second = make(R"({"rects": [{"w": 10, "h": 10}], "title": "One"})");
    ASSERT_EQ(view().pendingSnapshots(), 2u);
    answerPicture(true);
    answerPicture(true);

    auto composed = pdf_->composed();
    ASSERT_EQ(composed.size(), 2u);
    // Each finishes when its own captures are in.
    if (composed[0].title == "One") std::swap(composed[0], composed[1]);
    EXPECT_EQ(composed[0].pages.size(), 3u);
    EXPECT_EQ(composed[1].pages.size(), 1u);
    EXPECT_EQ(composed[1].title, "One");
    EXPECT_EQ(first->answers, 1);
    EXPECT_EQ(second->answers, 1);
    // Each document gets its own engine output, so the two base64 replies differ.
    EXPECT_NE(first->value, second->value);
}

}  // namespace
}  // namespace vx::test
