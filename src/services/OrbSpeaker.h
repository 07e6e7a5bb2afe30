#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/SpeechSynthesizer.h"

namespace vx {

// Speaks the Orb's answers with the platform's synthesizer: one text at a time, each new one
// silencing the last. Main thread only.
class OrbSpeaker {
public:
    // Longer texts are cut after this many user-perceived characters.
    static constexpr std::size_t kMaxCharacters = 60000;

    explicit OrbSpeaker(SpeechSynthesizer& synth) : synth_(synth) {}

    // Stops any speech at once, then speaks `text` (an empty one only stops); `rate` in the suite's
    // units, none for the normal rate; `lang` a language tag for the voice, empty for the default.
    void speak(const std::string& text, std::optional<float> rate, const std::string& lang);
    void stopSpeaking() { synth_.stopSpeaking(); }

private:
    SpeechSynthesizer& synth_;
};

}  // namespace vx
