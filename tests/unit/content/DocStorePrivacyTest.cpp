// Records are the user's own: other users of the machine can neither enter the store's folders
// nor read a record, also one an earlier version left readable.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "DocStoreFixture.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Every folder of the store: the root, "kv", each app's folder and each allowed store's folder.
std::vector<fs::path> storeFolders(const fs::path& root) {
    std::vector<fs::path> folders{root, root / "kv"};
    for (const auto& [app, stores] : DocStore::allowedStores()) {
        const fs::path appFolder = root / std::string(rawValue(app));
        folders.push_back(appFolder);
        for (const auto& store : stores) folders.push_back(appFolder / store);
    }
    return folders;
}

// The ways a record reaches the disk.
enum class Writer { pageAct, sharedStore, nativePut, sourceBlob, seeding };

class DocStorePrivacy : public DocStoreFixture {
protected:
    void write(Writer writer) {
        switch (writer) {
            case Writer::pageAct:
                EXPECT_EQ(act("put", OfficeApp::doc, "docs", "d1", "{\"a\":1}").text(), "ok");
                break;
            case Writer::sharedStore:
                EXPECT_EQ(act("put", std::nullopt, "kv", "theme", "\"dark\"").text(), "ok");
                break;
            case Writer::nativePut:
                store_->put(OfficeApp::video, "docs", {{"id", "v1"}, {"size", 3}});
                break;
            case Writer::sourceBlob:
                for (const char* step : {"srcBegin", "srcAppend", "srcEnd"}) {
                    Json body = {{"op", "db"}, {"act", step}, {"key", "s1"}, {"b64", "QUJD"}};
                    EXPECT_EQ(call(body, OfficeApp::sheets).text(), "ok") << step;
                }
                break;
            case Writer::seeding:
                // Seeding never replaces a record: it always starts from a missing one, in a
                // store that was never seeded.
                fs::remove(dataRoot_ / "doc/docs/welcome.json");
                fs::remove(dataRoot_ / ".samples-seeded");
                fs::create_directories(www_ / "samples");
                writeFile(www_ / "samples" / "seed.json",
                          R"({"doc": {"docs": [{"id": "welcome"}]}})");
                settings_.remove(DocStore::kSamplesSettingKey);
                store_->seedSamplesIfNeeded();
                break;
        }
    }
};

TEST_F(DocStorePrivacy, TheStoreFoldersAreForThisUserOnly) {
    for (const auto& folder : storeFolders(dataRoot_)) EXPECT_EQ(modeOf(folder), 0700u) << folder;
}

TEST_F(DocStorePrivacy, FoldersLeftOpenAreNarrowedWhenAStoreIsMade) {
    store_.reset();
    for (const auto& folder : storeFolders(dataRoot_)) ::chmod(folder.c_str(), 0755);
    store_ = makeStore();
    for (const auto& folder : storeFolders(dataRoot_)) EXPECT_EQ(modeOf(folder), 0700u) << folder;
}

struct WriterCase {
    const char* name;
    Writer writer;
    fs::path file;  // under the store's root
};

class DocStoreWriters : public DocStorePrivacy, public ::testing::WithParamInterface<WriterCase> {};

TEST_P(DocStoreWriters, WriteRecordsForThisUserOnlyAndNarrowOldOnes) {
    const fs::path file = dataRoot_ / GetParam().file;
    // Written before by a version that left records readable by everyone.
    writeFile(file, "{}");
    ::chmod(file.c_str(), 0644);
    write(GetParam().writer);
    EXPECT_NE(readFile(file), "{}") << "nothing was written";
    EXPECT_EQ(modeOf(file), 0600u);
    // A new record is private from the start.
    fs::remove(file);
    write(GetParam().writer);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(modeOf(file), 0600u);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, DocStoreWriters,
    ::testing::Values(WriterCase{"PageAct", Writer::pageAct, "doc/docs/d1.json"},
                      WriterCase{"SharedStore", Writer::sharedStore, "kv/theme.json"},
                      WriterCase{"NativePut", Writer::nativePut, "video/docs/v1.json"},
                      WriterCase{"SourceBlob", Writer::sourceBlob, "sheets/src/s1.json"},
                      WriterCase{"SampleSeeding", Writer::seeding, "doc/docs/welcome.json"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocStorePrivacy, ASourceBlobIsPrivateWhileItIsWritten) {
    EXPECT_EQ(call({{"op", "db"}, {"act", "srcBegin"}, {"key", "p1"}}, OfficeApp::pdf).text(),
              "ok");
    const auto names = fileNames(storeFolder(OfficeApp::pdf, "src"));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(fs::path(names[0]).extension(), ".part");
    EXPECT_EQ(modeOf(storeFolder(OfficeApp::pdf, "src") / names[0]), 0600u);
}

}  // namespace
}  // namespace vx::test
