#include "content/DocStore.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "core/Files.h"
#include "core/PrivateFolders.h"
#include "core/ThreadCheck.h"

namespace vx {

namespace {

std::string textMember(const Json& body, std::string_view key) {
    return stringMember(body, key).value_or("");
}

// The acts a closed store still makes: the page asked for these changes before its window went.
bool changesTheDisk(std::string_view act) {
    return act == "put" || act == "del" || act == "srcBegin" || act == "srcAppend" ||
           act == "srcEnd";
}

// The member as text, moved out of the body: a record or a blob's part may be large, and the
// main thread only hands it on.
std::optional<std::string> takeString(Json& body, std::string_view key) {
    auto member = body.find(key);
    if (member == body.end() || !member->is_string()) return std::nullopt;
    return std::move(member->get_ref<std::string&>());
}

}  // namespace

struct DocStore::Acts {
    Acts(const StoreLayout& storeLayout, MainQueue& mainQueue)
        : layout(storeLayout), records(layout), sources(layout), main_(&mainQueue) {}

    // A copy of its own, so that no act reaches back into the store.
    const StoreLayout layout;
    const RecordActs records;
    SourceBlobActs sources;  // touched only on the store's thread

    Result<std::string> perform(const Request& request);

    // Posts `work` to the main queue while the store is open; once closed, nothing is posted.
    void post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        if (main_) main_->post(std::move(work));
    }
    bool closed() const {
        std::lock_guard lock(mutex_);
        return main_ == nullptr;
    }
    // `hold` goes with the last act: when the store's thread is done with this store.
    void close(OutstandingWork::Hold hold) {
        std::lock_guard lock(mutex_);
        main_ = nullptr;
        hold_ = std::move(hold);
    }

private:
    mutable std::mutex mutex_;
    MainQueue* main_;
    OutstandingWork::Hold hold_;
};

struct DocStore::Waiting {
    std::uint64_t next = 0;
    std::unordered_map<std::uint64_t, Reply> replies;
};

DocStore::DocStore(MainQueue& main, Settings& settings, std::filesystem::path root,
                   std::filesystem::path www, const Clock& clock, OutstandingWork outstanding)
    : main_(main),
      settings_(settings),
      www_(std::move(www)),
      clock_(clock),
      outstanding_(std::move(outstanding)),
      layout_(std::move(root)),
      seeder_(layout_),
      acts_(std::make_shared<Acts>(layout_, main)),
      waiting_(std::make_shared<Waiting>()),
      queue_("vxoffice.store") {
    layout_.createFolders();
    // On the store's queue, ahead of every act: a window opens without waiting on the listing.
    queue_.async([layout = layout_] { layout.removeLeftovers(kLeftoverAge); });
}

DocStore::~DocStore() {
    // No waiting for the store's thread here: the acts queued on it see the store closed, and
    // the thread ends by itself once they are done.
    acts_->close(outstanding_.hold());
    queue_.letGo();
}

const std::map<OfficeApp, std::vector<std::string>>& DocStore::allowedStores() {
    return StoreLayout::allowedStores();
}

std::optional<std::filesystem::path> DocStore::folder(std::optional<OfficeApp> app,
                                                      std::string_view store) const {
    return layout_.folder(app, store);
}

void DocStore::handle(Json body, std::optional<OfficeApp> app, Reply reply) {
    VX_MAIN_THREAD_ONLY(main_);
    Request request;
    if (body.is_object()) {
        request.act = textMember(body, "act");
        request.store = textMember(body, "store");
        request.key = textMember(body, "key");
        request.json = takeString(body, "json");
        request.b64 = takeString(body, "b64");
        if (auto named = stringMember(body, "app")) {
            if (auto namedApp = officeAppFromRawValue(*named)) app = namedApp;
        }
    }
    request.app = app;
    // The reply stays here, on the main thread; the act only names it.
    const std::uint64_t id = waiting_->next++;
    waiting_->replies.emplace(id, std::move(reply));
    queue_.async([acts = acts_, waiting = std::weak_ptr<Waiting>(waiting_), id,
                  request = std::move(request)] {
        if (acts->closed() && !changesTheDisk(request.act)) return;
        Result<std::string> answer = acts->perform(request);
        acts->post([answer = std::move(answer), waiting, id]() mutable {
            auto open = waiting.lock();
            if (!open) return;
            auto found = open->replies.find(id);
            if (found == open->replies.end()) return;
            Reply pending = std::move(found->second);
            open->replies.erase(found);
            if (answer.ok()) {
                pending.value(Json(std::move(answer).value()));
            } else {
                pending.error(answer.error());
            }
        });
    });
}

Result<std::string> DocStore::Acts::perform(const Request& request) {
    const std::string& act = request.act;
    if (act == "get")
        return Result<std::string>::success(records.get(request.app, request.store, request.key));
    if (act == "all") return records.all(request.app, request.store);
    if (act == "srcBegin") return sources.begin(request.app, request.key);
    if (act == "srcAppend") return sources.append(request.app, request.key, request.b64);
    if (act == "srcEnd") return sources.end(request.app, request.key);
    if (act == "put") return records.put(request.app, request.store, request.key, request.json);
    if (act == "del") return records.del(request.app, request.store, request.key);
    return Result<std::string>::failure("Unknown action");
}

Result<void> DocStore::put(std::optional<OfficeApp> app, std::string_view store,
                           const Json& record) {
    if (!record.is_object()) return Result<void>::failure("The record is no object");
    // A present "id" is the key even when it is not text; "k" is only for records without one.
    auto key = record.contains("id") ? stringMember(record, "id") : stringMember(record, "k");
    if (!key) return Result<void>::failure("The record has no key");
    auto file = layout_.recordFile(app, store, *key);
    if (!file) return Result<void>::failure("Not allowed");
    std::string text = compactJson(record);
    Result<void> written = Result<void>::failure("The store is closed");
    queue_.sync([&] { written = writeFileAtomically(*file, text, kPrivateFileMode); });
    return written;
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
    return acts_->sources.blobFile(app, key);
}

void DocStore::seedSamplesIfNeeded() {
    VX_MAIN_THREAD_ONLY(main_);
    if (settings_.getBool(kSamplesSettingKey)) {
        // Stores seeded before the store kept its own copy of the mark get one.
        queue_.async([layout = layout_] { SampleSeeder(layout).keepSeededMark(); });
        return;
    }
    bool seeded = false;
    queue_.sync([&] { seeded = seeder_.seededMarkIsKept(); });
    if (!seeded) {
        auto text = readWholeFile(www_ / "samples" / "seed.json");
        if (!text) return;
        auto parsed = parseJson(*text);
        if (!parsed || !parsed->is_object()) return;
        std::int64_t now = clock_.nowMs();
        queue_.sync([&] {
            seed(*parsed, now);
            seeder_.keepSeededMark();
        });
    }
    settings_.set(kSamplesSettingKey, true);
}

void DocStore::seed(const Json& seed, std::int64_t nowMs) {
    seeder_.seed(seed, nowMs);
}

}  // namespace vx
