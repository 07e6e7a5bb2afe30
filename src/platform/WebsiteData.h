#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vx {

// The stored data (cookies, caches, local storage, ...) of the sites shown in the default
// session's web views, one record per site. Completions run on the main thread.
class WebsiteData {
public:
    virtual ~WebsiteData() = default;
    // The display names of all records, all data types; empty on failure.
    virtual void fetchNames(std::function<void(std::vector<std::string> names)> done) = 0;
    // Removes every data type of the records named; `done` runs also when nothing matched or the
    // removal failed.
    virtual void remove(const std::vector<std::string>& names, std::function<void()> done) = 0;
};

}  // namespace vx
