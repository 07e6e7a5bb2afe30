#pragma once

#include <optional>
#include <string>

#include "core/SerialQueue.h"
#include "platform/SpeechSynthesizer.h"

namespace vx {

// Speech output through espeak-ng, played by the sound server. The engine is one per process and
// not thread-safe: every call to it runs on one speech thread, in order, so a stop queued after a
// speak silences it. Make only one.
class EspeakSynthesizer final : public SpeechSynthesizer {
public:
    EspeakSynthesizer();
    ~EspeakSynthesizer() override;

    void stopSpeaking() override;
    void speak(Utterance utterance) override;

    // The suite's rate (0, 0.5, 1) as words per minute, piecewise linear through 80, 175 and 450;
    // none or not a number: the normal rate.
    static int wordsPerMinute(std::optional<float> rate);

private:
    // On the speech thread.
    bool ready();
    void chooseVoice(const std::string& lang);

    bool initialised_ = false;
    bool failed_ = false;
    SerialQueue queue_{"vxoffice.speech"};
};

}  // namespace vx
