// Two measurements of the speech engines, each against a baseline from the same run:
// (a) decoding of a 60 s recording fed at full speed through the recognizer's capture path (the
//     sound server's pieces copied onto the capture thread, decoded by SpeechDecoder, changed
//     hypotheses posted on to another thread) against bare pocketsphinx calls on the same samples,
//     as seconds of audio decoded per second;
// (b) time from OrbSpeaker's speak, over the program's EspeakSynthesizer, to the first sound on
//     the speakers of a private sound server, against espeak-ng's own calls on the same sink.
// Prints the best times of (a), by the clock and by processor time (steadier on a busy machine),
// the medians of (b), and the ratios. Needs pulseaudio and parec; no display.
#include <espeak-ng/speak_lib.h>
#include <pocketsphinx.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "PrivateSoundServer.h"
#include "SoundRecorder.h"
#include "SpeechWav.h"
#include "core/SerialQueue.h"
#include "platform/speech/EspeakSynthesizer.h"
#include "platform/speech/PulseSpeechRecognizer.h"
#include "platform/speech/SpeechDecoder.h"
#include "platform/speech/SpeechLanguages.h"
#include "services/OrbSpeaker.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kRecordingSeconds = 60;
constexpr double kGapSeconds = 1;
// What the sound server hands the capture thread at a time.
constexpr std::size_t kPiece = 1024;
constexpr int kDecodeRounds = 4;

constexpr int kSpeakTrials = 15;
constexpr int kSoundLevel = 300;
constexpr const char* kSentence = "Here is the answer to your question about the report.";
constexpr const char* kLang = "en-US";

// This process's processor time, all threads together: what a run costs, whatever else the
// machine is busy with.
double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The phrase and a second of silence, again and again, for 60 s.
std::vector<std::int16_t> longRecording(const std::vector<std::int16_t>& phrase) {
    const auto total = static_cast<std::size_t>(kRecordingSeconds * vx::SpeechDecoder::kSampleRate);
    const auto gap = static_cast<std::size_t>(kGapSeconds * vx::SpeechDecoder::kSampleRate);
    std::vector<std::int16_t> samples;
    while (samples.size() < total) {
        samples.insert(samples.end(), phrase.begin(), phrase.end());
        samples.insert(samples.end(), gap, 0);
    }
    samples.resize(total);
    return samples;
}

struct Decoding {
    double seconds = 0;
    double processor = 0;
    std::size_t partials = 0;
    std::string final;
};

// pocketsphinx's own calls on one thread, in the same pieces.
Decoding decodeBare(ps_decoder_t* decoder, std::span<const std::int16_t> samples) {
    Decoding result;
    const auto start = Clock::now();
    const double processorStart = processorSeconds();
    ps_start_utt(decoder);
    std::string heard;
    for (std::size_t at = 0; at < samples.size(); at += kPiece) {
        const std::size_t count = std::min(kPiece, samples.size() - at);
        ps_process_raw(decoder, samples.data() + at, count, FALSE, FALSE);
        const char* hypothesis = ps_get_hyp(decoder, nullptr);
        if (hypothesis != nullptr && hypothesis != heard) {
            heard = hypothesis;
            ++result.partials;
        }
    }
    ps_end_utt(decoder);
    const char* hypothesis = ps_get_hyp(decoder, nullptr);
    result.seconds = secondsSince(start);
    result.processor = processorSeconds() - processorStart;
    result.final = hypothesis != nullptr ? hypothesis : "";
    return result;
}

// The recognizer's capture path: each piece copied and queued onto the capture thread, decoded
// there, each changed hypothesis posted on to a second thread in place of the main queue.
Decoding decodeThroughCapture(vx::SpeechDecoder& decoder, std::span<const std::int16_t> samples) {
    Decoding result;
    vx::SerialQueue capture("bench.capture");
    vx::SerialQueue main("bench.main");
    const auto start = Clock::now();
    const double processorStart = processorSeconds();
    capture.async([&] { decoder.startUtterance(); });
    for (std::size_t at = 0; at < samples.size(); at += kPiece) {
        const auto piece = samples.subspan(at, std::min(kPiece, samples.size() - at));
        capture.async([&, copied = std::vector<std::int16_t>(piece.begin(), piece.end())] {
            if (!decoder.utteranceOpen()) return;
            if (auto heard = decoder.feed(copied)) {
                main.async([&result, heard = std::move(*heard)] { ++result.partials; });
            }
        });
    }
    capture.async(
        [&] { main.async([&result, final = decoder.endUtterance()] { result.final = final; }); });
    capture.sync([] {});
    main.sync([] {});
    result.seconds = secondsSince(start);
    result.processor = processorSeconds() - processorStart;
    return result;
}

ps_decoder_t* loadBare(const vx::RecognizerModel& model) {
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", model.acousticModel.c_str(),
                                   "-lm", model.languageModel.c_str(), "-dict",
                                   model.dictionary.c_str(), "-logfn", "/dev/null", nullptr);
    if (config == nullptr) return nullptr;
    ps_decoder_t* decoder = ps_init(config);
    cmd_ln_free_r(config);
    return decoder;
}

// Waits until the speakers have been silent for a while, so that no sound of one trial is taken
// for the next one's.
void awaitQuiet(const vx::test::SoundRecorder& recorder) {
    const std::size_t window = vx::SpeechDecoder::kSampleRate / 2;
    for (int wait = 0; wait < 100; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::size_t recorded = recorder.samples();
        if (recorded > window && recorder.peakFrom(recorded - window) <= kSoundLevel) return;
    }
}

