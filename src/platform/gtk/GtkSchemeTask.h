#pragma once

#include <webkit/webkit.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/SchemeTask.h"

namespace vx {

class DeliveryPacer;
class GlibMainQueue;
class PendingSchemeRequest;
class SchemePipe;

// One request of the engine to the scheme, answered through the SchemeTask calls.
//
// Until it is answered, the engine's request is held only weakly: the engine dropping it is how
// a stop shows before the answer (a strong hold would make the engine drain a stopped answer to
// its end). After the answer, the body goes out through a stream of our own, whose cancelled
// read is the stop. Either way the task turns stopped and its handler's `stop` runs, once.
class GtkSchemeTask final : public SchemeTask, public std::enable_shared_from_this<GtkSchemeTask> {
public:
    // Main thread, from the engine's request callback: makes the task and starts `handler` on it.
    static void serve(WebKitURISchemeRequest* request,
                      const std::shared_ptr<SchemeHandler>& handler, GlibMainQueue& queue,
                      std::shared_ptr<DeliveryPacer> pacer);

    GtkSchemeTask(WebKitURISchemeRequest* request, GlibMainQueue& queue);
    ~GtkSchemeTask() override;
    GtkSchemeTask(const GtkSchemeTask&) = delete;
    GtkSchemeTask& operator=(const GtkSchemeTask&) = delete;

    std::string url() const override { return url_; }
    std::optional<std::string> header(std::string_view name) const override;

    void respond(int status, const HeaderFields& headers) override;
    void send(std::string_view bytes) override;
    void finish() override;
    void fail(SchemeError error) override;

    bool stopped() const override;
    void whenRoom(std::size_t bytes, std::function<void()> then) override;

private:
    enum class Phase { waiting, responded, ended };

    void failBeforeResponse(const char* message);

    GlibMainQueue& queue_;
    std::string url_;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::shared_ptr<PendingSchemeRequest> request_;
    std::shared_ptr<SchemePipe> pipe_;
    std::shared_ptr<DeliveryPacer> pacer_;
    Phase phase_ = Phase::waiting;
};

}  // namespace vx
