#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/WebsiteData.h"

namespace vx {

class GlibMainQueue;

// The default network session's website data manager. A removal names records of the latest
// fetch. Main thread only.
class GtkWebsiteData final : public WebsiteData {
public:
    explicit GtkWebsiteData(GlibMainQueue& queue);
    ~GtkWebsiteData() override;
    GtkWebsiteData(const GtkWebsiteData&) = delete;
    GtkWebsiteData& operator=(const GtkWebsiteData&) = delete;

    void fetchNames(std::function<void(std::vector<std::string> names)> done) override;
    void remove(const std::vector<std::string>& names, std::function<void()> done) override;

    struct Records;

private:
    GlibMainQueue& queue_;
    // The latest fetch's records by name, shared with fetches still running.
    std::shared_ptr<Records> records_;
};

}  // namespace vx
