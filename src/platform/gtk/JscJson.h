#pragma once

#include <jsc/jsc.h>

#include <optional>

#include "core/Json.h"

namespace vx {

// A script value as JSON; nothing for undefined or a value JSON cannot express.
std::optional<Json> jsonFromJsc(JSCValue* value);

// A new script value in `context` (transfer full): the JSON value, or undefined for nothing.
JSCValue* jscFromJson(JSCContext* context, const std::optional<Json>& value);

}  // namespace vx
