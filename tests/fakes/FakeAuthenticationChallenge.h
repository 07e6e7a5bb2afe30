#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Authentication.h"

namespace vx::test {

// A sign-in request that records every answer it gets, the late ones included, so a test sees
// a request answered twice.
class FakeAuthenticationChallenge final : public AuthenticationChallenge {
public:
    enum class Answer { credential, defaultHandling, cancel };

    ProtectionSpace spaceValue;
    bool retry = false;
    std::optional<Credential> proposed;
    bool canSave = true;

    std::vector<Answer> answers;
    std::optional<Credential> usedCredential;
    std::optional<CredentialPersistence> usedPersistence;

    ProtectionSpace space() const override { return spaceValue; }
    bool isRetry() const override { return retry; }
    std::optional<Credential> proposedCredential() const override { return proposed; }
    bool canSaveCredentials() const override { return canSave; }

    void useCredential(const Credential& credential, CredentialPersistence persistence) override {
        answers.push_back(Answer::credential);
        usedCredential = credential;
        usedPersistence = persistence;
    }
    void performDefaultHandling() override { answers.push_back(Answer::defaultHandling); }
    void cancel() override { answers.push_back(Answer::cancel); }
    bool isSettled() const override { return !answers.empty() || engineCancelled_; }
    void setOnCancelled(std::function<void()> cancelled) override {
        onCancelled_ = std::move(cancelled);
    }

    // The engine drops the request, as when its page goes away.
    void cancelByEngine() {
        engineCancelled_ = true;
        if (auto cancelled = std::exchange(onCancelled_, nullptr)) cancelled();
    }

private:
    bool engineCancelled_ = false;
    std::function<void()> onCancelled_;
};

}  // namespace vx::test
