#include "core/Json.h"

namespace vx {

std::optional<std::string> stringMember(const Json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    auto member = object.find(key);
    if (member == object.end() || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

bool boolMember(const Json& object, std::string_view key, bool fallback) {
    if (!object.is_object()) return fallback;
    auto member = object.find(key);
    if (member == object.end() || !member->is_boolean()) return fallback;
    return member->get<bool>();
}

std::string compactJson(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Json> parseJson(std::string_view text) {
    Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

}  // namespace vx
