#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/Json.h"

namespace vx {

// The answer to one page call: called once, with a value or with an error text, never both.
// It can only be moved. A reply dropped unanswered answers `kUnansweredError` from its destructor,
// so a page's promise never waits forever. The sink may therefore run on whatever thread drops
// the reply; sinks that talk to the engine hop to the main thread themselves.
class Reply {
public:
    using Sink = std::function<void(std::optional<Json> value, std::optional<std::string> error)>;
    static constexpr const char* kUnansweredError = "No answer";

    Reply() = default;  // a reply that nobody waits for
    explicit Reply(Sink sink);
    Reply(Reply&& other) noexcept;
    Reply& operator=(Reply&& other) noexcept;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply();

    void value(Json value);
    void error(std::string message);
    // Either `value` or `error` is set; an error wins when both are, and with neither the value is
    // null. Only the first answer counts: later ones do nothing.
    void answer(std::optional<Json> value, std::optional<std::string> error);

    // True until the reply has been answered (or moved from).
    bool pending() const { return static_cast<bool>(sink_); }

private:
    Sink sink_;
};

}  // namespace vx
