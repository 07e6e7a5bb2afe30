#pragma once

#include <optional>
#include <vector>

#include "content/OfficeApp.h"
#include "core/Json.h"

namespace vx {

// Whether an incoming-file record belongs to `app`: the extension of its "name" (the empty text
// when missing or not text) is one that app opens. A record of no app's extension belongs to none.
bool pendingItem(const Json& record, OfficeApp app);

// The records of `pending` that belong to `app`, in list order; none when there is no app.
std::vector<Json> pendingFiles(const std::vector<Json>& pending, std::optional<OfficeApp> app);

// Removes from `pending` every record that belongs to `app`, keeping the order of the rest.
void removePending(std::vector<Json>& pending, OfficeApp app);

// The app that opens the record's file, from the extension of its "name".
std::optional<OfficeApp> appOfPendingItem(const Json& record);

}  // namespace vx
