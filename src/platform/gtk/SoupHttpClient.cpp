#include "platform/gtk/SoupHttpClient.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "core/ThreadCheck.h"
#include "platform/gtk/GlibBoundary.h"

namespace vx {

namespace {

constexpr const char* kNotAnAddress = "Not a web address";
constexpr const char* kTimedOut = "The server did not answer in time";

}  // namespace

struct SoupHttpClient::Request {
    Done done;
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    guint timer = 0;
    bool timedOut = false;

    static gboolean timeUp(gpointer data) {
        auto* request = static_cast<Request*>(data);
        request->timer = 0;
        request->timedOut = true;
        g_cancellable_cancel(request->cancellable.get());
        return G_SOURCE_REMOVE;
    }

    static void finished(GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Request> request(static_cast<Request*>(data));
        if (request->timer) g_source_remove(request->timer);
        g_autoptr(GError) error = nullptr;
        g_autoptr(GBytes) body =
            soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
        Result<HttpResponse> outcome = Result<HttpResponse>::failure(kTimedOut);
        if (body) {
            gsize size = 0;
            const auto* bytes = static_cast<const char*>(g_bytes_get_data(body, &size));
            outcome = Result<HttpResponse>::success(
                HttpResponse{static_cast<int>(soup_message_get_status(request->message.get())),
                             std::string(bytes ? bytes : "", size)});
        } else if (!request->timedOut) {
            outcome = Result<HttpResponse>::failure(error ? error->message : kTimedOut);
        }
        guardGlibCallback("HTTP answer", [&] { request->done(std::move(outcome)); });
    }
};

void SoupHttpClient::get(const std::string& url, double timeoutSeconds, Done done) {
    VX_MAIN_THREAD_ONLY(queue_);
    auto message = GObjectPtr<SoupMessage>::adopt(soup_message_new("GET", url.c_str()));
    if (!message) {
        queue_.post(
            [done = std::move(done)] { done(Result<HttpResponse>::failure(kNotAnAddress)); });
        return;
    }
    // A session without a cache feature keeps nothing between requests.
    if (!session_) session_ = GObjectPtr<SoupSession>::adopt(soup_session_new());

    auto* request = new Request{std::move(done), message};
    request->timer =
        g_timeout_add(static_cast<guint>(std::lround(std::max(0.0, timeoutSeconds) * 1000)),
                      Request::timeUp, request);
    soup_session_send_and_read_async(session_.get(), message.get(), G_PRIORITY_DEFAULT,
                                     request->cancellable.get(), Request::finished, request);
}

}  // namespace vx
