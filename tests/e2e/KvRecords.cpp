/*
 * Keeps JSON records as one file per key, named key + ".json", in the kv folder under the store
 * root. put creates the folder and writes the compact JSON atomically, and get reads and parses
 * it. waitFor polls get every 50 ms until accept takes a record or the deadline passes.
 * orderPanelAct joins a put of panelOrder to a wait for a matching panelDone.
 */
#include "KvRecords.h"

#include <chrono>
#include <thread>
#include <utility>

#include "core/Files.h"

namespace vx::e2e {

KvRecords::KvRecords(std::filesystem::path storeRoot) : folder_(std::move(storeRoot) / "kv") {}

std::filesystem::path KvRecords::file(const std::string& key) const {
    return folder_ / (key + ".json");
}

std::optional<Json> KvRecords::get(const std::string& key) const {
    auto text = readWholeFile(file(key));
    return text ? parseJson(*text) : std::nullopt;
}

bool KvRecords::put(const std::string& key, const Json& value) const {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    return writeFileAtomically(file(key), compactJson(value)).ok();
}

std::optional<Json> KvRecords::waitFor(const std::string& key, double seconds,
                                       const std::function<bool(const Json&)>& accept) const {
    // The seconds are cut down to whole milliseconds: 0.0405 gives 40 ms.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    std::optional<Json> record;
    while (true) {
        record = get(key);
        if (record && accept(*record)) return record;
        // Checked after the read, so even with 0 seconds one read is made.
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// True only when the write worked and a panelDone carrying the same id turns up in time.
bool orderPanelAct(const KvRecords& records, int order, const Json& act, double seconds) {
    return records.put("panelOrder", {{"id", order}, {"act", act}}) &&
           records.waitFor("panelDone", seconds,
                           [order](const Json& done) { return done.value("id", 0) == order; });
}

}  // namespace vx::e2e
