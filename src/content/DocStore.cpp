#include "content/DocStore.h"

#include <memory>
#include <system_error>

#include "core/Files.h"
#include "core/PrivateFolders.h"
#include "core/ThreadCheck.h"

namespace vx {

namespace {

std::string textMember(const Json& body, std::string_view key) {
    return stringMember(body, key).value_or("");
}

}  // namespace

DocStore::DocStore(MainQueue& main, Settings& settings, std::filesystem::path root,
                   std::filesystem::path www, const Clock& clock)
    : main_(main),
      settings_(settings),
      www_(std::move(www)),
      clock_(clock),
      layout_(std::move(root)),
      records_(layout_),
      seeder_(layout_),
      sources_(layout_),
      queue_("vxoffice.store") {
    layout_.createFolders();
}

DocStore::~DocStore() = default;

const std::map<OfficeApp, std::vector<std::string>>& DocStore::allowedStores() {
    return StoreLayout::allowedStores();
}

std::optional<std::filesystem::path> DocStore::folder(std::optional<OfficeApp> app,
                                                      std::string_view store) const {
    return layout_.folder(app, store);
}

void DocStore::handle(Json body, std::optional<OfficeApp> app, Reply reply) {
    Request request;
    if (body.is_object()) {
        request.act = textMember(body, "act");
        request.store = textMember(body, "store");
        request.key = textMember(body, "key");
        request.json = stringMember(body, "json");
        request.b64 = stringMember(body, "b64");
        if (auto named = stringMember(body, "app")) {
            if (auto namedApp = officeAppFromRawValue(*named)) app = namedApp;
        }
    }
    request.app = app;
    // Work items must be copyable; the reply itself is answered once, on the main queue.
    auto pending = std::make_shared<Reply>(std::move(reply));
    queue_.async([this, request = std::move(request), pending] {
        Result<std::string> answer = perform(request);
        main_.post([answer = std::move(answer), pending] {
            if (answer.ok()) {
                pending->value(Json(answer.value()));
            } else {
                pending->error(answer.error());
            }
        });
    });
}

Result<std::string> DocStore::perform(const Request& request) {
    const std::string& act = request.act;
    if (act == "get")
        return Result<std::string>::success(records_.get(request.app, request.store, request.key));
    if (act == "all") return records_.all(request.app, request.store);
    if (act == "srcBegin") return sources_.begin(request.app, request.key);
    if (act == "srcAppend") return sources_.append(request.app, request.key, request.b64);
    if (act == "srcEnd") return sources_.end(request.app, request.key);
    if (act == "put") return records_.put(request.app, request.store, request.key, request.json);
    if (act == "del") return records_.del(request.app, request.store, request.key);
    return Result<std::string>::failure("Unknown action");
}

void DocStore::put(std::optional<OfficeApp> app, std::string_view store, const Json& record) {
    if (!record.is_object()) return;
    // A present "id" is the key even when it is not text; "k" is only for records without one.
    auto key = record.contains("id") ? stringMember(record, "id") : stringMember(record, "k");
    if (!key) return;
    auto file = layout_.recordFile(app, store, *key);
    if (!file) return;
    std::string text = compactJson(record);
    queue_.sync([&] { writeFileAtomically(*file, text, kPrivateFileMode); });
}

std::optional<Json> DocStore::get(std::optional<OfficeApp> app, std::string_view store,
                                  std::string_view key) {
    auto file = layout_.recordFile(app, store, key);
    if (!file) return std::nullopt;
    std::optional<std::string> text;
    queue_.sync([&] { text = readWholeFile(*file); });
    if (!text) return std::nullopt;
    auto parsed = parseJson(*text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

void DocStore::remove(std::optional<OfficeApp> app, std::string_view store, std::string_view key) {
    auto file = layout_.recordFile(app, store, key);
    if (!file) return;
    queue_.sync([&] {
        std::error_code ignored;
        std::filesystem::remove(*file, ignored);
    });
}

std::optional<std::filesystem::path> DocStore::sourceURL(std::optional<OfficeApp> app,
                                                         const std::string& key) const {
    return sources_.blobFile(app, key);
}

void DocStore::seedSamplesIfNeeded() {
    VX_MAIN_THREAD_ONLY(main_);
    if (settings_.getBool(kSamplesSettingKey)) return;
    auto text = readWholeFile(www_ / "samples" / "seed.json");
    if (!text) return;
    auto parsed = parseJson(*text);
    if (!parsed || !parsed->is_object()) return;
    std::int64_t now = clock_.nowMs();
    queue_.sync([&] { seed(*parsed, now); });
    settings_.set(kSamplesSettingKey, true);
}

void DocStore::seed(const Json& seed, std::int64_t nowMs) {
    seeder_.seed(seed, nowMs);
}

}  // namespace vx
