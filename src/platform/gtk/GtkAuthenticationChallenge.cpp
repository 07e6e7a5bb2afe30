/*
 * Puts a WebKit authentication request behind the challenge interface. settled_ is the only gate:
 * the first of useCredential, performDefaultHandling, cancel or the engine's own cancelled signal
 * sets it and drops the stored cancel callback, and every later call returns early. Reads such as
 * space, isRetry and proposedCredential ask the request afresh each time. The destructor
 * disconnects the signal and cancels a request nobody answered.
 */
#include "platform/gtk/GtkAuthenticationChallenge.h"

#include <webkit/webkit.h>

#include <cstring>
#include <utility>

#include "platform/gtk/GlibBoundary.h"

namespace vx {

struct GtkAuthenticationChallenge::Signals {
    static void cancelled(WebKitAuthenticationRequest*, gpointer self) {
        auto* challenge = static_cast<GtkAuthenticationChallenge*>(self);
        if (challenge->settled_) return;
        challenge->settled_ = true;
        // The callback is taken out of the member before it runs, so it fires at most once even if
        // it calls back into the challenge.
        auto cancelled = std::exchange(challenge->onCancelled_, nullptr);
        guardGlibCallback("sign-in cancelled", [&] {
            if (cancelled) cancelled();
        });
    }
};

std::shared_ptr<GtkAuthenticationChallenge> GtkAuthenticationChallenge::make(
    WebKitAuthenticationRequest* request) {
    // Built with new because the constructor is private, which make_shared cannot reach.
    return std::shared_ptr<GtkAuthenticationChallenge>(new GtkAuthenticationChallenge(request));
}

GtkAuthenticationChallenge::GtkAuthenticationChallenge(WebKitAuthenticationRequest* request)
    : request_(GObjectPtr<WebKitAuthenticationRequest>::retain(request)) {
    // The handler points at this object; the destructor disconnects it, so the request never calls
    // a challenge that is gone.
    cancelledSignal_ = g_signal_connect(request, "cancelled", G_CALLBACK(Signals::cancelled), this);
}

GtkAuthenticationChallenge::~GtkAuthenticationChallenge() {
    g_signal_handler_disconnect(request_.get(), cancelledSignal_);
    // Nobody answered: the engine must not wait for ever.
    if (!settled_) webkit_authentication_request_cancel(request_.get());
}

ProtectionSpace GtkAuthenticationChallenge::space() const {
    WebKitAuthenticationRequest* request = request_.get();
    ProtectionSpace space;
    const char* host = webkit_authentication_request_get_host(request);
    // A missing host or realm becomes an empty string, never a null.
    space.host = host ? host : "";
    space.port = static_cast<int>(webkit_authentication_request_get_port(request));
    const char* realm = webkit_authentication_request_get_realm(request);
    space.realm = realm ? realm : "";
    switch (webkit_authentication_request_get_scheme(request)) {
        case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC:
            space.method = AuthenticationMethod::httpBasic;
            break;
        case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST:
            space.method = AuthenticationMethod::httpDigest;
            break;
        case WEBKIT_AUTHENTICATION_SCHEME_NTLM:
            space.method = AuthenticationMethod::ntlm;
            break;
        default:
            space.method = AuthenticationMethod::other;
            break;
    }
    bool https = false;
    if (WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request)) {
        const char* protocol = webkit_security_origin_get_protocol(origin);
        // Only the exact protocol "https" counts.
        https = protocol && std::strcmp(protocol, "https") == 0;
        webkit_security_origin_unref(origin);
    }
    // Digest counts as secure on any protocol; basic, NTLM and other methods count as secure only
    // over https.
    space.receivesCredentialsSecurely = https || space.method == AuthenticationMethod::httpDigest;
    return space;
}

bool GtkAuthenticationChallenge::isRetry() const {
    return webkit_authentication_request_is_retry(request_.get());
}

std::optional<Credential> GtkAuthenticationChallenge::proposedCredential() const {
    WebKitCredential* proposed =
        webkit_authentication_request_get_proposed_credential(request_.get());
    if (!proposed) return std::nullopt;
    Credential credential;
    const char* user = webkit_credential_get_username(proposed);
    credential.user = user ? user : "";
    // Without a password the credential's optional password stays empty, which differs from an
    // empty password.
    if (webkit_credential_has_password(proposed)) {
        const char* password = webkit_credential_get_password(proposed);
        credential.password = password ? password : "";
    }
    // The proposed credential is a copy owned here and freed once its strings are copied out.
    webkit_credential_free(proposed);
    return credential;
}

bool GtkAuthenticationChallenge::canSaveCredentials() const {
    return webkit_authentication_request_can_save_credentials(request_.get());
}

void GtkAuthenticationChallenge::useCredential(const Credential& credential,
                                               CredentialPersistence persistence) {
    if (settled_) return;
    settled_ = true;
    // The cancel callback is dropped so that whatever it captured is released now.
    onCancelled_ = nullptr;
    // Permanent credentials go to the desktop's keyring through the engine.
    WebKitCredential* made =
        webkit_credential_new(credential.user.c_str(), credential.password.value_or("").c_str(),
                              persistence == CredentialPersistence::permanent
                                  ? WEBKIT_CREDENTIAL_PERSISTENCE_PERMANENT
                                  : WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
    webkit_authentication_request_authenticate(request_.get(), made);
    webkit_credential_free(made);
}

void GtkAuthenticationChallenge::performDefaultHandling() {
    if (settled_) return;
    settled_ = true;
    onCancelled_ = nullptr;
    // A null credential asks the engine for its own default handling.
    webkit_authentication_request_authenticate(request_.get(), nullptr);
}

void GtkAuthenticationChallenge::cancel() {
    if (settled_) return;
    settled_ = true;
    onCancelled_ = nullptr;
    webkit_authentication_request_cancel(request_.get());
}

void GtkAuthenticationChallenge::setOnCancelled(std::function<void()> cancelled) {
    // A callback set after the challenge is settled is dropped, since no cancel can follow.
    onCancelled_ = settled_ ? nullptr : std::move(cancelled);
}

}  // namespace vx
