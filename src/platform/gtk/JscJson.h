#pragma once

#include <jsc/jsc.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/Json.h"

namespace vx {

// A script value as JSON; nothing for undefined or a value JSON cannot express.
std::optional<Json> jsonFromJsc(JSCValue* value);

// A new script string in `context` (transfer full) of `text`, valid UTF-8, which may hold NUL
// characters. The engine copies it once.
JSCValue* jscFromText(JSCContext* context, std::string_view text);

// A new script value in `context` (transfer full) parsed from JSON text; null when it is not JSON.
JSCValue* jscFromJsonText(JSCContext* context, const std::string& text);

// A new script object in `context` (transfer full) with the given members, whose values it takes
// over.
JSCValue* jscObject(JSCContext* context,
                    std::initializer_list<std::pair<const char*, JSCValue*>> members);

// A floating GVariant of a JSON value, as the engine takes a function's arguments: objects are
// a{sv}, lists of texts as, other lists av, texts s, numbers d, Booleans b; null is an empty
// "maybe".
GVariant* variantFromJson(const Json& value);

// The member `name` of a script object as UTF-8 bytes (transfer full); null when the member is
// missing or not a string.
GBytes* jscStringMember(JSCValue* object, const char* name);

}  // namespace vx
