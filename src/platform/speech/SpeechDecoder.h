#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/speech/SpeechLanguages.h"

struct ps_decoder_s;

namespace vx {

// One pocketsphinx decoder with its model loaded, decoding one utterance at a time from 16 kHz
// mono 16-bit samples. Loading takes a while, so a decoder serves every utterance of its model.
// Not thread-safe: one thread uses it.
class SpeechDecoder {
public:
    static constexpr std::uint32_t kSampleRate = 16000;

    // None when the model does not load.
    static std::unique_ptr<SpeechDecoder> load(const RecognizerModel& model);
    ~SpeechDecoder();
    SpeechDecoder(const SpeechDecoder&) = delete;
    SpeechDecoder& operator=(const SpeechDecoder&) = delete;

    // Opens a new utterance, ending one still open without a result; false when the decoder
    // refuses.
    bool startUtterance();
    // Decodes more samples of the open utterance: what it heard so far when that changed and says
    // something; none otherwise, and always when no utterance is open.
    std::optional<std::string> feed(std::span<const std::int16_t> samples);
    // Ends the open utterance: what it heard in the end, or what it heard last when the whole
    // utterance decodes to nothing (too short); empty when nothing was heard or none was open.
    std::string endUtterance();
    bool utteranceOpen() const { return open_; }

private:
    explicit SpeechDecoder(ps_decoder_s* decoder) : decoder_(decoder) {}

    ps_decoder_s* decoder_;
    bool open_ = false;
    std::string heard_;
};

}  // namespace vx
