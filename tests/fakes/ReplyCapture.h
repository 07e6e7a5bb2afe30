#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/Json.h"
#include "core/Reply.h"

namespace vx::test {

// What a page would have received for one bridge call.
struct ReplyCapture {
    int answers = 0;
    std::optional<Json> value;
    std::optional<std::string> error;

    // A reply that records its answer in `capture`.
    static Reply into(std::shared_ptr<ReplyCapture> capture) {
        return Reply([capture = std::move(capture)](std::optional<Json> value,
                                                    std::optional<std::string> error) {
            ++capture->answers;
            capture->value = std::move(value);
            capture->error = std::move(error);
        });
    }
};

}  // namespace vx::test
