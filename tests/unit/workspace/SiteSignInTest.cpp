/*
 * Tests for SiteSignIn, which answers an engine's authentication challenge in one of several ways:
 * from a proposed credential, through a sign-in sheet shown by FakeDialogs, by cancelling, or by
 * leaving it to the engine. The fixture shares one FakeDialogs and one FakeWindow with its
 * SiteSignIn, so a sheet left open by one authenticate call affects the next. Tests answer the
 * sheet through pressCancel or signInWith, then read the answers, credential and persistence the
 * fake challenge recorded.
 */
#include <gtest/gtest.h>

#include <memory>

#include "fakes/FakeAuthenticationChallenge.h"
#include "fakes/FakeDialogs.h"
#include "fakes/FakeWindow.h"
#include "workspace/SiteSignIn.h"

namespace vx::test {
namespace {

using Answer = FakeAuthenticationChallenge::Answer;
using Answers = std::vector<Answer>;

class SiteSignInTest : public ::testing::Test {
protected:
    // Each call returns a new challenge, so recorded answers never carry over between cases. The
    // port defaults to 8443, which is not a standard port, so sheet titles include it.
    std::shared_ptr<FakeAuthenticationChallenge> challenge(
        AuthenticationMethod method = AuthenticationMethod::httpBasic, int port = 8443) {
        auto made = std::make_shared<FakeAuthenticationChallenge>();
        made->spaceValue = ProtectionSpace{"sites.example.test", port, "Members", method, true};
        return made;
    }
    // The most recently shown dialog. It is only valid after at least one dialog has been shown,
    // since back() on an empty list is undefined.
    const FakeDialogs::Dialog& sheet() const { return dialogs_.shown().back(); }

