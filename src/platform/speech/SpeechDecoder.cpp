/*
 * Wraps one pocketsphinx decoder. load builds a configuration from the model's three paths, and
 * each utterance then runs startUtterance, any number of feed calls, and endUtterance. open_
 * records whether an utterance is started. heard_ keeps the last hypothesis, so feed reports only
 * changes and endUtterance can fall back on it.
 */
#include "platform/speech/SpeechDecoder.h"

#include <pocketsphinx.h>

#include <utility>

namespace vx {

std::unique_ptr<SpeechDecoder> SpeechDecoder::load(const RecognizerModel& model) {
    // "-logfn /dev/null" sends the library's own log output nowhere, so decoding prints nothing.
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", model.acousticModel.c_str(),
                                   "-lm", model.languageModel.c_str(), "-dict",
                                   model.dictionary.c_str(), "-logfn", "/dev/null", nullptr);
    if (config == nullptr) return nullptr;
    ps_decoder_t* decoder = ps_init(config);
    cmd_ln_free_r(config);  // the decoder keeps its own reference
    if (decoder == nullptr) return nullptr;
    return std::unique_ptr<SpeechDecoder>(new SpeechDecoder(decoder));
}

SpeechDecoder::~SpeechDecoder() {
    ps_free(decoder_);
}

bool SpeechDecoder::startUtterance() {
    if (open_) ps_end_utt(decoder_);
    heard_.clear();
    open_ = ps_start_utt(decoder_) == 0;
    return open_;
}

std::optional<std::string> SpeechDecoder::feed(std::span<const std::int16_t> samples) {
    if (!open_ || samples.empty()) return std::nullopt;
    ps_process_raw(decoder_, samples.data(), samples.size(), FALSE, FALSE);
    const char* hypothesis = ps_get_hyp(decoder_, nullptr);
    // Comparing with heard_ suppresses repeats: feeding more silence after "hello" gives none,
    // since the hypothesis is still "hello".
    if (hypothesis == nullptr || hypothesis == heard_) return std::nullopt;
    heard_ = hypothesis;
    // An empty hypothesis still replaces heard_, so a later hypothesis equal to the earlier text
    // is reported again.
    if (heard_.empty()) return std::nullopt;
    return heard_;
}

std::string SpeechDecoder::endUtterance() {
    if (!open_) return {};
    open_ = false;
    ps_end_utt(decoder_);
    const char* hypothesis = ps_get_hyp(decoder_, nullptr);
    // An empty final hypothesis keeps heard_, and the exchange leaves heard_ empty for the next
    // utterance.
    if (hypothesis != nullptr && *hypothesis != '\0') heard_ = hypothesis;
    return std::exchange(heard_, {});
}

}  // namespace vx
