#pragma once

#include <libsoup/soup.h>

#include <map>
#include <string>

#include "LoopbackServer.h"

namespace vx::e2e {

// An outside site on 127.0.0.1: pages by path, and paths behind HTTP Basic sign-in.
class LoopbackSite {
public:
    // On `port`, or any free one.
    explicit LoopbackSite(int port = 0)
        : server_([this](SoupServerMessage* message, const std::string& path,
                         GHashTable*) { serve(message, path); },
                  LoopbackServer::Where::mainContext, port) {}

    void page(const std::string& path, std::string html) { pages_[path] = {std::move(html)}; }
    // Any other body, with its type and an optional Content-Disposition header.
    void file(const std::string& path, std::string body, std::string mime,
              std::string disposition = {}) {
        pages_[path] = {std::move(body), std::move(mime), std::move(disposition)};
    }
    // A response whose one chunk is announced as `declared` bytes long: it sends `body` and then
    // closes the connection.
    void cutShort(const std::string& path, std::string body, std::size_t declared,
                  std::string disposition) {
        pages_[path] = {std::move(body), "application/octet-stream", std::move(disposition),
                        declared};
    }
    // Paths under `prefix` ask for the user and password given.
    void protect(const char* prefix, std::string user, std::string password) {
        user_ = std::move(user);
        password_ = std::move(password);
        SoupAuthDomain* domain = soup_auth_domain_basic_new("realm", "Members", nullptr);
        soup_auth_domain_basic_set_auth_callback(domain, checkPassword, this, nullptr);
        soup_auth_domain_add_path(domain, prefix);
        soup_server_add_auth_domain(server_.server(), domain);
        g_object_unref(domain);
    }
    std::string url(const std::string& path) const { return server_.url(path); }
    int port() const { return server_.port(); }
    // How many requests for `path` arrived.
    int requests(const std::string& path) const {
        auto found = requests_.find(path);
        return found == requests_.end() ? 0 : found->second;
    }
    int refused = 0;

private:
    void serve(SoupServerMessage* message, const std::string& path) {
        ++requests_[path];
        auto found = pages_.find(path);
        if (found == pages_.end()) {
            soup_server_message_set_status(message, 404, nullptr);
            return;
        }
        const Body& body = found->second;
        if (body.declared) {
            // A chunk announced longer than what follows, then the end of the connection.
            server_.cutShort(message, body.mime, {"Content-Disposition: " + body.disposition},
                             body.text, body.declared, LoopbackServer::Framing::chunked);
            return;
        }
        if (!body.disposition.empty()) {
            LoopbackServer::header(message, "Content-Disposition", body.disposition);
        }
        LoopbackServer::answer(message, 200, body.mime, body.text);
    }
    static gboolean checkPassword(SoupAuthDomain*, SoupServerMessage*, const char* user,
                                  const char* password, gpointer self) {
        auto* site = static_cast<LoopbackSite*>(self);
        const bool ok = site->user_ == user && site->password_ == password;
        if (!ok) ++site->refused;
        return ok;
    }

    struct Body {
        std::string text;
        std::string mime = "text/html";
        std::string disposition;
        // Set: the length declared for a body cut short.
        std::size_t declared = 0;
    };

    std::map<std::string, Body> pages_;
    std::map<std::string, int> requests_;
    std::string user_;
    std::string password_;
    LoopbackServer server_;
};

}  // namespace vx::e2e
