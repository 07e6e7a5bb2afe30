/*
 * Runs each listening through a chain of asynchronous steps: authorisation, microphone permission,
 * recognizer preparation, then audio start. Every callback carries a weak pointer and its start
 * number, and any step whose number is no longer pendingStart_ stops there. Once audio runs, mode_
 * is command; updates, the limit timer and the pause timer lead to windDown, which ends the audio
 * and schedules finish. finish, fail and the stops all go through cancel. delivered_ marks a
 * listening that has given its closing event, so later updates and timers give nothing more.
 */
#include "services/OrbVoice.h"

#include <utility>

#include "core/ThreadCheck.h"

namespace vx {

// Built with new because the constructor is private, which make_shared cannot reach.
std::shared_ptr<OrbVoice> OrbVoice::make(MainQueue& queue, SpeechRecognizer& recognizer) {
    return std::shared_ptr<OrbVoice>(new OrbVoice(queue, recognizer));
}

OrbVoice::OrbVoice(MainQueue& queue, SpeechRecognizer& recognizer)
    : queue_(queue), recognizer_(recognizer) {}

// Timer callbacks already hold weak pointers; cancelling them here keeps them off the queue.
OrbVoice::~OrbVoice() {
    if (limitTimer_) queue_.cancel(*limitTimer_);
    if (pauseTimer_) queue_.cancel(*pauseTimer_);
}

void OrbVoice::listen(const std::string& lang, Sink sink) {
    VX_MAIN_THREAD_ONLY(queue_);
    // Marking the old listening delivered means its old sink gets no closing event once it is
    // silenced.
    if (mode_ == Mode::command) delivered_ = true;
    cancel();
    sink_ = std::move(sink);
    // This start number becomes listening_ in audioStarted, so its later updates can be matched to
    // it.
    const std::uint64_t start = ++counter_;
    pendingStart_ = start;
    // lang is captured by value because the answer may come after the caller's string is gone.
    recognizer_.requestAuthorization([self = weak(), start, lang](bool authorised) {
        if (auto voice = self.lock()) voice->authorised(start, lang, authorised);
    });
}

void OrbVoice::authorised(std::uint64_t start, const std::string& lang, bool authorised) {
    if (!waiting(start)) return;
    if (!authorised) return fail(kRecognitionOffMessage);
    recognizer_.requestMicrophone([self = weak(), start, lang](bool granted) {
        if (auto voice = self.lock()) voice->microphoneAnswered(start, lang, granted);
    });
}

void OrbVoice::microphoneAnswered(std::uint64_t start, const std::string& lang, bool granted) {
    if (!waiting(start)) return;
    if (!granted) return fail(kMicrophoneOffMessage);
    begin(start, lang);
}

// If a listening is already running, this start is dropped without any event.
void OrbVoice::begin(std::uint64_t start, const std::string& lang) {
    if (mode_ != Mode::idle) {
        pendingStart_.reset();
        return;
    }
    recognizer_.prepare(lang, [self = weak(), start](bool available) {
        if (auto voice = self.lock()) voice->recognizerReady(start, available);
    });
}

void OrbVoice::recognizerReady(std::uint64_t start, bool available) {
    if (!waiting(start)) return;
    if (!available) return fail(kNoRecognizerMessage);
    // Both callbacks carry the start number: audio start is checked against pendingStart_, updates
    // against listening_.
    recognizer_.start(
        [self = weak(), start](std::unique_ptr<SpeechRecognition> recognition) {
            // A start dropped meanwhile lets its recognition go here, closing the microphone.
            if (auto voice = self.lock()) voice->audioStarted(start, std::move(recognition));
        },
        [self = weak(), start](RecognitionUpdate update) {
            if (auto voice = self.lock()) voice->handleUpdate(start, std::move(update));
        });
}

// A null recognition means the audio could not start. Otherwise delivered_ and last_ are reset
// here, not in listen, so they only belong to a listening whose audio runs.
void OrbVoice::audioStarted(std::uint64_t start, std::unique_ptr<SpeechRecognition> recognition) {
    if (!waiting(start)) return;
    if (!recognition) return fail(kMicrophoneFailedMessage);
    pendingStart_.reset();
    mode_ = Mode::command;
    delivered_ = false;
    last_.clear();
    listening_ = start;
    recognition_ = std::move(recognition);
    audioRunning_ = true;
    // The timer id is reset before windDown, so cancel never cancels a timer that has already
    // fired.
    limitTimer_ = queue_.postAfter(kLimitSeconds, [self = weak()] {
        if (auto voice = self.lock()) {
            voice->limitTimer_.reset();
            voice->windDown();
        }
    });
    // With no update at all, the listening winds down after 7 seconds.
    restartPause(kStartSilenceSeconds);
    give({{"state", "listening"}});
}

void OrbVoice::handleUpdate(std::uint64_t listening, RecognitionUpdate update) {
    // Ignores updates from an older listening, from after the end, and from after delivery.
    if (listening != listening_ || mode_ != Mode::command || delivered_) return;
    // An empty update means the recognizer ended; the last text heard becomes the final one.
    if (!update) return finish();
    last_ = std::move(update->text);
    if (update->isFinal) return finish();
    // Every partial result moves the pause timer. Partials at 2.0 s and 2.5 s lead to windDown at
    // 3.8 s and to finish at 5.0 s.
    restartPause(kPauseSeconds);
    give({{"state", "partial"}, {"text", last_}});
}

void OrbVoice::restartPause(double seconds) {
    if (pauseTimer_) queue_.cancel(*pauseTimer_);
    pauseTimer_ = queue_.postAfter(seconds, [self = weak()] {
        if (auto voice = self.lock()) {
            voice->pauseTimer_.reset();
            voice->windDown();
        }
    });
}

// Updates can still arrive during the delay; a final one finishes earlier, and delivered_ then
// makes the delayed finish do nothing.
void OrbVoice::windDown() {
    if (mode_ != Mode::command || delivered_) return;
    stopAudio();
    // The delayed finish belongs to this listening alone.
    queue_.postAfter(kFinishDelaySeconds, [self = weak(), listening = listening_] {
        auto voice = self.lock();
        // A newer listening has a different number, so this finish skips it.
        if (voice && voice->listening_ == listening) voice->finish();
    });
}

void OrbVoice::stop(bool cancelling) {
    VX_MAIN_THREAD_ONLY(queue_);
    if (cancelling) {
        // A quiet stop does nothing when nothing is running and no start is waiting.
        if (mode_ != Mode::command && !pendingStart_) return;
        delivered_ = true;
        cancel();
        return;
    }
    // A graceful stop of a listening already delivered does nothing.
    if (mode_ == Mode::command && !delivered_) return windDown();
    if (pendingStart_) {
        // The start never gave listening: its listening ends here, without text.
        delivered_ = true;
        cancel();
        give({{"state", "end"}});
    }
}

// last_ is cleared after the move because a moved-from string has no set value. cancel runs before
// give, so the sink may start a new listening.
void OrbVoice::finish() {
    if (delivered_) return;
    delivered_ = true;
    std::string text = std::move(last_);
    last_.clear();
    cancel();
    if (text.empty()) {
        give({{"state", "end"}});
    } else {
        give({{"state", "final"}, {"text", std::move(text)}});
    }
}

void OrbVoice::fail(const std::string& message) {
    delivered_ = true;
    cancel();
    give({{"state", "error"}, {"error", message}});
}

// Neither the sink nor delivered_ is touched. The audio is ended only when a listening ran.
void OrbVoice::cancel() {
    VX_MAIN_THREAD_ONLY(queue_);
    pendingStart_.reset();
    if (limitTimer_) queue_.cancel(*limitTimer_);
    limitTimer_.reset();
    if (pauseTimer_) queue_.cancel(*pauseTimer_);
    pauseTimer_.reset();
    if (mode_ != Mode::idle) stopAudio();
    recognition_.reset();
    mode_ = Mode::idle;
}

// audioRunning_ makes a second call do nothing.
void OrbVoice::stopAudio() {
    if (!audioRunning_ || !recognition_) return;
    audioRunning_ = false;
    recognition_->endAudio();
}

void OrbVoice::give(const Event& event) {
    // The sink may start another listening from inside; it runs on a copy.
    if (Sink sink = sink_) sink(event);
}

}  // namespace vx
