#pragma once

#include <optional>
#include <string>

namespace vx {

// What one act of the documents store gives the page: a text value or an error text.
struct StoreAnswer {
    std::optional<std::string> value;
    std::optional<std::string> error;

    static StoreAnswer ok(std::string text = "ok") { return {std::move(text), std::nullopt}; }
    static StoreAnswer failure(std::string text) { return {std::nullopt, std::move(text)}; }
};

}  // namespace vx
