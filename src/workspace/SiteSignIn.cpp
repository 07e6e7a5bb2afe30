#include "workspace/SiteSignIn.h"

#include "platform/Dialogs.h"

namespace vx {

std::string SiteSignIn::title(const ProtectionSpace& space) {
    std::string title = "Sign in to " + space.host;
    if (space.port != 443 && space.port != 80 && space.port != 0) {
        title += ":" + std::to_string(space.port);
    }
    return title;
}

std::string SiteSignIn::message(const AuthenticationChallenge& challenge) {
    if (challenge.isRetry()) return kRetryMessage;
    return challenge.space().receivesCredentialsSecurely ? kSecureMessage : kInsecureMessage;
}

void SiteSignIn::authenticate(const std::shared_ptr<AuthenticationChallenge>& challenge,
                              Window* presenter) {
    const ProtectionSpace space = challenge->space();
    if (space.method == AuthenticationMethod::other) {
        challenge->performDefaultHandling();
        return;
    }
    const auto proposed = challenge->proposedCredential();
    if (!challenge->isRetry() && proposed && proposed->password) {
        // Remembered already: the keyring keeps it, nothing to store again.
        challenge->useCredential(*proposed, CredentialPersistence::forSession);
        return;
    }
    // A second sheet over a window that shows one cannot be presented; the safe answer is no.
    if (!presenter || dialogs_.isPresenting(*presenter)) {
        challenge->cancel();
        return;
    }

    Dialogs::SignInSheet sheet{title(space), message(*challenge), proposed ? proposed->user : ""};
    auto close = dialogs_.signIn(
        *presenter, sheet, [challenge](std::optional<Dialogs::SignInAnswer> answer) {
            // The engine gave up on it meanwhile, or it was answered: nothing more to say.
            if (challenge->isSettled()) return;
            if (!answer) {
                challenge->cancel();
                return;
            }
            const bool permanent = answer->remember && challenge->canSaveCredentials();
            challenge->useCredential(
                Credential{answer->user, answer->password},
                permanent ? CredentialPersistence::permanent : CredentialPersistence::forSession);
        });
    // A request the engine drops (the page went away) takes its sheet with it.
    challenge->setOnCancelled(std::move(close));
}

}  // namespace vx