// Seconds from `speak` to the first sound on the speakers, over `trials` trials after one to warm
// up; `silence` stops the speech after each.
std::optional<std::vector<double>> timeToSound(const vx::test::SoundRecorder& recorder,
                                               const std::function<void()>& speak,
                                               const std::function<void()>& silence) {
    std::vector<double> seconds;
    for (int trial = 0; trial <= kSpeakTrials; ++trial) {
        awaitQuiet(recorder);
        const std::size_t mark = recorder.samples();
        const auto start = Clock::now();
        speak();
        std::optional<Clock::time_point> heard;
        while (!(heard = recorder.firstLouderFrom(mark, kSoundLevel)) && secondsSince(start) < 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        silence();
        if (!heard) return std::nullopt;
        if (trial > 0) seconds.push_back(std::chrono::duration<double>(*heard - start).count());
    }
    return seconds;
}

}  // namespace

int main() {
    auto phrase = vx::test::readSpeechWav(vx::test::spokenPhraseFile());
    auto model = vx::recognizerModel(vx::PulseSpeechRecognizer::installedModels(), kLang);
    if (!phrase || !model) {
        std::fprintf(stderr, "the recorded phrase or the en-US model is missing\n");
        return 1;
    }
    const std::vector<std::int16_t> recording = longRecording(*phrase);
    auto decoder = vx::SpeechDecoder::load(*model);
    ps_decoder_t* bare = loadBare(*model);
    if (!decoder || bare == nullptr) {
        std::fprintf(stderr, "the en-US model does not load\n");
        return 1;
    }
    // Rounds in turn, each path first in every other one; the best of each, so that a busy moment
    // of the machine counts for neither. Both decoders hear the same utterances in the same order,
    // so each round they should hear the same words.
    Decoding bestBare{1e9, 1e9};
    Decoding bestCapture{1e9, 1e9};
    bool sameWords = true;
    for (int round = 0; round < kDecodeRounds; ++round) {
        Decoding b;
        Decoding c;
        if (round % 2 == 0) {
            b = decodeBare(bare, recording);
            c = decodeThroughCapture(*decoder, recording);
        } else {
            c = decodeThroughCapture(*decoder, recording);
            b = decodeBare(bare, recording);
        }
        sameWords = sameWords && b.final == c.final;
        bestBare.seconds = std::min(bestBare.seconds, b.seconds);
        bestBare.processor = std::min(bestBare.processor, b.processor);
        bestCapture.seconds = std::min(bestCapture.seconds, c.seconds);
        bestCapture.processor = std::min(bestCapture.processor, c.processor);
        bestBare.partials = b.partials;
        bestCapture.partials = c.partials;
    }
    ps_free(bare);
    const double audio = static_cast<double>(recording.size()) / vx::SpeechDecoder::kSampleRate;
    std::printf("(a) decoding %.0f s of speech and silence, pieces of %zu samples, best of %d\n",
                audio, kPiece, kDecodeRounds);
    auto line = [&](const char* name, const Decoding& d) {
        std::printf("%-36s %7.2f s (%6.1f s of audio per s)   processor %7.2f s   %zu partials\n",
                    name, d.seconds, audio / d.seconds, d.processor, d.partials);
    };
    line("bare pocketsphinx", bestBare);
    line("capture path", bestCapture);
    if (!sameWords) std::printf("the two heard different words\n");
    std::printf("capture path / bare throughput: %.3f (goal >= 0.8)\n",
                bestBare.seconds / bestCapture.seconds);
    std::printf("the same by processor time: %.3f\n\n", bestBare.processor / bestCapture.processor);

    vx::test::PrivateSoundServer server;
    if (!server.running()) {
        std::fprintf(stderr, "the private sound server did not start\n");
        return 1;
    }
    vx::test::SoundRecorder recorder("speakers.monitor");
    // A monitor records nothing of what played before it connected.
    std::this_thread::sleep_for(std::chrono::seconds(1));

    // espeak-ng's own calls, on this thread: one engine per process, so the program's synthesizer
    // comes after it has ended.
    if (espeak_Initialize(AUDIO_OUTPUT_PLAYBACK, 0, nullptr, espeakINITIALIZE_DONT_EXIT) <= 0) {
        std::fprintf(stderr, "espeak-ng did not start\n");
        return 1;
    }
    const std::string sentence = kSentence;
    auto direct = timeToSound(
        recorder,
        [&] {
            espeak_SetVoiceByName("en-us");
            espeak_Synth(sentence.c_str(), sentence.size() + 1, 0, POS_CHARACTER, 0,
                         espeakCHARS_UTF8, nullptr, nullptr);
        },
        [] { espeak_Cancel(); });
    espeak_Terminate();

    std::optional<std::vector<double>> speaker;
    {
        vx::EspeakSynthesizer synth;
        vx::OrbSpeaker orbSpeaker(synth);
        speaker = timeToSound(
            recorder, [&] { orbSpeaker.speak(sentence, std::nullopt, kLang); },
            [&] { orbSpeaker.stopSpeaking(); });
    }
    if (!direct || !speaker) {
        std::fprintf(stderr, "no sound reached the speakers\n");
        return 1;
    }
    const double directMedian = median(*direct);
    const double speakerMedian = median(*speaker);
    std::printf("(b) speak to first sound on the speakers, median of %d\n", kSpeakTrials);
    std::printf("%-36s %7.1f ms\n", "espeak-ng called directly", directMedian * 1000);
    std::printf("%-36s %7.1f ms\n", "OrbSpeaker over EspeakSynthesizer", speakerMedian * 1000);
    std::printf("speaker / direct time to sound: %.3f (goal <= 1.5)\n",
                speakerMedian / directMedian);
    return 0;
}
