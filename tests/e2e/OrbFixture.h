#pragma once

#include <memory>
#include <optional>

#include "BridgeFixture.h"
#include "core/Json.h"
#include "platform/speech/EspeakSynthesizer.h"
#include "platform/speech/PulseSpeechRecognizer.h"
#include "services/OrbBridge.h"

namespace vx::e2e {

// The Orb installed on the fixture's context, over the real speech engines.
class OrbFixture : public BridgeFixture {
protected:
    static constexpr const char* kPage = "test/orb-acts.html";

    void SetUp() override;
    void TearDown() override;

    // Runs one act in the page through the bridge and gives back {value} or {error}.
    Json act(Json body);

    // What another program reads from the clipboard ("text" or "image"), as its JSON line.
    std::optional<Json> clipboardAsAnotherProgramReadsIt(const char* mode);

    EspeakSynthesizer synthesizer;
    std::unique_ptr<PulseSpeechRecognizer> recognizer;
    std::unique_ptr<OrbBridge> orb;
};

}  // namespace vx::e2e
