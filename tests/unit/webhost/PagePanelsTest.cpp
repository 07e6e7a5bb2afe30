/*
 * Tests how a WebViewController shows a page's alert, confirm and prompt panels through the fake
 * dialogs, and how it answers the page through the callback given to runAlert, runConfirm or
 * runPrompt. The fixture's helpers record each callback call in answers_, so tests can check how
 * many answers reached the page and which ones. FakeDialogs keeps the panels it has shown and lets
 * a test press OK or Cancel or type in the prompt field. The cases cover a controller with no
 * window scene, a scene that is closing, the parent window, button results, prompt text, a
 * controller destroyed before the answer, and isPresenting with two panels up.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "IncomingFixture.h"

namespace vx::test {
namespace {

using Kind = FakeDialogs::Kind;

// Every answer a panel gave its page, in order.
struct PanelAnswers {
    // Counts completed alerts.
    int alerts = 0;
    std::vector<bool> confirms;
    // One entry per answered prompt; nullopt when the prompt was cancelled or never shown.
    std::vector<std::optional<std::string>> prompts;
};

class PagePanelsTest : public IncomingFixture {
protected:
    FakeDialogs& dialogs() { return platform_.fakeDialogs(); }

    void alert(WebViewController& controller, const std::string& message) {
        // The callbacks capture this, so the fixture, not the controller, holds the answers. This
        // lets an answer arriving after the controller is destroyed still be recorded.
        controller.runAlert(message, [this] { ++answers_.alerts; });
    }
    void confirm(WebViewController& controller, const std::string& message) {
        controller.runConfirm(message, [this](bool ok) { answers_.confirms.push_back(ok); });
    }
    void prompt(WebViewController& controller, const std::string& message,
                const std::string& text) {
        controller.runPrompt(message, text, [this](std::optional<std::string> answer) {
            answers_.prompts.push_back(std::move(answer));
        });
    }

    PanelAnswers answers_;
};

// With no scene, each callback runs during the run call with the negative answer (false for
// confirm, nullopt for prompt), and no panel is shown.
TEST_F(PagePanelsTest, WithoutAWindowEachPanelAnswersAtOnceAndShowsNothing) {
    auto controller = shownController();  // in no scene

    alert(*controller, "Saved");
    confirm(*controller, "Delete?");
    prompt(*controller, "Name?", "Ada");

    EXPECT_EQ(answers_.alerts, 1);
    EXPECT_EQ(answers_.confirms, std::vector<bool>{false});
    EXPECT_EQ(answers_.prompts, std::vector<std::optional<std::string>>{std::nullopt});
    EXPECT_TRUE(dialogs().shown().empty());
}

// The scene is reset before the confirm is raised, so the confirm has no window to attach to and
// answers false at once.
TEST_F(PagePanelsTest, AConfirmRaisedAsTheWindowClosesAnswersFalseWithoutShowing) {
    auto controller = controllerInScene("doc/index.html");
    scene_.reset();  // the window is going away

    confirm(*controller, "Leave?");

    EXPECT_EQ(answers_.confirms, std::vector<bool>{false});
    EXPECT_TRUE(dialogs().shown().empty());
}

// The alert is parented to the scene's window, and its callback does not run until OK is pressed.
TEST_F(PagePanelsTest, AnAlertShowsTheMessageOverTheWindowAndCompletesOnOk) {
    auto controller = controllerInScene();

    alert(*controller, "Hello");

    ASSERT_EQ(dialogs().shown().size(), 1u);
    const auto& shown = dialogs().shown()[0];
    EXPECT_EQ(shown.kind, Kind::alert);
    EXPECT_EQ(shown.message, "Hello");
    EXPECT_EQ(shown.parent, &scene_->window());
    EXPECT_EQ(answers_.alerts, 0);

    dialogs().pressOk();
    EXPECT_EQ(answers_.alerts, 1);
}

struct ConfirmCase {
    bool pressOk;
    bool answer;
};

class ConfirmPanelTest : public PagePanelsTest,
                         public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(ConfirmPanelTest, AnswersOnceWithTheButtonPressed) {
    auto controller = controllerInScene();

    confirm(*controller, "Go on?");
    EXPECT_EQ(dialogs().shown().at(0).kind, Kind::confirm);
    // The ternary only picks which fake button is pressed.
    GetParam().pressOk ? dialogs().pressOk() : dialogs().pressCancel();

    EXPECT_EQ(answers_.confirms, std::vector<bool>{GetParam().answer});
}

INSTANTIATE_TEST_SUITE_P(Buttons, ConfirmPanelTest,
                         ::testing::Values(ConfirmCase{true, true}, ConfirmCase{false, false}));

struct PromptCase {
    std::string defaultText;
    std::optional<std::string> typed;  // none: the field is left as it was
    bool pressOk;
    std::optional<std::string> answer;
};

class PromptPanelTest : public PagePanelsTest, public ::testing::WithParamInterface<PromptCase> {};

// The field starts with the default text. typeInField replaces that text before the button is
// pressed.
TEST_P(PromptPanelTest, StartsWithTheDefaultTextAndAnswersTheFieldOnOkAndNothingOnCancel) {
    const auto& c = GetParam();
    auto controller = controllerInScene();

    prompt(*controller, "Name?", c.defaultText);
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].kind, Kind::prompt);
    EXPECT_EQ(dialogs().shown()[0].field, c.defaultText);
    if (c.typed) dialogs().typeInField(*c.typed);
    c.pressOk ? dialogs().pressOk() : dialogs().pressCancel();

    EXPECT_EQ(answers_.prompts, std::vector<std::optional<std::string>>{c.answer});
}

// OK answers the field as it stands, even when it is empty: "something" cleared and then OK gives
// "", not nullopt. Cancel gives nullopt even after typing.
INSTANTIATE_TEST_SUITE_P(Answers, PromptPanelTest,
                         ::testing::Values(PromptCase{"Ada", std::nullopt, true, "Ada"},
                                           PromptCase{"", std::nullopt, true, ""},
                                           PromptCase{"Ada", "Grace", true, "Grace"},
                                           // Cleared, then OK: the empty text, not no text.
                                           PromptCase{"something", "", true, ""},
                                           PromptCase{"Ada", "Grace", false, std::nullopt},
                                           PromptCase{"", std::nullopt, false, std::nullopt}));

// The controller is destroyed while the panel is up, and pressing OK still delivers true to the
// page's callback.
TEST_F(PagePanelsTest, APanelAnsweredAfterItsControllerIsGoneStillAnswersThePage) {
    auto controller = controllerInScene();
    confirm(*controller, "Go on?");

    controller.reset();
    dialogs().pressOk();

    EXPECT_EQ(answers_.confirms, std::vector<bool>{true});
}

// Two panels are raised. The controller counts as presenting until both have been answered, and
// stops only after the second press.
TEST_F(PagePanelsTest, TheControllerCountsAsPresentingWhileAPanelIsUp) {
    auto controller = controllerInScene();

    alert(*controller, "One");
    confirm(*controller, "Two");
    EXPECT_TRUE(controller->isPresenting());

    dialogs().pressOk();
    EXPECT_TRUE(controller->isPresenting());
    dialogs().pressOk();
    EXPECT_FALSE(controller->isPresenting());
}

}  // namespace
}  // namespace vx::test
