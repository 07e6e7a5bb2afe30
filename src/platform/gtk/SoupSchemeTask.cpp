#include "platform/gtk/SoupSchemeTask.h"

#include <charconv>
#include <functional>
#include <mutex>

#include "core/ThreadCheck.h"
#include "platform/MediaServerGate.h"
#include "platform/RoomWaiter.h"
#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/GlibMainQueue.h"

namespace vx {

struct SoupSchemeTask::Flow {
    std::mutex mutex;
    std::size_t appended = 0;
    std::size_t written = 0;
    bool stopped = false;
    // What runs once few enough appended bytes are unwritten (or the answer stops).
    RoomWaiter room;
    // Main thread only: tells the handler, once.
    std::function<void()> onStop;

    // Under the lock. Chunk framing may count as written too.
    bool hasRoom(std::size_t bytes) const {
        return stopped || written >= appended || appended - written < bytes;
    }
    std::function<void()> takeIfRoom() {
        return room.takeIfRoom([this](std::size_t wanted) { return hasRoom(wanted); });
    }
    void stop() {
        std::function<void()> waiting;
        {
            std::lock_guard lock(mutex);
            if (stopped) return;
            stopped = true;
            waiting = takeIfRoom();
        }
        if (waiting) waiting();
        if (auto call = std::exchange(onStop, nullptr)) call();
    }
    void wrote(std::size_t bytes) {
        std::function<void()> waiting;
        {
            std::lock_guard lock(mutex);
            written += bytes;
            waiting = takeIfRoom();
        }
        if (waiting) waiting();
    }
    void whenRoom(std::size_t bytes, std::function<void()> then) {
        std::function<void()> now;
        {
            std::lock_guard lock(mutex);
            now = room.parkUnlessRoom(bytes, std::move(then),
                                      [this](std::size_t wanted) { return hasRoom(wanted); });
        }
        if (now) now();
    }
};

namespace {

using Flow = SoupSchemeTask::Flow;

// Each signal handler holds the flow; the holder goes with the handler.
void connectFlow(SoupServerMessage* message, const char* signal, GCallback callback,
                 const std::shared_ptr<Flow>& flow) {
    g_signal_connect_data(
        message, signal, callback, new std::shared_ptr<Flow>(flow),
        +[](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Flow>*>(data); },
        G_CONNECT_DEFAULT);
}

std::optional<goffset> contentLength(const std::string& text) {
    goffset length = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (error != std::errc() || end != text.data() + text.size() || length < 0) {
        return std::nullopt;
    }
    return length;
}

}  // namespace

void allowSuiteOrigin(SoupMessageHeaders* fields) {
    for (const auto& [name, value] : MediaServerGate::originFields()) {
        soup_message_headers_replace(fields, name.c_str(), value.c_str());
    }
}

SoupSchemeTask::SoupSchemeTask(SoupServerMessage* message, GSocket* socket, std::string url,
                               GlibMainQueue& queue)
    : queue_(queue),
      message_(GObjectPtr<SoupServerMessage>::retain(message)),
      url_(std::move(url)),
      headOnly_(soup_server_message_get_method(message) == SOUP_METHOD_HEAD),
      flow_(std::make_shared<Flow>()) {
    g_weak_ref_init(&socket_, socket);
    // Set now, so that whatever the answer turns out to be, the page reads it.
    allowSuiteOrigin(soup_server_message_get_response_headers(message));
    // Written pieces are let go: a long answer never piles up in memory.
    soup_message_body_set_accumulate(soup_server_message_get_response_body(message), FALSE);
    connectFlow(message, "wrote-body-data",
                G_CALLBACK(+[](SoupServerMessage*, guint size, gpointer data) {
                    guardGlibCallback("Writing a media answer", [size, data] {
                        (*static_cast<std::shared_ptr<Flow>*>(data))->wrote(size);
                    });
                }),
                flow_);
    const GCallback stop = G_CALLBACK(+[](SoupServerMessage*, gpointer data) {
        guardGlibCallback("Ending a media answer",
                          [data] { (*static_cast<std::shared_ptr<Flow>*>(data))->stop(); });
    });
    connectFlow(message, "finished", stop, flow_);
    connectFlow(message, "disconnected", stop, flow_);
    // Answered later, from the main loop or a background read.
    soup_server_message_pause(message);
}

SoupSchemeTask::~SoupSchemeTask() {
    g_weak_ref_clear(&socket_);
    // An answer never ended would keep its reader waiting: it ends here, short if need be.
    auto cleanUp = [message = message_, flow = flow_, phase = phase_] {
        {
            std::lock_guard lock(flow->mutex);
            if (flow->stopped) return;
        }
        if (phase == Phase::waiting) {
            soup_server_message_set_status(message.get(), SOUP_STATUS_INTERNAL_SERVER_ERROR,
                                           nullptr);
        }
        if (phase != Phase::ended) {
            soup_message_body_complete(soup_server_message_get_response_body(message.get()));
            soup_server_message_unpause(message.get());
        }
    };
    if (queue_.isMainThread()) {
        cleanUp();
    } else {
        queue_.post(cleanUp);
    }
}

void SoupSchemeTask::watchStop(const std::shared_ptr<SchemeTask>& self,
                               const std::weak_ptr<SchemeHandler>& handler) {
    std::weak_ptr<SchemeTask> weakSelf = self;
    flow_->onStop = [weakSelf, handler, &queue = queue_] {
        if (auto task = weakSelf.lock()) {
            queue.post([task, handler] {
                if (auto alive = handler.lock()) alive->stop(task);
            });
        }
    };
}

std::optional<std::string> SoupSchemeTask::header(std::string_view name) const {
    const std::string key(name);
    const char* value = soup_message_headers_get_list(
        soup_server_message_get_request_headers(message_.get()), key.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

void SoupSchemeTask::respond(int status, const HeaderFields& headers) {
    VX_MAIN_THREAD_ONLY(queue_);
    if (phase_ != Phase::waiting || stopped()) return;
    phase_ = Phase::responded;
    SoupServerMessage* message = message_.get();
    soup_server_message_set_status(message, static_cast<guint>(status), nullptr);
    SoupMessageHeaders* fields = soup_server_message_get_response_headers(message);
    bool lengthKnown = false;
    for (const auto& [name, value] : headers) {
        if (g_ascii_strcasecmp(name.c_str(), "Content-Length") == 0) {
            if (auto length = contentLength(value)) {
                soup_message_headers_set_content_length(fields, *length);
                lengthKnown = true;
            }
            continue;
        }
        soup_message_headers_append(fields, name.c_str(), value.c_str());
    }
    if (!lengthKnown) soup_message_headers_set_encoding(fields, SOUP_ENCODING_CHUNKED);
    resume();
}

template <typename Wrap>
void SoupSchemeTask::append(std::size_t size, Wrap wrap) {
    VX_MAIN_THREAD_ONLY(queue_);
    // A HEAD answer has no body: nothing is appended, so nothing waits to be written.
    if (phase_ != Phase::responded || size == 0 || headOnly_ || stopped()) return;
    {
        std::lock_guard lock(flow_->mutex);
        flow_->appended += size;
    }
    g_autoptr(GBytes) bytes = wrap();
    soup_message_body_append_bytes(soup_server_message_get_response_body(message_.get()), bytes);
    resume();
}

void SoupSchemeTask::send(std::string_view bytes) {
    append(bytes.size(), [bytes] { return g_bytes_new(bytes.data(), bytes.size()); });
}

void SoupSchemeTask::sendShared(std::string_view bytes, std::shared_ptr<const void> owner) {
    append(bytes.size(), [bytes, &owner] {
        // The piece is written straight from the owner's memory, which is let go once libsoup
        // has written it.
        return g_bytes_new_with_free_func(
            bytes.data(), bytes.size(),
            +[](gpointer held) { delete static_cast<std::shared_ptr<const void>*>(held); },
            new std::shared_ptr<const void>(std::move(owner)));
    });
}

void SoupSchemeTask::finish() {
    VX_MAIN_THREAD_ONLY(queue_);
    if (phase_ == Phase::waiting) return fail(SchemeError::badURL);
    if (phase_ != Phase::responded) return;
    phase_ = Phase::ended;
    if (stopped()) return;
    soup_message_body_complete(soup_server_message_get_response_body(message_.get()));
    resume();
}

void SoupSchemeTask::fail(SchemeError error) {
    VX_MAIN_THREAD_ONLY(queue_);
    const Phase phase = std::exchange(phase_, Phase::ended);
    if (phase == Phase::ended || stopped()) return;
    if (phase == Phase::waiting) {
        soup_server_message_set_status(message_.get(),
                                       error == SchemeError::badURL
                                           ? SOUP_STATUS_BAD_REQUEST
                                           : SOUP_STATUS_INTERNAL_SERVER_ERROR,
                                       nullptr);
    }
    soup_message_body_complete(soup_server_message_get_response_body(message_.get()));
    if (phase == Phase::responded) {
        // A body cut short must read as an error. Completed as it stands, a body without a length
        // would look whole, and one with a length would leave the reader waiting for the rest
        // on a connection kept open; ending our side of it ends the answer early either way.
        g_autoptr(GSocket) socket = static_cast<GSocket*>(g_weak_ref_get(&socket_));
        if (socket) g_socket_shutdown(socket, FALSE, TRUE, nullptr);
    }
    resume();
}

bool SoupSchemeTask::stopped() const {
    std::lock_guard lock(flow_->mutex);
    return flow_->stopped;
}

void SoupSchemeTask::whenRoom(std::size_t bytes, std::function<void()> then) {
    flow_->whenRoom(bytes, std::move(then));
}

void SoupSchemeTask::resume() {
    soup_server_message_unpause(message_.get());
}

}  // namespace vx
