#pragma once

#include <optional>
#include <string>

namespace vx {

// One text to speak. `rate` is in the suite's units (0 slowest, 0.5 normal, 1 fastest; none: the
// normal rate); `lang` is a language tag whose voice speaks it (empty or unknown: the default).
struct Utterance {
    std::string text;
    std::optional<float> rate;
    std::string lang;
};

// The platform's text-to-speech. Calls return at once; speech runs on the engine's own thread.
class SpeechSynthesizer {
public:
    virtual ~SpeechSynthesizer() = default;

    // Silences the speech under way at once, and drops any not yet begun.
    virtual void stopSpeaking() = 0;
    virtual void speak(Utterance utterance) = 0;
};

}  // namespace vx
