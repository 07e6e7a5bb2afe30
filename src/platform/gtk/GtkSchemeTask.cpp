/*
 * Answers one WebKit URI scheme request on behalf of a SchemeHandler. serve builds the task,
 * routes the pipe's stop to a posted handler->stop, wraps the engine request in a
 * PendingSchemeRequest given a callback that stops the pipe, and then starts the handler. The task
 * moves from waiting to responded to ended: respond hands the engine a response whose body stream
 * reads from the shared SchemePipe, send appends to it, and finish or fail close it. Before any
 * response, finish and fail end the request with an error instead. The destructor settles whatever
 * is still open, posting to the main queue when it runs on another thread.
 */
#include "platform/gtk/GtkSchemeTask.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <charconv>

#include "core/Files.h"
#include "core/ThreadCheck.h"
#include "platform/gtk/GlibBoundary.h"
#include "platform/gtk/GlibMainQueue.h"
#include "platform/gtk/PendingSchemeRequest.h"
#include "platform/gtk/SchemePipe.h"
#include "platform/gtk/SchemeStream.h"

namespace vx {

namespace {

// kNoAnswerError ends a request that never got a response; kEndedEarlyError fails a body stream
// still open when the task goes.
constexpr const char* kNoAnswerError = "The request was not answered";
constexpr const char* kEndedEarlyError = "The answer ended early";

// Header names match without regard to ASCII case, so "content-type" finds "Content-Type".
bool sameName(std::string_view a, std::string_view b) {
    return asciiLower(a) == asciiLower(b);
}

// Gives the first match only, unlike GtkSchemeTask::header, which joins every match.
std::optional<std::string> findHeader(const HeaderFields& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) return value;
    }
    return std::nullopt;
}

// The stream length the engine expects: the Content-Length, or -1 when unknown.
gint64 streamLength(const HeaderFields& headers) {
    auto text = findHeader(headers, "Content-Length");
    gint64 length = -1;
    // A missing or empty header gives -1.
    if (!text || text->empty()) return -1;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), length);
    // The whole text must parse to a non-negative number that fits: "1024" gives 1024, while
    // "12abc", "-5" and an overflowing value all give -1.
    if (error != std::errc() || end != text->data() + text->size() || length < 0) return -1;
    return length;
}

void finishWithError(WebKitURISchemeRequest* request, GIOErrorEnum code, const char* message) {
    g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, code, message);
    webkit_uri_scheme_request_finish_error(request, error);
}

}  // namespace

void GtkSchemeTask::serve(WebKitURISchemeRequest* request,
                          const std::shared_ptr<SchemeHandler>& handler, GlibMainQueue& queue,
                          std::shared_ptr<DeliveryPacer> pacer) {
    VX_MAIN_THREAD_ONLY(queue);
    auto task = std::make_shared<GtkSchemeTask>(request, queue);
    task->pacer_ = std::move(pacer);
    // Weak captures, because the callback lives in pipe_, which the task owns; strong ones would
    // form a cycle.
    std::weak_ptr<GtkSchemeTask> weakTask = task;
    std::weak_ptr<SchemeHandler> weakHandler = handler;
    // A stop can be seen on any thread and inside engine callbacks; the handler hears of it from
    // the main loop. The task is taken along, since its server may let go of it once stopped.
    task->pipe_->setOnStopped([weakTask, weakHandler, &queue] {
        // Once the task is gone there is no one left to report a stop for.
        if (auto stopped = weakTask.lock()) {
            queue.post([stopped, weakHandler] {
                if (auto handler = weakHandler.lock()) handler->stop(stopped);
            });
        }
    });
    // The callback holds the pipe weakly, so the pending request does not keep it alive.
    task->request_ = std::make_shared<PendingSchemeRequest>(
        request,
        [pipe = std::weak_ptr<SchemePipe>(task->pipe_)] {
            if (auto alive = pipe.lock()) alive->stop();
        },
        queue);
    // The handler starts last, once the stop wiring and the pending request are in place.
    guardGlibCallback("scheme handler", [&] { handler->start(task); });
}

GtkSchemeTask::GtkSchemeTask(WebKitURISchemeRequest* request, GlibMainQueue& queue)
    : queue_(queue), pipe_(std::make_shared<SchemePipe>()) {
    // The URL and headers are copied now, because the engine request is held only weakly until it
    // is answered.
    if (const char* uri = webkit_uri_scheme_request_get_uri(request)) url_ = uri;
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer data) {
                // Order and repeated names are kept as the engine gives them.
                static_cast<decltype(headers_)*>(data)->emplace_back(name, value);
            },
            &headers_);
    }
}

