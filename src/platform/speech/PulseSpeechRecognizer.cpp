/*
 * Turns speech from the sound server's default source into recognition results, across three
 * threads. On the main thread, requestMicrophone connects the context, prepare loads a decoder on
 * the capture thread, and start opens a record stream. The stream's callbacks run on the sound
 * server's thread and pass copied samples to the capture thread, where the decoder makes partial
 * results. Every answer and result is posted to the main queue. captures_ lists the streams still
 * open, so a callback that cannot find its capture there does nothing.
 */
#include "platform/speech/PulseSpeechRecognizer.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/speech/SpeechDecoder.h"
#include "platform/speech/SpeechLanguages.h"

namespace vx {

namespace {

// 1024 mono 16-bit frames make the 2048-byte fragsize asked of the server, so each read callback
// brings about that much audio.
constexpr std::uint32_t kFramesPerRead = 1024;

// Holds the sound server's lock for a scope, from any thread but the server's own.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) {
        pa_threaded_mainloop_lock(loop_);
    }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

}  // namespace

// One recording: its stream (under the server's lock) and its utterance (on the capture thread).
struct PulseSpeechRecognizer::Capture {
    PulseSpeechRecognizer* owner = nullptr;
    std::function<void(std::unique_ptr<SpeechRecognition>)> started;
    std::function<void(RecognitionUpdate)> update;
    // Under the server's lock.
    pa_stream* stream = nullptr;
    // Set when the stream first becomes ready; it decides whether a later failure reads as a
    // failed start (started(nullptr)) or as a recognition error.
    bool running = false;
    // Set on the main thread; results check it there.
    bool cancelled = false;
    // Capture thread only. The decoder serves every recording of its model, one at a time.
    SpeechDecoder* decoder = nullptr;
    // True only once the decoder's startUtterance succeeded; feeding and ending skip the decoder
    // otherwise.
    bool utteranceOpen = false;
};

// The handle the caller owns: endAudio stops and reports the final text, and dropping the handle
// stops without a report. Both may run on one recording; the second stop finds no stream and no
// open utterance, so it does nothing.
class PulseRecognition final : public SpeechRecognition {
public:
    PulseRecognition(PulseSpeechRecognizer& owner,
                     std::shared_ptr<PulseSpeechRecognizer::Capture> capture)
        : owner_(owner), capture_(std::move(capture)) {}
    ~PulseRecognition() override {
        // Set before stopping, so results already queued on the main thread are dropped there by
        // give.
        capture_->cancelled = true;
        stop(false);
    }
    void endAudio() override { stop(true); }

private:
    void stop(bool report) {
        {
            // Closed under the lock, so no read callback queues more samples after this point.
            LoopLock lock(owner_.loop_);
            owner_.closeStream(*capture_);
        }
        // The capture queue is serial, so the utterance ends after every sample read before the
        // close has been fed.
        owner_.capture_.async(
            [&owner = owner_, capture = capture_, report] { owner.endUtterance(capture, report); });
    }

    PulseSpeechRecognizer& owner_;
    std::shared_ptr<PulseSpeechRecognizer::Capture> capture_;
};

// A loop that cannot be made or started leaves loop_ null; later calls check it and answer as if
// no server were there.
PulseSpeechRecognizer::PulseSpeechRecognizer(MainQueue& queue, std::filesystem::path modelFolder)
    : queue_(queue), modelFolder_(std::move(modelFolder)) {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ != nullptr && pa_threaded_mainloop_start(loop_) < 0) {
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }
}

PulseSpeechRecognizer::~PulseSpeechRecognizer() {
    *alive_ = false;
    if (loop_ != nullptr) {
        {
            LoopLock lock(loop_);
            while (!captures_.empty()) closeStream(*captures_.back());
            // The callback is cleared before disconnecting, so the context's last changes reach no
            // recognizer that is going away.
            if (context_ != nullptr) {
                pa_context_set_state_callback(context_, nullptr, nullptr);
                pa_context_disconnect(context_);
                pa_context_unref(context_);
            }
        }
        // Done after the lock is released, because stopping waits for the loop's thread, which may
        // be waiting for that lock.
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }
    // Runs after every task already queued on the capture thread, since those tasks use the
    // decoders through raw pointers.
    capture_.sync([this] { decoders_.clear(); });
}

std::filesystem::path PulseSpeechRecognizer::installedModels() {
    return VX_SPEECH_MODEL_FOLDER;
}

