#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/Json.h"

namespace vx::e2e {

// The shared "kv" store of a program under test, read and seeded from outside the process: how a
// page of the real program tells the test what it saw. Keys are plain ASCII letters and digits,
// so a record's file is the key followed by ".json".
class KvRecords {
public:
    // `storeRoot` is the documents store ($XDG_DATA_HOME/VXOffice).
    explicit KvRecords(std::filesystem::path storeRoot);

    std::optional<Json> get(const std::string& key) const;
    // Writes a record as a page's put would, before the program starts.
    bool put(const std::string& key, const Json& value) const;
    // Polls until the record exists and `accept` takes it; none when `seconds` pass first.
    std::optional<Json> waitFor(
        const std::string& key, double seconds,
        const std::function<bool(const Json&)>& accept = [](const Json&) { return true; }) const;

private:
    std::filesystem::path file(const std::string& key) const;

    std::filesystem::path folder_;
};

// Gives the page desktop/panels-driver.html its order number `order`: to hand `act` to the Orb's
// "panel" act. True once the page says it is done, false when `seconds` pass first.
bool orderPanelAct(const KvRecords& records, int order, const Json& act, double seconds);

}  // namespace vx::e2e
