/*
 * Sorts incoming-file records by app, using the lower-cased extension of their "name", and filters
 * or erases them in place by that app.
 */
#include "webhost/PendingIncoming.h"

#include <algorithm>
#include <filesystem>

#include "core/Files.h"

namespace vx {

std::optional<OfficeApp> appOfPendingItem(const Json& record) {
    // A record that is not an object, or has no text "name", belongs to no app.
    const auto name = record.is_object() ? stringMember(record, "name") : std::nullopt;
    if (!name) return std::nullopt;
    return officeAppFromExtension(lowerExtension(std::filesystem::path(*name)));
}

bool pendingItem(const Json& record, OfficeApp app) {
    return appOfPendingItem(record) == app;
}

std::vector<Json> pendingFiles(const std::vector<Json>& pending, std::optional<OfficeApp> app) {
    std::vector<Json> belonging;
    // With no app the result is empty, even when records exist.
    if (!app) return belonging;
    std::copy_if(pending.begin(), pending.end(), std::back_inserter(belonging),
                 [&](const Json& record) { return pendingItem(record, *app); });
    return belonging;
}

void removePending(std::vector<Json>& pending, OfficeApp app) {
    std::erase_if(pending, [&](const Json& record) { return pendingItem(record, app); });
}

}  // namespace vx