GtkSchemeTask::~GtkSchemeTask() {
    // A request left unanswered, or an answer left open, would keep its page waiting forever.
    auto cleanUp = [request = request_, pipe = pipe_, open = phase_ == Phase::responded] {
        if (auto pending = request ? request->take() : GObjectPtr<WebKitURISchemeRequest>()) {
            finishWithError(pending.get(), G_IO_ERROR_FAILED, kNoAnswerError);
        }
        // Only a responded task still has an open body; an ended one was already closed.
        if (open) pipe->fail(kEndedEarlyError);
    };
    // Nothing is left to settle once the request is gone and no body is open.
    if (!request_ && phase_ != Phase::responded) return;
    if (queue_.isMainThread()) {
        cleanUp();
    } else {
        queue_.post(cleanUp);
    }
}

std::optional<std::string> GtkSchemeTask::header(std::string_view name) const {
    std::optional<std::string> joined;
    for (const auto& [key, value] : headers_) {
        if (!sameName(key, name)) continue;
        // Repeated fields are joined: "a" and "b" give "a, b"; no match gives nullopt.
        joined = joined ? *joined + ", " + value : value;
    }
    return joined;
}

void GtkSchemeTask::respond(int status, const HeaderFields& headers) {
    VX_MAIN_THREAD_ONLY(queue_);
    // There is one response at most, and none after a stop.
    if (phase_ != Phase::waiting || stopped()) return;
    auto request = request_ ? request_->take() : GObjectPtr<WebKitURISchemeRequest>();
    request_.reset();
    // When the engine has already dropped the request, the phase stays waiting, but with request_
    // cleared the destructor has nothing to do.
    if (!request) return;
    phase_ = Phase::responded;

    auto stream = GObjectPtr<GInputStream>::adopt(newSchemeStream(pipe_, pacer_));
    // The length comes from Content-Length, or -1 when that is absent or malformed.
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), streamLength(headers)));
    // The engine takes a response without a reason phrase for a plain 200.
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status),
                                          soup_status_get_phrase(static_cast<guint>(status)));
    if (auto type = findHeader(headers, "Content-Type")) {
        webkit_uri_scheme_response_set_content_type(response.get(), type->c_str());
    }
    SoupMessageHeaders* fields = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : headers) {
        soup_message_headers_append(fields, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), fields);
    webkit_uri_scheme_request_finish_with_response(request.get(), response.get());
}

void GtkSchemeTask::send(std::string_view bytes) {
    VX_MAIN_THREAD_ONLY(queue_);
    // Bytes sent before respond or after the end are dropped.
    if (phase_ == Phase::responded) pipe_->append(bytes);
}

void GtkSchemeTask::finish() {
    VX_MAIN_THREAD_ONLY(queue_);
    // Finishing without a response fails the request with kNoAnswerError.
    if (phase_ == Phase::waiting) return failBeforeResponse(kNoAnswerError);
    if (phase_ != Phase::responded) return;
    phase_ = Phase::ended;
    pipe_->end();
}

void GtkSchemeTask::fail(SchemeError error) {
    VX_MAIN_THREAD_ONLY(queue_);
    const char* message =
        error == SchemeError::badURL ? "Bad URL" : "Cannot decode the content data";
    if (phase_ == Phase::waiting) return failBeforeResponse(message);
    if (phase_ != Phase::responded) return;
    phase_ = Phase::ended;
    pipe_->fail(message);
}

void GtkSchemeTask::failBeforeResponse(const char* message) {
    auto request = request_ ? request_->take() : GObjectPtr<WebKitURISchemeRequest>();
    request_.reset();
    phase_ = Phase::ended;
    // The phase ends even when the request is gone; a stopped task gets no error, because its stop
    // already ended it.
    if (request && !stopped()) finishWithError(request.get(), G_IO_ERROR_FAILED, message);
}

bool GtkSchemeTask::stopped() const {
    // The state is the pipe's, so a stop seen through the stream or through the pending request
    // shows here.
    return pipe_->stopped();
}

void GtkSchemeTask::whenRoom(std::size_t bytes, std::function<void()> then) {
    pipe_->whenRoom(bytes, std::move(then));
}

}  // namespace vx
