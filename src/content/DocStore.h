#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/ContentSources.h"
#include "content/OfficeApp.h"
#include "content/RecordActs.h"
#include "content/SampleSeeder.h"
#include "content/SourceBlobActs.h"
#include "content/StoreLayout.h"
#include "core/Clock.h"
#include "core/Json.h"
#include "core/MainQueue.h"
#include "core/OutstandingWork.h"
#include "core/Reply.h"
#include "core/Result.h"
#include "core/SerialQueue.h"
#include "core/Settings.h"

namespace vx {

// The documents store of one window: records of JSON text by app, store and key, one file each
// under `root`. Page calls ("db") run on the store's own serial queue and are answered on the main
// queue; the synchronous calls block their caller until the queue has run them, so they are
// ordered with the page's acts. Two windows have two stores over the same folders.
//
// A store that goes (its window closed) waits for nothing: acts not yet started that only read
// are dropped, acts that change the disk are still made on the store's thread, which ends on its
// own, and no reply is answered any more (the replies still waiting are let go on the main
// thread). What is left to do is held in `outstanding`, so that the program can let it end.
class DocStore final : public SourceLocator {
public:
    static constexpr const char* kSamplesSettingKey = "vx.samples.v1";
    // How old a hidden temporary file of an interrupted write or copy must be before a new store
    // removes it; a write still under way in a running instance changes its file all along.
    static constexpr std::chrono::seconds kLeftoverAge = std::chrono::minutes(5);

    // `root` is the store's folder ($XDG_DATA_HOME/VXOffice), `www` the suite's pages (for
    // samples/seed.json). Creates the store folders, and removes from every folder under the
    // root (records, sources, kept downloads, videos and clips) the temporary files that writes
    // and copies of a killed process left behind (kLeftoverAge old).
    DocStore(MainQueue& main, Settings& settings, std::filesystem::path root,
             std::filesystem::path www, const Clock& clock, OutstandingWork outstanding);
    ~DocStore() override;

    static const std::map<OfficeApp, std::vector<std::string>>& allowedStores();
    std::optional<std::filesystem::path> folder(std::optional<OfficeApp> app,
                                                std::string_view store) const;
    const std::filesystem::path& root() const { return layout_.root(); }

    // The op "db". A body "app" that names an app replaces `app`. Returns at once; the reply is
    // answered later on the main queue.
    void handle(Json body, std::optional<OfficeApp> app, Reply reply);

    // Synchronous record calls for native code. They wait for the store's queue and must never
    // be called from it. Failures of reads and removals are silent.
    // Writes the record under its "id" (else "k"), which must be text; says why it could not.
    Result<void> put(std::optional<OfficeApp> app, std::string_view store, const Json& record);
    // The record when it is a JSON object.
    std::optional<Json> get(std::optional<OfficeApp> app, std::string_view store,
                            std::string_view key);
    void remove(std::optional<OfficeApp> app, std::string_view store, std::string_view key);

    std::optional<std::filesystem::path> sourceURL(std::optional<OfficeApp> app,
                                                   const std::string& key) const override;

    // Once per user (main thread): copies www/samples/seed.json into the store and sets the
    // samples flag, keeping a copy of it in the store. A missing or broken seed file leaves the
    // flag unset, so the next window tries again; a flag lost with a damaged settings file comes
    // back from the store's copy, without seeding again.
    void seedSamplesIfNeeded();
    // Applies a parsed seed; runs on the caller's thread (the queue, from the call above).
    void seed(const Json& seed, std::int64_t nowMs);

private:
    struct Request {
        std::string act;
        std::optional<OfficeApp> app;
        std::string store;
        std::string key;
        std::optional<std::string> json;
        std::optional<std::string> b64;
    };

    // What the page's acts touch, shared with the store's thread: an act still running when the
    // store goes finishes there.
    struct Acts;
    // The replies waiting for their acts. Main thread only.
    struct Waiting;

    MainQueue& main_;
    Settings& settings_;
    std::filesystem::path www_;
    const Clock& clock_;
    OutstandingWork outstanding_;
    StoreLayout layout_;
    SampleSeeder seeder_;
    std::shared_ptr<Acts> acts_;
    std::shared_ptr<Waiting> waiting_;
    SerialQueue queue_;
};

}  // namespace vx
