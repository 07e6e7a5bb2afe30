/*
 * Serves the page's record acts straight from the store's folders, with no cache between calls.
 * StoreLayout turns an app, store and key into a path, and each act reads, lists, writes or
 * removes that file. Text read back has its UTF-8 repaired, and writes replace the file atomically
 * with private permissions. Unknown stores and refused keys end as "" for get, as an error for all
 * and put, and as a silent "ok" for del.
 */
#include "content/RecordActs.h"

#include <system_error>

#include "core/Files.h"
#include "core/Json.h"
#include "core/PrivateFolders.h"
#include "core/Utf8.h"

namespace vx {

namespace {

constexpr std::string_view kRecordExtension = ".json";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

RecordActs::RecordActs(const StoreLayout& layout) : layout_(layout) {}

std::string RecordActs::get(std::optional<OfficeApp> app, std::string_view store,
                            std::string_view key) const {
    auto file = layout_.recordFile(app, store, key);
    if (!file) return "";
    auto bytes = readWholeFile(*file);
    // A file that cannot be read counts as missing and gives "", like an unknown key.
    return bytes ? repairedUtf8(*bytes) : "";
}

Result<std::string> RecordActs::all(std::optional<OfficeApp> app, std::string_view store) const {
    auto folder = layout_.folder(app, store);
    if (!folder) return Result<std::string>::failure("Unknown store");
    std::string list = "[";
    bool first = true;
    // The iterator reports through `error` instead of throwing. A folder that cannot be opened
    // gives "[]", and an error partway through ends the list with the records gathered so far.
    std::error_code error;
    for (std::filesystem::directory_iterator it(*folder, error), end; !error && it != end;
         it.increment(error)) {
        const auto& path = it->path();
        // Only ".json" files count, so the ".part" files of source blobs are never listed.
        if (path.extension() != kRecordExtension) continue;
        auto bytes = readWholeFile(path);
        if (!bytes) continue;
        std::string text = repairedUtf8(*bytes);
        // A byte order mark is not JSON to a page, and inside the list it breaks the whole text.
        if (text.empty() || text.starts_with(kByteOrderMark) || !isJsonText(text)) continue;
        // Commas go only between kept records. For files a, b (not JSON) and c, the text is
        // "[a,c]".
        if (!first) list += ',';
        list += text;
        first = false;
    }
    list += ']';
    return Result<std::string>::success(std::move(list));
}

Result<std::string> RecordActs::put(std::optional<OfficeApp> app, std::string_view store,
                                    std::string_view key,
                                    const std::optional<std::string>& json) const {
    auto file = layout_.recordFile(app, store, key);
    // A missing body is refused like a bad key, before anything touches the disk.
    if (!file || !json) return Result<std::string>::failure("Bad record");
    const Result<void> written = writeFileAtomically(*file, *json, kPrivateFileMode);
    if (!written.ok()) return Result<std::string>::failure("Could not save: " + written.error());
    return Result<std::string>::success("ok");
}

Result<std::string> RecordActs::del(std::optional<OfficeApp> app, std::string_view store,
                                    std::string_view key) const {
    if (auto file = layout_.recordFile(app, store, key)) {
        std::error_code ignored;
        // A missing file and a failed removal are both ignored, so deleting twice answers "ok"
        // both times.
        std::filesystem::remove(*file, ignored);
    }
    return Result<std::string>::success("ok");
}

}  // namespace vx
