#pragma once

#include <memory>
#include <string>

#include "platform/Authentication.h"

namespace vx {

class Dialogs;
class Window;

// Answers a site's request for a user name and password: a remembered credential at once, else
// our sign-in sheet over the window. Every request is answered exactly once, whichever way the
// sheet ends. Main thread only.
class SiteSignIn {
public:
    static constexpr const char* kRetryMessage =
        "That user name or password didn't work. Try again.";
    static constexpr const char* kSecureMessage = "Your login information will be sent securely.";
    static constexpr const char* kInsecureMessage = "This site doesn't send your login securely.";

    explicit SiteSignIn(Dialogs& dialogs) : dialogs_(dialogs) {}

    // `presenter` is the window the sheet shows over; none cancels a request nothing remembered
    // answers. A window that shows a dialog or sheet already cancels it too.
    void authenticate(const std::shared_ptr<AuthenticationChallenge>& challenge, Window* presenter);

    // "Sign in to <host>", with ":<port>" unless the port is 443, 80 or 0.
    static std::string title(const ProtectionSpace& space);
    static std::string message(const AuthenticationChallenge& challenge);

private:
    Dialogs& dialogs_;
};

}  // namespace vx
