#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/AppLauncher.h"
#include "platform/WebsiteData.h"

namespace vx::test {

// Site records by name; fetches and removals wait until the test finishes them.
class FakeWebsiteData final : public WebsiteData {
public:
    void fetchNames(std::function<void(std::vector<std::string>)> done) override {
        fetches.push_back(std::move(done));
    }
    void remove(const std::vector<std::string>& names, std::function<void()> done) override {
        removed.push_back(names);
        removals.push_back(std::move(done));
    }
    // Answers the oldest fetch with `records`, then the removal it asks for.
    void finishFetch() {
        auto done = std::move(fetches.front());
        fetches.erase(fetches.begin());
        done(records);
    }
    void finishRemoval() {
        auto done = std::move(removals.front());
        removals.erase(removals.begin());
        done();
    }

    std::vector<std::string> records;
    std::vector<std::function<void(std::vector<std::string>)>> fetches;
    std::vector<std::vector<std::string>> removed;
    std::vector<std::function<void()>> removals;
};

// Records each address; the test says whether the desktop started an application for it.
class FakeAppLauncher final : public AppLauncher {
public:
    void launch(const std::string& uri, std::function<void(bool)> done) override {
        launched.push_back(uri);
        pending.push_back(std::move(done));
    }
    void finish(bool started) {
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done(started);
    }

    std::vector<std::string> launched;
    std::vector<std::function<void(bool)>> pending;
};

}  // namespace vx::test
