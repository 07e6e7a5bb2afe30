#pragma once

#include <glib.h>

#include <exception>
#include <string_view>
#include <utility>

namespace vx {

// Runs the body of a GLib callback (a signal, a source, an async completion) so that no
// exception ever unwinds into GLib or the engine: one that is thrown is logged, naming `what`
// failed and the exception's text, and the callback answers `safeAnswer` instead.
template <typename Answer, typename Body>
Answer guardGlibCallback(std::string_view what, Answer safeAnswer, Body&& body) noexcept {
    const auto logFailure = [what](const char* error) {
        g_warning("%.*s failed: %s", static_cast<int>(what.size()), what.data(), error);
    };
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& error) {
        logFailure(error.what());
    } catch (...) {
        logFailure("an exception of unknown type");
    }
    return safeAnswer;
}

// The same for a callback that answers nothing.
template <typename Body>
void guardGlibCallback(std::string_view what, Body&& body) noexcept {
    guardGlibCallback(what, true, [&body] {
        std::forward<Body>(body)();
        return true;
    });
}

}  // namespace vx
