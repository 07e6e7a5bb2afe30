/*
 * Converts values between the script engine, JSON and GVariant. Script values go out as the
 * engine's JSON text and are read by the project's parser. JSON text and raw strings come in as
 * new engine values, and JSON trees become the GVariant shapes the engine takes as function
 * arguments. The functions share no state, and each new value is returned as a full reference.
 */
#include "platform/gtk/JscJson.h"

#include <glib.h>

#include <algorithm>

namespace vx {

std::optional<Json> jsonFromJsc(JSCValue* value) {
    if (!value || jsc_value_is_undefined(value)) return std::nullopt;
    g_autofree char* text = jsc_value_to_json(value, 0);
    // No text means the engine could not write the value as JSON, and that gives nothing as well.
    if (!text) return std::nullopt;
    return parseJson(text);
}

JSCValue* jscFromText(JSCContext* context, std::string_view text) {
    // The bytes only point at `text` without copying it, so the engine's string is the one copy;
    // the wrapper is released on return.
    g_autoptr(GBytes) bytes = g_bytes_new_static(text.data(), text.size());
    return jsc_value_new_string_from_bytes(context, bytes);
}

JSCValue* jscFromJsonText(JSCContext* context, const std::string& text) {
    JSCValue* parsed = jsc_value_new_from_json(context, text.c_str());
    // Text that fails to parse gives the script null instead of a null pointer, so the caller
    // still has a value to pass on.
    return parsed ? parsed : jsc_value_new_null(context);
}

JSCValue* jscObject(JSCContext* context,
                    std::initializer_list<std::pair<const char*, JSCValue*>> members) {
    JSCValue* object = jsc_value_new_object(context, nullptr, nullptr);
    for (const auto& [name, value] : members) {
        jsc_value_object_set_property(object, name, value);
        // The object keeps its own reference to each value, so the caller's reference is used up
        // here. Example: {{"a", v}} leaves v held by the object alone unless the caller took
        // another reference.
        g_object_unref(value);
    }
    return object;
}

GBytes* jscStringMember(JSCValue* object, const char* name) {
    g_autoptr(JSCValue) member = jsc_value_object_get_property(object, name);
    if (!member || !jsc_value_is_string(member)) return nullptr;
    // The member's wrapper is released on return by g_autoptr; only the UTF-8 bytes go to the
    // caller.
    return jsc_value_to_string_as_bytes(member);
}

GVariant* variantFromJson(const Json& value) {
    if (value.is_object()) {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
        // Each member is converted recursively and boxed as a variant, so nested objects become
        // nested a{sv}; an empty object gives an empty a{sv}.
        for (const auto& [key, member] : value.items()) {
            g_variant_builder_add(&builder, "{sv}", key.c_str(), variantFromJson(member));
        }
        return g_variant_builder_end(&builder);
    }
    // The engine takes lists of texts as "as" only; it refuses "av".
    if (value.is_array() && !value.empty() &&
        std::all_of(value.begin(), value.end(),
                    [](const Json& item) { return item.is_string(); })) {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE_STRING_ARRAY);
        for (const auto& item : value) {
            g_variant_builder_add(&builder, "s", item.get_ref<const std::string&>().c_str());
        }
        return g_variant_builder_end(&builder);
    }
    // An empty list fails the non-empty test above and becomes an empty av, as does a list mixing
    // texts with other values.
    if (value.is_array()) {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("av"));
        for (const auto& item : value) {
            g_variant_builder_add(&builder, "v", variantFromJson(item));
        }
        return g_variant_builder_end(&builder);
    }
    if (value.is_string()) return g_variant_new_string(value.get_ref<const std::string&>().c_str());
    if (value.is_boolean()) return g_variant_new_boolean(value.get<bool>());
    // Integers become doubles too: 3 is sent as 3.0.
    if (value.is_number()) return g_variant_new_double(value.get<double>());
    // JSON null, the only kind left here, is sent as a string "maybe" that holds nothing.
    return g_variant_new_maybe(G_VARIANT_TYPE_STRING, nullptr);
}

}  // namespace vx
