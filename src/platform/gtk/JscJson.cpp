#include "platform/gtk/JscJson.h"

#include <glib.h>

namespace vx {

std::optional<Json> jsonFromJsc(JSCValue* value) {
    if (!value || jsc_value_is_undefined(value)) return std::nullopt;
    g_autofree char* text = jsc_value_to_json(value, 0);
    if (!text) return std::nullopt;
    return parseJson(text);
}

JSCValue* jscFromJson(JSCContext* context, const std::optional<Json>& value) {
    if (!value) return jsc_value_new_undefined(context);
    JSCValue* converted = jsc_value_new_from_json(context, compactJson(*value).c_str());
    return converted ? converted : jsc_value_new_null(context);
}

}  // namespace vx
