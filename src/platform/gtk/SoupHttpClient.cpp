/*
 * Makes GET requests over one lazily made libsoup session. get reads the whole body in one
 * soup_session_send_and_read_async call. fetch sets the request headers and then reads the body in
 * 64 KiB pieces, stopping once the body passes a byte limit. Each request lives in a heap record,
 * Request or Reading, that the async callbacks pass along; the last callback frees it after
 * calling done. A GLib timeout cancels the record's GCancellable, and its timedOut flag makes the
 * resulting error read as a timeout; isPicture asks gdk-pixbuf whether bytes decode as an image.
 */
#include "platform/gtk/SoupHttpClient.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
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
// A fetch reads its body in pieces of this size.
constexpr gsize kPieceBytes = 64 * 1024;

// Negative seconds become 0, and the rest is rounded to whole milliseconds; e.g. 2.5 gives 2500.
guint timeoutMs(double seconds) {
    return static_cast<guint>(std::lround(std::max(0.0, seconds) * 1000));
}

}  // namespace

// Owned only through the raw pointer handed to libsoup until finished adopts it, which calls done
// once and then frees the record.
struct SoupHttpClient::Request {
    Done done;
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    guint timer = 0;
    bool timedOut = false;

    // Zeroes timer because returning G_SOURCE_REMOVE already removes the source, so finished must
    // not remove it again.
    static gboolean timeUp(gpointer data) {
        auto* request = static_cast<Request*>(data);
        request->timer = 0;
        request->timedOut = true;
        g_cancellable_cancel(request->cancellable.get());
        return G_SOURCE_REMOVE;
    }