void PulseSpeechRecognizer::postOnMain(std::function<void()> work) {
    // The weak pointer expires once the recognizer is destroyed, so late work is skipped.
    queue_.post([alive = std::weak_ptr<bool>(alive_), work = std::move(work)] {
        if (alive.lock()) work();
    });
}

void PulseSpeechRecognizer::give(const std::shared_ptr<Capture>& capture,
                                 RecognitionUpdate update) {
    postOnMain([capture, update = std::move(update)] {
        if (!capture->cancelled) capture->update(update);
    });
}

void PulseSpeechRecognizer::requestAuthorization(std::function<void(bool)> answer) {
    postOnMain([answer = std::move(answer)] { answer(true); });
}

void PulseSpeechRecognizer::requestMicrophone(std::function<void(bool)> answer) {
    // With no loop the microphone is granted anyway; start then fails, which is when a missing
    // server is found out.
    if (loop_ == nullptr) {
        postOnMain([answer = std::move(answer)] { answer(true); });
        return;
    }
    LoopLock lock(loop_);
    const pa_context_state_t state =
        context_ != nullptr ? pa_context_get_state(context_) : PA_CONTEXT_FAILED;
    if (state == PA_CONTEXT_READY) {
        postOnMain([answer = std::move(answer)] { answer(true); });
        return;
    }
    waiting_.push_back(std::move(answer));
    // Answers queued here are given by contextChanged once the connection settles.
    if (PA_CONTEXT_IS_GOOD(state)) return;  // a connection is under way

    // Only a failed or terminated context reaches this point. Its callback is cleared before it is
    // let go, so it answers nothing.
    if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_unref(context_);
    }
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "VX Office");
    pa_context_set_state_callback(context_, &PulseSpeechRecognizer::contextChanged, this);
    // A connect refused at once answers the waiting requests through the same path as a later
    // failure.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        contextChanged(context_, this);
    }
}

void PulseSpeechRecognizer::contextChanged(pa_context* context, void* self) {
    auto* recognizer = static_cast<PulseSpeechRecognizer*>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    // States such as connecting or authorising wait for the next change. For example, FAILED with
    // PA_ERR_ACCESS answers false, and FAILED with any other error answers true.
    if (state != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state)) return;
    // Only a refusal of access is a refused microphone; no server shows when the audio starts.
    const bool granted = state == PA_CONTEXT_READY || pa_context_errno(context) != PA_ERR_ACCESS;
    for (auto& answer : recognizer->waiting_) {
        recognizer->postOnMain([answer = std::move(answer), granted] { answer(granted); });
    }
    recognizer->waiting_.clear();
}

void PulseSpeechRecognizer::prepare(const std::string& lang, std::function<void(bool)> answer) {
    // Without a language, the tag comes from the environment's locale variables.
    const std::string tag = !lang.empty() ? lang : localeLanguageTag([](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    });
    auto model = recognizerModel(modelFolder_, tag);
    if (!model) {
        postOnMain([answer = std::move(answer)] { answer(false); });
        return;
    }
    capture_.async([this, model = *model, answer = std::move(answer)]() mutable {
        auto& decoder = decoders_[model.acousticModel];
        // A decoder loads once per acoustic model and is kept; a failed load stays null and is
        // tried again by the next prepare.
        if (decoder == nullptr) decoder = SpeechDecoder::load(model);
        // Set even when null, so a start after a failed prepare opens no utterance.
        current_ = decoder.get();
        postOnMain(
            [answer = std::move(answer), available = decoder != nullptr] { answer(available); });
    });
}

void PulseSpeechRecognizer::start(std::function<void(std::unique_ptr<SpeechRecognition>)> started,
                                  std::function<void(RecognitionUpdate)> update) {
    auto capture = std::make_shared<Capture>();
    capture->owner = this;
    capture->started = std::move(started);
    capture->update = std::move(update);
    // Captures by reference; it is only called before start returns.
    auto fail = [&] { postOnMain([capture] { capture->started(nullptr); }); };
    if (loop_ == nullptr) return fail();

    LoopLock lock(loop_);
    if (context_ == nullptr || pa_context_get_state(context_) != PA_CONTEXT_READY) return fail();
    const pa_sample_spec spec{PA_SAMPLE_S16LE, SpeechDecoder::kSampleRate, 1};
    capture->stream = pa_stream_new(context_, "Listening", &spec, nullptr);
    if (capture->stream == nullptr) return fail();
    pa_buffer_attr buffering{};
    // The value -1 leaves these sizes to the server; only fragsize, with PA_STREAM_ADJUST_LATENCY,
    // sets how much each read brings.
    buffering.maxlength = static_cast<std::uint32_t>(-1);
    buffering.tlength = buffering.prebuf = buffering.minreq = static_cast<std::uint32_t>(-1);
    buffering.fragsize = kFramesPerRead * sizeof(std::int16_t);
    // Listed before connecting, so the stream's callbacks find it through openCapture.
    captures_.push_back(capture);
    pa_stream_set_state_callback(capture->stream, &PulseSpeechRecognizer::streamChanged,
                                 capture.get());
    pa_stream_set_read_callback(capture->stream, &PulseSpeechRecognizer::streamReadable,
                                capture.get());
    if (pa_stream_connect_record(capture->stream, nullptr, &buffering, PA_STREAM_ADJUST_LATENCY) <
        0) {
        closeStream(*capture);
        return fail();
    }
    // The utterance opens on the capture thread before any samples reach it.
    capture_.async([this, capture] {
        // Queued after any earlier prepare's work, so this is the decoder of the last prepare
        // asked before this start.
        capture->decoder = current_;
        capture->utteranceOpen = capture->decoder != nullptr && capture->decoder->startUtterance();
    });
}