    FakeDialogs dialogs_;
    FakeWindow window_;
    // Declared after dialogs_, so it is built from an already constructed FakeDialogs, following
    // member declaration order.
    SiteSignIn signIn_{dialogs_};
};

TEST_F(SiteSignInTest, TitlesNameThePortUnlessItIsAStandardOne) {
    // Ports 443, 80 and 0 are left out of the title. Any other port is appended after a colon; for
    // example, 8080 gives sites.example.test:8080.
    const std::pair<int, const char*> cases[] = {
        {8443, "Sign in to sites.example.test:8443"}, {443, "Sign in to sites.example.test"},
        {80, "Sign in to sites.example.test"},        {0, "Sign in to sites.example.test"},
        {8080, "Sign in to sites.example.test:8080"},
    };
    for (const auto& [port, title] : cases) {
        EXPECT_EQ(SiteSignIn::title(ProtectionSpace{"sites.example.test", port}), title);
    }
}

TEST_F(SiteSignInTest, OtherMethodsAreLeftToTheEngine) {
    // Client certificates, server trust and negotiate: the engine's own handling.
    auto request = challenge(AuthenticationMethod::other);
    request->proposed = Credential{"ann", "secret"};
    // Even with a proposed credential and a window, a challenge of the method other gets only
    // default handling and no sheet.
    signIn_.authenticate(request, &window_);
    EXPECT_EQ(request->answers, Answers{Answer::defaultHandling});
    EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(SiteSignInTest, ARememberedPasswordAnswersAFirstRequestWithoutASheet) {
    auto request = challenge();
    request->proposed = Credential{"ann", "secret"};
    // No window is passed, yet a first request with both a user and a password is answered from
    // that credential. A window is needed only when a sheet must show.
    signIn_.authenticate(request, nullptr);
    EXPECT_EQ(request->answers, Answers{Answer::credential});
    EXPECT_EQ(request->usedCredential->user, "ann");
    EXPECT_EQ(request->usedCredential->password, "secret");
    EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(SiteSignInTest, AFirstRequestShowsTheSheetWithTheSecurityMessage) {
    // A proposed credential without a password forces the sheet, while its user prefills the
    // field. Each iteration cancels its sheet so that the next authenticate finds the window free.
    for (bool secure : {true, false}) {
        auto request = challenge();
        request->spaceValue.receivesCredentialsSecurely = secure;
        request->proposed = Credential{"ann", std::nullopt};  // a user but no password
        signIn_.authenticate(request, &window_);
        ASSERT_EQ(sheet().kind, FakeDialogs::Kind::signIn);
        EXPECT_EQ(sheet().sheet->title, "Sign in to sites.example.test:8443");
        EXPECT_EQ(sheet().sheet->message,
                  secure ? SiteSignIn::kSecureMessage : SiteSignIn::kInsecureMessage);
        EXPECT_EQ(sheet().sheet->user, "ann");
        EXPECT_EQ(sheet().parent, &window_);
        // The challenge stays unanswered while the sheet is open; its only answer comes from the
        // sheet's button.
        EXPECT_TRUE(request->answers.empty());
        dialogs_.pressCancel();
        EXPECT_EQ(request->answers, Answers{Answer::cancel});
    }
}

TEST_F(SiteSignInTest, ARetryShowsTheSheetEvenWithAPasswordAndSaysItDidNotWork) {
    auto request = challenge();
    // A retry ignores the proposed password and shows the sheet with the retry message in place of
    // the security one, still prefilling the user.
    request->retry = true;
    request->proposed = Credential{"ann", "wrong"};
    signIn_.authenticate(request, &window_);
    EXPECT_EQ(sheet().sheet->message, SiteSignIn::kRetryMessage);
    EXPECT_EQ(sheet().sheet->user, "ann");
    EXPECT_TRUE(request->answers.empty());
}

TEST_F(SiteSignInTest, SignInAnswersForTheSessionAndRememberPermanentlyWhereAKeyringIs) {
    struct Case {
        bool remember;
        bool canSave;
        CredentialPersistence expected;
    };
    const Case cases[] = {
        {false, true, CredentialPersistence::forSession},
        {true, true, CredentialPersistence::permanent},
        // Without a keyring a remembered password lasts the session only.
        {true, false, CredentialPersistence::forSession},
    };
    // Persistence is permanent only when the user asks to remember and the challenge can save.
    // Each case answers its sheet before the next authenticate, which keeps the window free.
    for (const auto& c : cases) {
        auto request = challenge();
        request->canSave = c.canSave;
        signIn_.authenticate(request, &window_);
        dialogs_.signInWith("bob", "pa55", c.remember);
        EXPECT_EQ(request->answers, Answers{Answer::credential});
        EXPECT_EQ(request->usedCredential->user, "bob");
        EXPECT_EQ(request->usedCredential->password, "pa55");
        EXPECT_EQ(request->usedPersistence, c.expected);
    }
}

TEST_F(SiteSignInTest, NoWindowOrAWindowShowingADialogCancels) {
    auto alone = challenge();
    signIn_.authenticate(alone, nullptr);
    EXPECT_EQ(alone->answers, Answers{Answer::cancel});

    // The second challenge arrives while the first one's sheet is open on the same window. It is
    // cancelled at once and no second sheet opens, and the first still completes afterwards.
    auto first = challenge();
    signIn_.authenticate(first, &window_);
    auto second = challenge();
    signIn_.authenticate(second, &window_);
    EXPECT_EQ(second->answers, Answers{Answer::cancel});
    EXPECT_EQ(dialogs_.openCount(), 1u);
    dialogs_.signInWith("bob", "pa55", false);
    EXPECT_EQ(first->answers, Answers{Answer::credential});

    // A page's own dialog counts too.
    dialogs_.alert(window_, "from the page", [] {});
    auto third = challenge();
    signIn_.authenticate(third, &window_);
    EXPECT_EQ(third->answers, Answers{Answer::cancel});
}

TEST_F(SiteSignInTest, ARequestTheEngineDropsClosesItsSheetUnanswered) {
    auto request = challenge();
    signIn_.authenticate(request, &window_);
    ASSERT_EQ(dialogs_.openCount(), 1u);
    // When the engine withdraws the challenge, its sheet closes without recording either a cancel
    // or a credential.
    request->cancelByEngine();
    EXPECT_EQ(dialogs_.openCount(), 0u);
    EXPECT_TRUE(request->answers.empty());
}

}  // namespace
}  // namespace vx::test
