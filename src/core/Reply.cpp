#include "core/Reply.h"

#include <utility>

namespace vx {

Reply::Reply(Sink sink) : sink_(std::move(sink)) {}

// A moved-from std::function is unspecified, so the source is emptied explicitly.
Reply::Reply(Reply&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}

Reply& Reply::operator=(Reply&& other) noexcept {
    if (this != &other) {
        // The reply being replaced must still answer its page.
        if (pending()) error(kUnansweredError);
        sink_ = std::exchange(other.sink_, nullptr);
    }
    return *this;
}

Reply::~Reply() {
    if (pending()) error(kUnansweredError);
}

void Reply::value(Json value) {
    answer(std::move(value), std::nullopt);
}

void Reply::error(std::string message) {
    answer(std::nullopt, std::move(message));
}

void Reply::answer(std::optional<Json> value, std::optional<std::string> error) {
    if (!pending()) return;
    // Emptied before the call, so a sink that answers again does nothing.
    Sink sink = std::exchange(sink_, nullptr);
    if (error) {
        sink(std::nullopt, std::move(error));
    } else {
        sink(value ? std::move(value) : Json(nullptr), std::nullopt);
    }
}

}  // namespace vx
