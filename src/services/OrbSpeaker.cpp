#include "services/OrbSpeaker.h"

#include "core/Graphemes.h"

namespace vx {

void OrbSpeaker::speak(const std::string& text, std::optional<float> rate,
                       const std::string& lang) {
    synth_.stopSpeaking();
    if (text.empty()) return;
    // Text that is not UTF-8 cannot be read aloud; it only stops the speech.
    auto spoken = graphemePrefix(text, kMaxCharacters);
    if (!spoken || spoken->empty()) return;
    synth_.speak(Utterance{std::string(*spoken), rate, lang});
}

}  // namespace vx
