#include "platform/speech/EspeakSynthesizer.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>

#include "platform/speech/SpeechLanguages.h"

namespace vx {

EspeakSynthesizer::EspeakSynthesizer() = default;

EspeakSynthesizer::~EspeakSynthesizer() {
    queue_.async([this] {
        if (initialised_) espeak_Terminate();
    });
    // The queue's destructor runs the rest, then joins.
}

bool EspeakSynthesizer::ready() {
    if (initialised_) return true;
    if (failed_) return false;
    // Playback mode: the engine plays through the sound server from threads of its own, so
    // espeak_Synth returns at once and espeak_Cancel silences it.
    initialised_ =
        espeak_Initialize(AUDIO_OUTPUT_PLAYBACK, 0, nullptr, espeakINITIALIZE_DONT_EXIT) > 0;
    failed_ = !initialised_;
    return initialised_;
}

void EspeakSynthesizer::stopSpeaking() {
    queue_.async([this] {
        if (initialised_) espeak_Cancel();
    });
}

void EspeakSynthesizer::speak(Utterance utterance) {
    queue_.async([this, utterance = std::move(utterance)] {
        if (!ready()) return;
        espeak_SetParameter(espeakRATE, wordsPerMinute(utterance.rate), 0);
        chooseVoice(utterance.lang);
        espeak_Synth(utterance.text.c_str(), utterance.text.size() + 1, 0, POS_CHARACTER, 0,
                     espeakCHARS_UTF8, nullptr, nullptr);
    });
}

void EspeakSynthesizer::chooseVoice(const std::string& lang) {
    // The engine keeps the last voice set: without a known language the default is set again.
    if (auto language = normalizedTag(lang)) {
        espeak_VOICE wanted{};
        wanted.languages = language->c_str();
        if (espeak_SetVoiceByProperties(&wanted) == EE_OK) return;
    }
    espeak_SetVoiceByName(ESPEAKNG_DEFAULT_VOICE);
}

int EspeakSynthesizer::wordsPerMinute(std::optional<float> rate) {
    if (!rate || !std::isfinite(*rate)) return espeakRATE_NORMAL;
    const double r = std::clamp(static_cast<double>(*rate), 0.0, 1.0);
    const double wpm =
        r <= 0.5 ? espeakRATE_MINIMUM + (espeakRATE_NORMAL - espeakRATE_MINIMUM) * r / 0.5
                 : espeakRATE_NORMAL + (espeakRATE_MAXIMUM - espeakRATE_NORMAL) * (r - 0.5) / 0.5;
    return static_cast<int>(std::lround(wpm));
}

}  // namespace vx
