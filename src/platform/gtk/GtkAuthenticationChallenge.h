#pragma once

#include <functional>
#include <memory>

#include "platform/Authentication.h"
#include "platform/gtk/GObjectPtr.h"

typedef struct _WebKitAuthenticationRequest WebKitAuthenticationRequest;

namespace vx {

// A WebKitAuthenticationRequest held until it is answered (the engine waits for it meanwhile).
// The first answer goes to the engine; later ones do nothing. Answered by nobody, it is
// cancelled when the last holder lets go. Main thread only.
class GtkAuthenticationChallenge final : public AuthenticationChallenge {
public:
    static std::shared_ptr<GtkAuthenticationChallenge> make(WebKitAuthenticationRequest* request);
    ~GtkAuthenticationChallenge() override;
    GtkAuthenticationChallenge(const GtkAuthenticationChallenge&) = delete;
    GtkAuthenticationChallenge& operator=(const GtkAuthenticationChallenge&) = delete;

    ProtectionSpace space() const override;
    bool isRetry() const override;
    std::optional<Credential> proposedCredential() const override;
    bool canSaveCredentials() const override;
    void useCredential(const Credential& credential, CredentialPersistence persistence) override;
    void performDefaultHandling() override;
    void cancel() override;
    bool isSettled() const override { return settled_; }
    void setOnCancelled(std::function<void()> cancelled) override;

    struct Signals;

private:
    explicit GtkAuthenticationChallenge(WebKitAuthenticationRequest* request);

    GObjectPtr<WebKitAuthenticationRequest> request_;
    bool settled_ = false;
    std::function<void()> onCancelled_;
    unsigned long cancelledSignal_ = 0;
};

}  // namespace vx
