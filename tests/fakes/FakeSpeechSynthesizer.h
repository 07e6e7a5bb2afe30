#pragma once

#include <string>
#include <vector>

#include "platform/SpeechSynthesizer.h"

namespace vx::test {

// Records what the speaker asks of the synthesizer, in order.
class FakeSpeechSynthesizer final : public SpeechSynthesizer {
public:
    // Each call: "stop", or the utterance spoken.
    struct Call {
        bool stop = false;
        Utterance utterance;
    };

    void stopSpeaking() override { calls.push_back({true, {}}); }
    void speak(Utterance utterance) override { calls.push_back({false, std::move(utterance)}); }

    std::vector<Call> calls;
};

}  // namespace vx::test