    static void finished(GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Request> request(static_cast<Request*>(data));
        // The answer beat the clock: the pending timeout must go, or it would fire on a freed
        // record.
        if (request->timer) g_source_remove(request->timer);
        g_autoptr(GError) error = nullptr;
        g_autoptr(GBytes) body =
            soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
        // Starts as a timeout. Without a body, it stays one when the timer fired, since the error
        // is then only the cancellation; otherwise it takes libsoup's message, or the timeout text
        // when no error came.
        Result<HttpResponse> outcome = Result<HttpResponse>::failure(kTimedOut);
        if (body) {
            gsize size = 0;
            const auto* bytes = static_cast<const char*>(g_bytes_get_data(body, &size));
            // Any HTTP status counts as success here, and the code travels with the body; a null
            // data pointer becomes an empty string.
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
    // soup_message_new gives null for a URL it cannot parse; even then, done is posted through the
    // queue, so it never runs inside get.
    auto message = GObjectPtr<SoupMessage>::adopt(soup_message_new("GET", url.c_str()));
    if (!message) {
        queue_.post(
            [done = std::move(done)] { done(Result<HttpResponse>::failure(kNotAnAddress)); });
        return;
    }
    auto* request = new Request{std::move(done), message};
    // The timer starts before the send, so connecting, sending and reading all count against the
    // one limit.
    request->timer = g_timeout_add(timeoutMs(timeoutSeconds), Request::timeUp, request);
    soup_session_send_and_read_async(session(), message.get(), G_PRIORITY_DEFAULT,
                                     request->cancellable.get(), Request::finished, request);
}

SoupSession* SoupHttpClient::session() {
    // A session without a cache feature keeps nothing between requests.
    if (!session_) session_ = GObjectPtr<SoupSession>::adopt(soup_session_new());
    return session_.get();
}

// One fetch: the answer's head, then its body piece by piece until the end or the limit.
struct SoupHttpClient::Reading {
    Done done;
    std::size_t maxBytes;
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    GObjectPtr<GInputStream> stream;
    HttpResponse response;
    guint timer = 0;
    bool timedOut = false;

    static gboolean timeUp(gpointer data) {
        auto* reading = static_cast<Reading*>(data);
        reading->timer = 0;
        reading->timedOut = true;
        g_cancellable_cancel(reading->cancellable.get());
        return G_SOURCE_REMOVE;
    }

    // Ends the fetch with `outcome`; the reading goes with it.
    static void end(Reading* reading, Result<HttpResponse> outcome) {
        std::unique_ptr<Reading> owned(reading);
        // Removing the timer here covers every way out: a failed send, a failed read, the end of
        // the stream or a body that grew too big.
        if (owned->timer) g_source_remove(owned->timer);
        guardGlibCallback("HTTP answer", [&] { owned->done(std::move(outcome)); });
    }

    // After the timer fired, the cancelled operation reports a timeout instead of the cancellation
    // message; a missing error reads as a timeout too.
    static Result<HttpResponse> failure(const Reading* reading, const GError* error) {
        if (reading->timedOut || !error) return Result<HttpResponse>::failure(kTimedOut);
        return Result<HttpResponse>::failure(error->message);
    }

    // Only one read is pending at a time: pieceRead either ends the fetch or calls readNext again.
    void readNext() {
        g_input_stream_read_bytes_async(stream.get(), kPieceBytes, G_PRIORITY_DEFAULT,
                                        cancellable.get(), pieceRead, this);
    }

    static void sent(GObject* source, GAsyncResult* result, gpointer data) {
        auto* reading = static_cast<Reading*>(data);
        g_autoptr(GError) error = nullptr;
        GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
        // No stream means the request failed before any answer head arrived.
        if (!stream) return end(reading, failure(reading, error));
        reading->stream = GObjectPtr<GInputStream>::adopt(stream);
        SoupMessage* message = reading->message.get();
        // Status and Content-Type come from the answer's head before any body is read; without a
        // Content-Type field, contentType is left as it was.
        reading->response.status = static_cast<int>(soup_message_get_status(message));
        if (const char* type = soup_message_headers_get_one(
                soup_message_get_response_headers(message), "Content-Type")) {
            reading->response.contentType = type;
        }
        reading->readNext();
    }

    static void pieceRead(GObject* source, GAsyncResult* result, gpointer data) {
        auto* reading = static_cast<Reading*>(data);
        g_autoptr(GError) error = nullptr;
        g_autoptr(GBytes) piece =
            g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
        if (!piece) return end(reading, failure(reading, error));
        gsize size = 0;
        const auto* bytes = static_cast<const char*>(g_bytes_get_data(piece, &size));
        auto& response = reading->response;
        // A zero-sized piece marks the end of the stream, so the body is complete.
        if (size == 0) return end(reading, Result<HttpResponse>::success(std::move(response)));
        response.body.append(bytes, size);
        // Checked after appending, so the body may pass maxBytes by up to one piece. E.g. with
        // maxBytes 100000 and full pieces, the second piece brings it to 131072 and stops the
        // read.
        if (response.body.size() > reading->maxBytes) {
            // Nothing more is read: the rest of the body is never held.
            response.tooBig = true;
            // The result is still a success, marked tooBig, and cancelling stops libsoup going on
            // with the message.
            g_cancellable_cancel(reading->cancellable.get());
            return end(reading, Result<HttpResponse>::success(std::move(response)));
        }
        reading->readNext();
    }
};

void SoupHttpClient::fetch(HttpRequest request, Done done) {
    VX_MAIN_THREAD_ONLY(queue_);
    auto message = GObjectPtr<SoupMessage>::adopt(soup_message_new("GET", request.url.c_str()));
    if (!message) {
        queue_.post(
            [done = std::move(done)] { done(Result<HttpResponse>::failure(kNotAnAddress)); });
        return;
    }
    SoupMessageHeaders* headers = soup_message_get_request_headers(message.get());
    // Each field replaces any value already set under that name, so a name repeated in
    // request.headers keeps its last value.
    for (const auto& [name, value] : request.headers) {
        soup_message_headers_replace(headers, name.c_str(), value.c_str());
    }
    auto* reading = new Reading{std::move(done), request.maxBytes, message};
    reading->timer = g_timeout_add(timeoutMs(request.timeoutSeconds), Reading::timeUp, reading);
    soup_session_send_async(session(), message.get(), G_PRIORITY_DEFAULT,
                            reading->cancellable.get(), Reading::sent, reading);
}

// Feeds all the bytes to a pixbuf loader and closes it; they count as a picture only if the write
// and the close both succeed and a pixbuf came out.
bool SoupHttpClient::isPicture(const std::string& bytes) {
    g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
    const bool written = gdk_pixbuf_loader_write(
        loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    return written && closed && gdk_pixbuf_loader_get_pixbuf(loader) != nullptr;
}

}  // namespace vx
