/*
 * Hands a page numbered steps through a loopback server and collects its numbered reports. The
 * constructor makes stepFor answer every page request with the stored step text, or "wait" when no
 * step has that number. handOut stores steps under the mutex, and reportFor scans each reported
 * body line by line for an object whose "n" matches.
 */
#include "PageSteps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "ProgramSandbox.h"

namespace vx::e2e {

PageSteps::PageSteps(LoopbackReports& reports) : reports_(reports) {
    reports_.servePages([this](const std::string& path) { return stepFor(path); });
}

int PageSteps::handOut(const Json& what) {
    std::lock_guard lock(mutex_);
    steps_[++handedOut_] = what.dump();
    return handedOut_;
}

int PageSteps::nextStep() const {
    std::lock_guard lock(mutex_);
    return handedOut_ + 1;
}

std::optional<Json> PageSteps::reportFor(int n) const {
    for (const auto& body : reports_.bodies()) {
        std::istringstream lines(body);
        for (std::string text; std::getline(lines, text);) {
            auto line = parseJson(text);
            if (line && line->is_object() && line->value("n", 0) == n) return line;
        }
    }
    return std::nullopt;
}

Json PageSteps::step(const Json& what, double seconds) {
    const int n = handOut(what);
    std::optional<Json> line;
    EXPECT_TRUE(waitUntil([&] { return (line = reportFor(n)).has_value(); }, seconds))
        << "step " << n << " was never reported: " << what.dump().substr(0, 200);
    return line.value_or(Json::object());
}

std::string PageSteps::stepFor(const std::string& path) const {
    const auto at = path.find("n=");
    // atoi reads up to the first non-digit, so "/step?n=3" gives 3; without "n=" the number is 0,
    // which handOut never assigns because numbering starts at 1.
    const int n = at == std::string::npos ? 0 : std::atoi(path.c_str() + at + 2);
    std::lock_guard lock(mutex_);
    const auto found = steps_.find(n);
    return found == steps_.end() ? "wait" : found->second;
}

}  // namespace vx::e2e
