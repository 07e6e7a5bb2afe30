#pragma once

#include <cstddef>
#include <string>

#include "core/Json.h"

namespace vx {

// A page call's answer written out for the engine: a text goes as itself, any other value as
// its compact JSON text, which the page side parses. A text that is not valid UTF-8 goes as JSON
// too, so that its bad bytes are replaced the one way JSON writing replaces them.
struct AnswerText {
    enum class Kind { Text, Json };

    static AnswerText of(Json value);

    Kind kind = Kind::Json;
    std::string text;
};

// Values whose JSON text is about this long or longer are written out away from the main thread.
inline constexpr std::size_t kLargeAnswerBytes = 64 * 1024;

// Whether `value` is a large answer: a quick estimate that stops as soon as it knows.
bool isLargeAnswer(const Json& value);

}  // namespace vx
