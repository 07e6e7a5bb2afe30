/*
 * Sets up each store test on a private temporary root holding the data folder, a page folder and a
 * settings file, with a store built over them using the manual clock and main queue. The store
 * answers through the main queue, so `call` pumps that queue until its reply lands and `act` only
 * builds the usual body for it. Teardown order matters: the store goes first, then outstanding
 * work is awaited, then the queue is drained, and only then is the whole root removed.
 */
#include "DocStoreFixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/PrivateTempDir.h"

namespace vx::test {

namespace {

std::filesystem::path newTempRoot() {
    return makePrivateTempDir("vx-docstore-test-");
}

}  // namespace

std::string PageAnswer::text() const {
    if (!answered) return "<no answer>";
    if (error) return "<error: " + *error + ">";
    if (value && value->is_string()) return value->get<std::string>();
    return "<value: " + (value ? value->dump() : std::string("none")) + ">";
}

DocStoreFixture::DocStoreFixture()
    : tempRoot_(newTempRoot()),
      dataRoot_(tempRoot_ / "data" / "VXOffice"),
      www_(tempRoot_ / "www"),
      settings_(tempRoot_ / "config" / "settings.json") {
    std::filesystem::create_directories(www_);
    std::filesystem::create_directories(tempRoot_ / "config");
    store_ = makeStore();
}

DocStoreFixture::~DocStoreFixture() {
    store_.reset();
    // A closed store may still be writing into the folder.
    outstanding_.waitUntilDone(kHangGuardSeconds);
    // Runs whatever the main queue still holds, such as answers posted as the store went, before
    // the fixture's members go.
    main_.drain();
    std::error_code ignored;
    // Errors are ignored so a failed removal never fails a test that has already passed.
    std::filesystem::remove_all(tempRoot_, ignored);
}

std::unique_ptr<DocStore> DocStoreFixture::makeStore() {
    return std::make_unique<DocStore>(main_, settings_, dataRoot_, www_, clock_, outstanding_);
}

PageAnswer DocStoreFixture::call(Json body, std::optional<OfficeApp> app, DocStore* target) {
    auto answer = std::make_shared<PageAnswer>();
    // The answer is shared with the callback, so the callback stays valid even if it fires after
    // this call has returned.
    Reply reply([answer](std::optional<Json> value, std::optional<std::string> error) {
        answer->answered = true;
        answer->value = std::move(value);
        answer->error = std::move(error);
    });
    (target ? target : store_.get())->handle(std::move(body), app, std::move(reply));
    // A timed-out wait is recorded as a failure but the answer is still returned, and its text()
    // then reads "<no answer>".
    EXPECT_TRUE(main_.runUntil([&] { return answer->answered; }));
    return *answer;
}

PageAnswer DocStoreFixture::act(const std::string& act, std::optional<OfficeApp> app,
                                const std::string& store, const std::string& key,
                                std::optional<std::string> json) {
    Json body = {{"op", "db"}, {"act", act}, {"store", store}, {"key", key}};
    if (json) body["json"] = *json;
    return call(std::move(body), app);
}

std::filesystem::path DocStoreFixture::storeFolder(std::optional<OfficeApp> app,
                                                   const std::string& store) const {
    // "kv" sits directly under the root whatever the app; every other store sits under the app's
    // raw name, so callers must pass an app for them.
    if (store == "kv") return dataRoot_ / "kv";
    return dataRoot_ / std::string(rawValue(*app)) / store;
}

std::string DocStoreFixture::readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void DocStoreFixture::writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> DocStoreFixture::fileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted so that comparisons do not depend on the order the directory lists its entries.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vx::test
