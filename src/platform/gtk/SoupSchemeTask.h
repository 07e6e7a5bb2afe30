#pragma once

#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "platform/SchemeTask.h"
#include "platform/gtk/GObjectPtr.h"

namespace vx {

class GlibMainQueue;

// Adds the fields that let the suite's pages read an answer of the media server.
void allowSuiteOrigin(SoupMessageHeaders* fields);

// A request to the media server, answered through the SchemeTask calls: each piece is appended
// to the message's body (shared pieces as they are, without a copy) and its writing resumed; the
// room is what was appended and not yet written; the task stops when the message ends or its
// connection goes.
class SoupSchemeTask final : public SchemeTask {
public:
    // Main thread, from the server's handler. `socket` is the message's connection, held weakly
    // (none when unknown); `url` is the scheme URL the request stands for; every answer, failures
    // included, names the suite's origin as the one that may read it.
    SoupSchemeTask(SoupServerMessage* message, GSocket* socket, std::string url,
                   GlibMainQueue& queue);
    ~SoupSchemeTask() override;
    SoupSchemeTask(const SoupSchemeTask&) = delete;
    SoupSchemeTask& operator=(const SoupSchemeTask&) = delete;

    // `handler` hears of a stop on the main thread; held weakly.
    void watchStop(const std::shared_ptr<SchemeTask>& self,
                   const std::weak_ptr<SchemeHandler>& handler);

    std::string url() const override { return url_; }
    std::optional<std::string> header(std::string_view name) const override;

    void respond(int status, const HeaderFields& headers) override;
    void send(std::string_view bytes) override;
    void sendShared(std::string_view bytes, std::shared_ptr<const void> owner) override;
    void finish() override;
    void fail(SchemeError error) override;

    bool stopped() const override;
    void whenRoom(std::size_t bytes, std::function<void()> then) override;

    // Shared with the message's signal handlers, which may outlive the task.
    struct Flow;

private:
    enum class Phase { waiting, responded, ended };

    void resume();
    // Appends the `size` bytes that `wrap` makes, made only when they are sent, and resumes
    // writing.
    template <typename Wrap>
    void append(std::size_t size, Wrap wrap);

    GlibMainQueue& queue_;
    GObjectPtr<SoupServerMessage> message_;
    GWeakRef socket_;
    const std::string url_;
    const bool headOnly_;
    std::shared_ptr<Flow> flow_;
    Phase phase_ = Phase::waiting;
};

}  // namespace vx
