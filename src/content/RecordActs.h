#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "content/OfficeApp.h"
#include "content/StoreLayout.h"
#include "core/Result.h"

namespace vx {

// The page's record acts "get", "all", "put" and "del": every call goes to the disk.
class RecordActs {
public:
    explicit RecordActs(const StoreLayout& layout);

    // The record's text; "" for anything missing, refused or unreadable. Never an error.
    std::string get(std::optional<OfficeApp> app, std::string_view store,
                    std::string_view key) const;
    // "[" + the store's records joined with "," + "]", in listing order. Empty records and
    // records that are not JSON are left out, so one damaged file cannot break the list.
    Result<std::string> all(std::optional<OfficeApp> app, std::string_view store) const;
    // Writes the text unchanged, atomically and durably.
    Result<std::string> put(std::optional<OfficeApp> app, std::string_view store,
                            std::string_view key, const std::optional<std::string>& json) const;
    // Removes the record if it is there; always "ok".
    Result<std::string> del(std::optional<OfficeApp> app, std::string_view store,
                            std::string_view key) const;

private:
    const StoreLayout& layout_;
};

}  // namespace vx
