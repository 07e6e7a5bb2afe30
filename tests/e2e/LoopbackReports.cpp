/*
 * Records what pages send to a LoopbackServer that runs on its own thread. answer runs there for
 * each request: it appends a POST body or a GET target under the mutex, then either serves the GET
 * from the page function or replies 204 with open CORS headers. bodies and gets hand out copies
 * taken under the same mutex.
 */
#include "LoopbackReports.h"

namespace vx::e2e {

LoopbackReports::LoopbackReports()
    : server_([this](SoupServerMessage* message, const std::string& path, GHashTable*) {
          answer(message, path);
      }) {}

std::vector<std::string> LoopbackReports::bodies() const {
    std::lock_guard lock(mutex_);
    return bodies_;
}

std::vector<std::string> LoopbackReports::gets() const {
    std::lock_guard lock(mutex_);
    return gets_;
}

void LoopbackReports::servePages(std::function<std::string(const std::string& path)> page) {
    std::lock_guard lock(mutex_);
    page_ = std::move(page);
}

void LoopbackReports::answer(SoupServerMessage* message, const std::string& path) {
    const std::string method = soup_server_message_get_method(message);
    if (method == "POST") {
        g_autoptr(GBytes) body =
            soup_message_body_flatten(soup_server_message_get_request_body(message));
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
        std::lock_guard lock(mutex_);
        // g_bytes_get_data may give null for an empty body; the pointer-and-size constructor keeps
        // any zero bytes inside the body.
        bodies_.emplace_back(data ? data : "", size);
    }
    if (method == "GET") {
        const char* query = g_uri_get_query(soup_server_message_get_uri(message));
        const std::string target = path + (query ? std::string("?") + query : "");
        std::function<std::string(const std::string&)> page;
        {
            std::lock_guard lock(mutex_);
            gets_.push_back(target);
            // Copied under the lock and called outside it, so the page function runs without the
            // mutex held.
            page = page_;
        }
        if (page) {
            LoopbackServer::header(message, "Cache-Control", "no-store");
            LoopbackServer::answer(message, 200, "text/html; charset=utf-8", page(target));
            return;
        }
    }
    // A POST, or a GET when no page function is set, ends here.
    LoopbackServer::header(message, "Access-Control-Allow-Origin", "*");
    LoopbackServer::header(message, "Access-Control-Allow-Methods", "POST");
    LoopbackServer::header(message, "Access-Control-Allow-Headers", "*");
    soup_server_message_set_status(message, 204, nullptr);
}

}  // namespace vx::e2e
