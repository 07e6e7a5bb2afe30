#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// Why a scheme request failed without an HTTP answer.
enum class SchemeError { badURL, cannotDecodeContentData };

// Header fields of an answer. Names are compared as written.
using HeaderFields = std::map<std::string, std::string>;

// One request of the engine to the `vxoffice` scheme, and the way to answer it: `respond` once,
// `send` any number of pieces, then `finish`; or `fail` instead. Every call is made on the main
// thread. Once the engine has stopped the request, `stopped()` is true and further calls do
// nothing.
class SchemeTask {
public:
    virtual ~SchemeTask() = default;

    // The request's URL as the engine wrote it; empty when the request has none.
    virtual std::string url() const = 0;
    // A request header field, found without regard to case.
    virtual std::optional<std::string> header(std::string_view name) const = 0;

    virtual void respond(int status, const HeaderFields& headers) = 0;
    virtual void send(std::string_view bytes) = 0;
    // Like `send`, for bytes that `owner` keeps alive: a task that can hand them on as they are
    // holds `owner` until they are written instead of copying them.
    virtual void sendShared(std::string_view bytes, std::shared_ptr<const void> owner) {
        static_cast<void>(owner);
        send(bytes);
    }
    virtual void finish() = 0;
    virtual void fail(SchemeError error) = 0;

    virtual bool stopped() const = 0;

    // Called off the main thread between pieces of a long answer: runs `then` once the engine has
    // fewer than `bytes` of earlier pieces still unread, or the task has stopped or ended; at once
    // on the calling thread when that holds already, else later on the main thread. Nothing waits
    // meanwhile: an answer its reader leaves unread holds no thread, so it can never keep other
    // answers waiting, and a slow reader never makes a whole file pile up in memory.
    virtual void whenRoom(std::size_t bytes, std::function<void()> then) = 0;
};

// Serves the `vxoffice` scheme of one web view.
class SchemeHandler {
public:
    virtual ~SchemeHandler() = default;
    // The engine asks for a resource (main thread).
    virtual void start(std::shared_ptr<SchemeTask> task) = 0;
    // The engine no longer wants the answer (main thread); `task->stopped()` is already true.
    virtual void stop(const std::shared_ptr<SchemeTask>& task) = 0;
};

}  // namespace vx
