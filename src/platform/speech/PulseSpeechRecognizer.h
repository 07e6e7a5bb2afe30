#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/MainQueue.h"
#include "core/SerialQueue.h"
#include "platform/SpeechRecognizer.h"

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace vx {

class SpeechDecoder;

// Speech recognition with pocketsphinx, fed by a record stream of the sound server's default
// source (16 kHz mono, 16-bit). The sound server runs its own thread (asynchronous API, so a stop
// never waits on a read); the decoders run on one capture thread, each loaded once per model.
// Answers and results go to the main queue. Main thread only; it must outlive its recognitions.
class PulseSpeechRecognizer final : public SpeechRecognizer {
public:
    // `modelFolder` holds one folder per language tag (the installed models by default).
    explicit PulseSpeechRecognizer(MainQueue& queue,
                                   std::filesystem::path modelFolder = installedModels());
    ~PulseSpeechRecognizer() override;

    // No permission for recognition exists here: always authorised.
    void requestAuthorization(std::function<void(bool)> answer) override;
    // Connects to the sound server; refused only when the server refuses access. No server at all
    // is found out when the audio starts.
    void requestMicrophone(std::function<void(bool)> answer) override;
    void prepare(const std::string& lang, std::function<void(bool)> answer) override;
    void start(std::function<void(std::unique_ptr<SpeechRecognition>)> started,
               std::function<void(RecognitionUpdate)> update) override;

    static std::filesystem::path installedModels();

    struct Capture;

private:
    friend class PulseRecognition;
    static void contextChanged(pa_context* context, void* self);
    // Under the sound server's lock: the capture of a stream callback while its stream is open.
    static std::shared_ptr<Capture> openCapture(void* capture);
    static void streamChanged(pa_stream* stream, void* capture);
    static void streamReadable(pa_stream* stream, std::size_t bytes, void* capture);
    // Under the sound server's lock: the stream gives no more callbacks and goes.
    void closeStream(Capture& capture);
    // On the capture thread.
    void endUtterance(const std::shared_ptr<Capture>& capture, bool report);
    // A result for the main queue, dropped there once its recognition is cancelled.
    void give(const std::shared_ptr<Capture>& capture, RecognitionUpdate update);
    void postOnMain(std::function<void()> work);

    MainQueue& queue_;
    std::filesystem::path modelFolder_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    // Answers waiting for the connection; used under the sound server's lock.
    std::vector<std::function<void(bool)>> waiting_;
    // Recordings whose stream is open; used under the sound server's lock.
    std::vector<std::shared_ptr<Capture>> captures_;

    // Used on the capture thread only.
    std::map<std::filesystem::path, std::unique_ptr<SpeechDecoder>> decoders_;
    SpeechDecoder* current_ = nullptr;
    SerialQueue capture_{"vxoffice.capture"};
};

}  // namespace vx
