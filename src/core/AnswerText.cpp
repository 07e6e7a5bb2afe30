/*
 * Prepares page-call answers. AnswerText::of sends a valid UTF-8 string as raw text and anything
 * else as compact JSON. isLargeAnswer walks the value with an explicit stack instead of recursion,
 * adding a rough size per item and returning true as soon as the total reaches kLargeAnswerBytes.
 */
#include "core/AnswerText.h"

#include <utility>
#include <vector>

#include "core/Utf8.h"

namespace vx {

AnswerText AnswerText::of(Json value) {
    if (value.is_string()) {
        // The string is moved out of the by-value argument, not copied.
        auto& text = value.get_ref<std::string&>();
        if (isValidUtf8(text)) return {Kind::Text, std::move(text)};
    }
    return {Kind::Json, compactJson(value)};
}

bool isLargeAnswer(const Json& value) {
    // A little under the written size: quotes, commas and the digits of numbers count less.
    std::size_t size = 0;
    std::vector<const Json*> pending = {&value};
    while (!pending.empty()) {
        const Json* item = pending.back();
        pending.pop_back();
        if (item->is_string()) {
            size += item->get_ref<const std::string&>().size() + 2;
        } else if (item->is_object()) {
            for (auto member = item->begin(); member != item->end(); ++member) {
                // The key's bytes plus four: its two quotes, the colon and a separator.
                size += member.key().size() + 4;
                if (size >= kLargeAnswerBytes) return true;
                pending.push_back(&*member);
            }
        } else if (item->is_array()) {
            for (const auto& member : *item) {
                // One byte per element, for its separator.
                size += 1;
                if (size >= kLargeAnswerBytes) return true;
                pending.push_back(&member);
            }
        } else {
            size += 1;
        }
        if (size >= kLargeAnswerBytes) return true;
    }
    return false;
}

}  // namespace vx
