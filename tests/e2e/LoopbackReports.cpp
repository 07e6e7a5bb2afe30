#include "LoopbackReports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace vx::e2e {

namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::string_view kAnswer =
    "HTTP/1.1 204 No Content\r\n"
    "Access-Control-Allow-Origin: *\r\n"
    "Access-Control-Allow-Methods: POST\r\n"
    "Access-Control-Allow-Headers: *\r\n"
    "Content-Length: 0\r\n"
    "Connection: close\r\n\r\n";

// The Content-Length of a request head; 0 without one.
std::size_t contentLength(std::string_view head) {
    constexpr std::string_view kName = "content-length:";
    std::string lower(head);
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto at = lower.find(kName);
    if (at == std::string::npos) return 0;
    return std::strtoul(lower.c_str() + at + kName.size(), nullptr, 10);
}

}  // namespace

LoopbackReports::LoopbackReports() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

LoopbackReports::~LoopbackReports() {
    stopping_ = true;
    // Wakes the blocked accept.
    if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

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

void LoopbackReports::serve() {
    while (!stopping_) {
        int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (stopping_ || errno != EINTR) break;
            continue;
        }
        answer(connection);
        ::close(connection);
    }
}

void LoopbackReports::answer(int connection) {
    // A client that stops sending halfway must not hold the endpoint up.
    timeval timeout{5, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string request;
    char buffer[16384];
    std::size_t headEnd = std::string::npos;
    std::size_t wanted = 0;
    for (;;) {
        ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) return;
        request.append(buffer, static_cast<std::size_t>(got));
        if (headEnd == std::string::npos) {
            headEnd = request.find(kHeaderEnd);
            if (headEnd == std::string::npos) continue;
            wanted = headEnd + kHeaderEnd.size() + contentLength(request.substr(0, headEnd));
        }
        if (request.size() >= wanted) break;
    }
    if (request.rfind("POST ", 0) == 0) {
        std::lock_guard lock(mutex_);
        bodies_.push_back(request.substr(headEnd + kHeaderEnd.size()));
    }
    if (request.rfind("GET ", 0) == 0) {
        const auto pathEnd = request.find(' ', 4);
        const auto path = request.substr(4, pathEnd == std::string::npos ? 0 : pathEnd - 4);
        std::function<std::string(const std::string&)> page;
        {
            std::lock_guard lock(mutex_);
            gets_.push_back(path);
            page = page_;
        }
        if (page) {
            const auto html = page(path);
            const auto answer =
                "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                "Cache-Control: no-store\r\nAccess-Control-Allow-Origin: *\r\nContent-Length: " +
                std::to_string(html.size()) + "\r\nConnection: close\r\n\r\n" + html;
            ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            return;
        }
    }
    ::send(connection, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL);
}

}  // namespace vx::e2e