void PulseSpeechRecognizer::closeStream(Capture& capture) {
    if (capture.stream != nullptr) {
        pa_stream_set_state_callback(capture.stream, nullptr, nullptr);
        pa_stream_set_read_callback(capture.stream, nullptr, nullptr);
        pa_stream_disconnect(capture.stream);
        pa_stream_unref(capture.stream);
        capture.stream = nullptr;
    }
    // Removing the entry drops the recognizer's hold; the capture lives on while a handle or
    // queued task still holds it.
    std::erase_if(captures_, [&](const auto& live) { return live.get() == &capture; });
}

std::shared_ptr<PulseSpeechRecognizer::Capture> PulseSpeechRecognizer::openCapture(void* raw) {
    auto* capture = static_cast<Capture*>(raw);
    const auto& open = capture->owner->captures_;
    auto found = std::find_if(open.begin(), open.end(),
                              [&](const auto& live) { return live.get() == capture; });
    // The returned shared pointer keeps the capture alive through the callback, even when
    // closeStream removes it from captures_ partway through.
    return found != open.end() ? *found : nullptr;
}

void PulseSpeechRecognizer::streamChanged(pa_stream* stream, void* raw) {
    std::shared_ptr<Capture> held = openCapture(raw);
    if (!held) return;
    PulseSpeechRecognizer& owner = *held->owner;
    const pa_stream_state_t state = pa_stream_get_state(stream);
    // Only the first ready state hands out a recognition.
    if (state == PA_STREAM_READY && !held->running) {
        held->running = true;
        owner.postOnMain(
            [&owner, held] { held->started(std::make_unique<PulseRecognition>(owner, held)); });
        return;
    }
    // Good states other than the first ready one change nothing.
    if (PA_STREAM_IS_GOOD(state)) return;
    const bool wasRunning = held->running;
    owner.closeStream(*held);
    if (!wasRunning) {
        owner.postOnMain([held] { held->started(nullptr); });
        return;
    }
    // The stream failed after the start: a recognition error.
    owner.capture_.async([&owner, held] {
        owner.endUtterance(held, false);
        owner.give(held, std::nullopt);
    });
}

void PulseSpeechRecognizer::streamReadable(pa_stream* stream, std::size_t, void* raw) {
    std::shared_ptr<Capture> held = openCapture(raw);
    if (!held) return;
    PulseSpeechRecognizer& owner = *held->owner;
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
        // On a peek error the fragment is left undropped and reading stops until the next
        // callback.
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
        // A hole (no data) is dropped like a fragment.
        if (data != nullptr) {
            const auto* first = static_cast<const std::int16_t*>(data);
            // Copied because the peeked memory is valid only until pa_stream_drop.
            std::vector<std::int16_t> samples(first, first + bytes / sizeof(std::int16_t));
            owner.capture_.async([&owner, held, samples = std::move(samples)] {
                if (!held->utteranceOpen) return;
                // Each feed may yield a partial result, given as not final.
                if (auto heard = held->decoder->feed(samples)) {
                    owner.give(held, RecognitionResult{std::move(*heard), false});
                }
            });
        }
        pa_stream_drop(stream);
    }
}

void PulseSpeechRecognizer::endUtterance(const std::shared_ptr<Capture>& capture, bool report) {
    // Ends the utterance once, however many stops reach it.
    if (!capture->utteranceOpen) return;
    capture->utteranceOpen = false;
    std::string heard = capture->decoder->endUtterance();
    if (report) give(capture, RecognitionResult{std::move(heard), true});
}

}  // namespace vx
