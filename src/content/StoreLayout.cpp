/*
 * Maps an app, store and key to paths under one root. Stores are checked against a fixed table of
 * which app may use which store, and "kv" is open to all. recordFile builds on folder and
 * RecordKey, so a path exists only when both the store and the key pass. createFolders walks the
 * same table, so path checks and folder creation share one list.
 */
#include "content/StoreLayout.h"

#include <algorithm>

#include "content/RecordKey.h"
#include "core/Files.h"
#include "core/PrivateFolders.h"

namespace vx {

StoreLayout::StoreLayout(std::filesystem::path root) : root_(std::move(root)) {}

const std::map<OfficeApp, std::vector<std::string>>& StoreLayout::allowedStores() {
    // Never destroyed: a store's thread may still walk it while the program exits.
    static const auto* const table = new std::map<OfficeApp, std::vector<std::string>>{
        {OfficeApp::doc, {"docs"}},
        {OfficeApp::sheets, {"docs", "books", "src"}},
        {OfficeApp::slides, {"docs", "decks", "src"}},
        {OfficeApp::pdf, {"docs", "edits", "src"}},
        {OfficeApp::lumra, {"docs", "assets"}},
        {OfficeApp::orb, {"items", "topics"}},
        {OfficeApp::video, {"docs"}},
        {OfficeApp::files, {"docs", "src", "folders", "links"}},
    };
    return *table;
}

void StoreLayout::createFolders() const {
    // The root is made first so that the nested folders below have a parent.
    makePrivateFolder(root_);
    makePrivateFolder(root_ / kSharedStore);
    for (const auto& [app, stores] : allowedStores()) {
        makePrivateFolder(root_ / rawValue(app));
        for (const auto& store : stores) makePrivateFolder(root_ / rawValue(app) / store);
    }
}

void StoreLayout::removeLeftovers(std::chrono::seconds age) const {
    removeLeftoverTemporaryFiles(root_, age);
}

std::optional<std::filesystem::path> StoreLayout::folder(std::optional<OfficeApp> app,
                                                         std::string_view store) const {
    // "kv" is matched before the app is looked at, so it works with no app at all.
    if (store == kSharedStore) return root_ / kSharedStore;
    if (!app) return std::nullopt;
    // at() throws std::out_of_range for an app with no row in the table.
    const auto& stores = allowedStores().at(*app);
    // Example: sheets with "books" gives root / rawValue(sheets) / "books", while doc with "src"
    // gives nothing.
    if (std::find(stores.begin(), stores.end(), store) == stores.end()) return std::nullopt;
    return root_ / rawValue(*app) / store;
}

std::optional<std::filesystem::path> StoreLayout::recordFile(std::optional<OfficeApp> app,
                                                             std::string_view store,
                                                             std::string_view key) const {
    auto storeFolder = folder(app, store);
    if (!storeFolder) return std::nullopt;
    auto recordKey = RecordKey::make(key);
    // The key rule is applied only after the store is known to be allowed.
    if (!recordKey) return std::nullopt;
    return *storeFolder / recordKey->fileName();
}

}  // namespace vx
