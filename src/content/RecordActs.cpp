#include "content/RecordActs.h"

#include <system_error>

#include "content/Utf8Repair.h"
#include "core/Files.h"
#include "core/Json.h"
#include "core/PrivateFolders.h"

namespace vx {

namespace {

constexpr std::string_view kRecordExtension = ".json";

}  // namespace

RecordActs::RecordActs(const StoreLayout& layout) : layout_(layout) {}

std::string RecordActs::get(std::optional<OfficeApp> app, std::string_view store,
                            std::string_view key) const {
    auto file = layout_.recordFile(app, store, key);
    if (!file) return "";
    auto bytes = readWholeFile(*file);
    return bytes ? repairedUtf8(*bytes) : "";
}

StoreAnswer RecordActs::all(std::optional<OfficeApp> app, std::string_view store) const {
    auto folder = layout_.folder(app, store);
    if (!folder) return StoreAnswer::failure("Unknown store");
    std::string list = "[";
    bool first = true;
    std::error_code error;
    for (std::filesystem::directory_iterator it(*folder, error), end; !error && it != end;
         it.increment(error)) {
        const auto& path = it->path();
        if (path.extension() != kRecordExtension) continue;
        auto bytes = readWholeFile(path);
        if (!bytes) continue;
        std::string text = repairedUtf8(*bytes);
        if (text.empty() || !Json::accept(text)) continue;
        if (!first) list += ',';
        list += text;
        first = false;
    }
    list += ']';
    return StoreAnswer::ok(std::move(list));
}

StoreAnswer RecordActs::put(std::optional<OfficeApp> app, std::string_view store,
                            std::string_view key, const std::optional<std::string>& json) const {
    auto file = layout_.recordFile(app, store, key);
    if (!file || !json) return StoreAnswer::failure("Bad record");
    IoResult written = writeFileAtomically(*file, *json, kPrivateFileMode);
    if (!written.ok()) return StoreAnswer::failure("Could not save: " + written.error);
    return StoreAnswer::ok();
}

StoreAnswer RecordActs::del(std::optional<OfficeApp> app, std::string_view store,
                            std::string_view key) const {
    if (auto file = layout_.recordFile(app, store, key)) {
        std::error_code ignored;
        std::filesystem::remove(*file, ignored);
    }
    return StoreAnswer::ok();
}

}  // namespace vx
