/*
 * Simulates a recognizer on a MainQueue. Permission and preparation replies go through answer,
 * which posts them or parks them in `held` until answerHeld. start creates a shared Recognition
 * that the test, the scripted timers and the FakeRecognition handle all point to. Destroying the
 * handle marks that state cancelled and cancels its timers. endAudio may schedule a final result
 * built from the last text seen.
 */
#include "fakes/FakeSpeechRecognizer.h"

#include <utility>

namespace vx::test {

namespace {

class FakeRecognition final : public SpeechRecognition {
public:
    FakeRecognition(std::shared_ptr<FakeSpeechRecognizer::Recognition> state, MainQueue& queue,
                    std::optional<double> finalAfterEndAudio)
        : state_(std::move(state)), queue_(queue), finalAfterEndAudio_(finalAfterEndAudio) {}
    ~FakeRecognition() override {
        // The endAudio timer is also listed in scriptTimers and so is cancelled here as well; the
        // flag additionally guards its lambda.
        state_->cancelled = true;
        for (auto timer : state_->scriptTimers) queue_.cancel(timer);
    }
    void endAudio() override {
        state_->audioEnded = true;
        if (!finalAfterEndAudio_) return;
        // The lambda captures the shared state rather than the handle, so it stays valid after the
        // handle is destroyed.
        state_->scriptTimers.push_back(queue_.postAfter(*finalAfterEndAudio_, [state = state_] {
            if (!state->cancelled) state->update(RecognitionResult{state->lastText, true});
        }));
    }

private:
    std::shared_ptr<FakeSpeechRecognizer::Recognition> state_;
    MainQueue& queue_;
    std::optional<double> finalAfterEndAudio_;
};

}  // namespace

void FakeSpeechRecognizer::answer(std::function<void()> work) {
    if (holdAnswers) {
        held.push_back(std::move(work));
    } else {
        queue_.post(std::move(work));
    }
}

void FakeSpeechRecognizer::answerHeld() {
    // Precondition: held is not empty, since front() on an empty deque is undefined.
    auto work = std::move(held.front());
    held.pop_front();
    queue_.post(std::move(work));
}

void FakeSpeechRecognizer::requestAuthorization(std::function<void(bool)> reply) {
    // The value is captured now, so changing `authorised` after this call does not change this
    // answer.
    answer([reply = std::move(reply), value = authorised] { reply(value); });
}

void FakeSpeechRecognizer::requestMicrophone(std::function<void(bool)> reply) {
    answer([reply = std::move(reply), value = microphoneGranted] { reply(value); });
}

void FakeSpeechRecognizer::prepare(const std::string& lang, std::function<void(bool)> reply) {
    preparedLangs.push_back(lang);
    answer([reply = std::move(reply), value = available] { reply(value); });
}

void FakeSpeechRecognizer::start(std::function<void(std::unique_ptr<SpeechRecognition>)> started,
                                 std::function<void(RecognitionUpdate)> update) {
    // With no audio, no Recognition is recorded and `started` receives nullptr.
    if (!audioStarts) {
        answer([started = std::move(started)] { started(nullptr); });
        return;
    }
    auto state = std::make_shared<Recognition>();
    state->update = std::move(update);
    recognitions.push_back(state);
    // Scripted times count from this call, not from when `started` runs. An update that tests
    // false is still delivered but leaves lastText unchanged.
    for (const auto& entry : script) {
        state->scriptTimers.push_back(
            queue_.postAfter(entry.atSeconds, [state, update = entry.update] {
                if (update) state->lastText = update->text;
                state->update(update);
            }));
    }
    answer([started = std::move(started), state, this] {
        started(std::make_unique<FakeRecognition>(state, queue_, finalAfterEndAudio));
    });
}

void FakeSpeechRecognizer::send(RecognitionUpdate update, std::optional<std::size_t> index) {
    // Without an index the newest recognition is used. at() throws on a bad index, including when
    // there are none, because size() - 1 then wraps.
    auto state = recognitions.at(index.value_or(recognitions.size() - 1));
    // lastText changes now, before the posted update runs, so a later endAudio final result
    // already uses it.
    if (update) state->lastText = update->text;
    queue_.post([state, update = std::move(update)] { state->update(update); });
}

}  // namespace vx::test
