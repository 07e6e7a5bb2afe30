/*
 * Walks a seed document of apps, stores and record arrays, and writes each record that has a
 * usable key and nothing yet at its path. Unknown apps, stores that are not objects, record lists
 * that are not arrays and records that are not objects are skipped without error. A separate
 * marker file in the store root notes that seeding happened. The marker methods only test and
 * write that file and never call seed themselves.
 */
#include "content/SampleSeeder.h"

#include <system_error>

#include "core/Files.h"
#include "core/PrivateFolders.h"

namespace vx {

namespace {

// In the store's root, where no listing looks.
constexpr const char* kSeededMarkFile = ".samples-seeded";

// Anything at the path counts, also a broken link or an entry that cannot be inspected.
bool somethingIsAt(const std::filesystem::path& path) {
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts. When the status cannot be
    // read the type is none rather than not_found, so the path also counts as taken.
    return std::filesystem::symlink_status(path, error).type() !=
           std::filesystem::file_type::not_found;
}

}  // namespace

SampleSeeder::SampleSeeder(const StoreLayout& layout) : layout_(layout) {}

void SampleSeeder::seed(const Json& seed, std::int64_t nowMs) const {
    if (!seed.is_object()) return;
    for (const auto& [appName, stores] : seed.items()) {
        auto app = officeAppFromRawValue(appName);
        if (!app || !stores.is_object()) continue;
        for (const auto& [store, records] : stores.items()) {
            if (!records.is_array()) continue;
            for (const auto& record : records) {
                if (record.is_object()) seedRecord(*app, store, record, nowMs);
            }
        }
    }
}

bool SampleSeeder::seededMarkIsKept() const {
    return somethingIsAt(layout_.root() / kSeededMarkFile);
}

void SampleSeeder::keepSeededMark() const {
    if (seededMarkIsKept()) return;
    // Only the file's presence is checked, so it is written empty. The write's result is ignored:
    // if it fails, the mark is simply missing next time.
    writeFileAtomically(layout_.root() / kSeededMarkFile, "", kPrivateFileMode);
}

void SampleSeeder::seedRecord(OfficeApp app, const std::string& store, Json record,
                              std::int64_t nowMs) const {
    // When "id" is present, "k" is never consulted, even if "id" yields no key.
    auto key = record.contains("id") ? stringMember(record, "id") : stringMember(record, "k");
    if (!key) return;
    auto file = layout_.recordFile(app, store, *key);
    // Anything already at the record's path, including a user's edited copy, is left as it is.
    if (!file || somethingIsAt(*file)) return;
    if (store == "docs") {
        // `record` is a copy, so these stamps change only what is written, not the seed.
        record["created"] = nowMs;
        record["updated"] = nowMs;
    }
    writeFileAtomically(*file, compactJson(record), kPrivateFileMode);
}

}  // namespace vx
