#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vx {

// How a site asks for a user name and password.
enum class AuthenticationMethod { httpBasic, httpDigest, ntlm, other };

// How long an answered credential lasts: this run of the program, or in the desktop's keyring.
enum class CredentialPersistence { forSession, permanent };

// The server, realm and method a challenge is for.
struct ProtectionSpace {
    std::string host;
    int port = 0;
    std::string realm;
    AuthenticationMethod method = AuthenticationMethod::other;
    // An https origin, or a method that never sends the password itself (Digest).
    bool receivesCredentialsSecurely = false;
};

struct Credential {
    std::string user;
    std::optional<std::string> password;
};

// A site's request for a user name and password, held until it is answered. The first answer
// counts; later ones, and answers after the engine gave up on it, do nothing. Main thread only.
class AuthenticationChallenge {
public:
    virtual ~AuthenticationChallenge() = default;

    virtual ProtectionSpace space() const = 0;
    // An earlier answer to this space was refused.
    virtual bool isRetry() const = 0;
    // What the engine proposes: a remembered credential, or the user of a refused one.
    virtual std::optional<Credential> proposedCredential() const = 0;
    // Whether a permanent credential can be kept (a keyring is there).
    virtual bool canSaveCredentials() const = 0;

    virtual void useCredential(const Credential& credential, CredentialPersistence persistence) = 0;
    // The engine's own handling, without a credential from us.
    virtual void performDefaultHandling() = 0;
    virtual void cancel() = 0;
    // True once answered, or once the engine cancelled it.
    virtual bool isSettled() const = 0;
    // Runs once when the engine cancels the request itself (the page went away); not after an
    // answer.
    virtual void setOnCancelled(std::function<void()> cancelled) = 0;
};

}  // namespace vx
