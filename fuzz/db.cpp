// The "db" acts over a temporary folder: any sequence of puts, deletes and source blob sequences
// with any app, store, key and text. A put answered "ok" reads back as written, "all" is always
// a JSON array, a finished blob is a whole JSON object, and nothing is written outside the store.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "content/RecordActs.h"
#include "content/SourceBlobActs.h"
#include "content/StoreLayout.h"
#include "core/Files.h"
#include "core/Json.h"
#include "core/Utf8.h"

namespace vx::fuzz {
namespace {

struct Store {
    // Each input starts from an empty store, so that a finding replays from its input alone.
    void empty() {
        std::error_code ignored;
        std::filesystem::remove_all(layout.root(), ignored);
        layout.createFolders();
    }

    RunFolder folder{"vx-fuzz-db-"};
    StoreLayout layout{folder.path() / "VXOffice"};
    RecordActs records{layout};
    SourceBlobActs sources{layout};
};

std::optional<OfficeApp> pickApp(FuzzedDataProvider& input) {
    const auto index = input.ConsumeIntegralInRange<std::size_t>(0, kAllOfficeApps.size());
    if (index == kAllOfficeApps.size()) return std::nullopt;
    return kAllOfficeApps[index];
}

}  // namespace
}  // namespace vx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx;
    static fuzz::Store db;
    db.empty();
    FuzzedDataProvider input(data, size);
    while (input.remaining_bytes() > 0) {
        const auto act = input.ConsumeIntegralInRange<int>(0, 6);
        const std::optional<OfficeApp> app = fuzz::pickApp(input);
        const std::string store =
            fuzz::pickText(input, {"kv", "src", "books", "docs", "decks", "../kv", ""}, 12);
        const std::string key = fuzz::pickText(input, {"a", "b", "..", ".", "a/b", "%2e%2e"}, 40);
        switch (act) {
            case 0: {
                const std::string json = input.ConsumeRandomLengthString(200);
                const auto answer = db.records.put(app, store, key, json);
                if (answer.ok()) {
                    VX_FUZZ_CHECK(answer.value() == "ok");
                    VX_FUZZ_CHECK(db.records.get(app, store, key) == repairedUtf8(json));
                }
                break;
            }
            case 1: {
                const auto answer = db.records.del(app, store, key);
                if (answer.ok()) VX_FUZZ_CHECK(db.records.get(app, store, key).empty());
                break;
            }
            case 2: {
                const auto answer = db.records.all(app, store);
                if (answer.ok()) {
                    const auto list = parseJson(answer.value());
                    VX_FUZZ_CHECK(list && list->is_array());
                }
                break;
            }
            case 3:
                db.sources.begin(app, key);
                break;
            case 4: {
                // Chunks are stored as sent; pages send base64 text.
                std::string chunk = input.ConsumeRandomLengthString(80);
                constexpr std::string_view kAlphabet =
                    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
                for (char& c : chunk) c = kAlphabet[static_cast<unsigned char>(c) % 64];
                db.sources.append(app, key, chunk);
                break;
            }
            case 5: {
                const auto answer = db.sources.end(app, key);
                if (answer.ok()) {
                    const auto file = db.sources.blobFile(app, key);
                    VX_FUZZ_CHECK(file);
                    const auto text = readWholeFile(*file);
                    VX_FUZZ_CHECK(text);
                    const auto blob = parseJson(*text);
                    VX_FUZZ_CHECK(blob && blob->is_object());
                    VX_FUZZ_CHECK(stringMember(*blob, "k") == key);
                }
                break;
            }
            default:
                db.records.get(app, store, key);
                break;
        }
    }
    // The store's root is the only thing in the run's folder.
    VX_FUZZ_CHECK(fuzz::entryCount(db.folder.path()) == 1);
    return 0;
}
