/*
 * Tests how browser downloads are placed, kept, routed by kind and managed through files calls.
 * DownloadsTest wires a RecordingBrowser, a FakeVideoImport and a DownloadStore into the context
 * and installs the DownloadRouter into the page services. It also builds a host controller whose
 * DocStore receives each download's record. A download goes through track, where FakeDownload's
 * decide asks the router for a landing path, and then through finish. finish copies the file into
 * the store and sends it by kind to the video library, the picture library or an open-in-app
 * hand-off, with toasts shown in the host page or the browser. Copies run on the background queue
 * and results land on the main queue, so tests drive platform_.queue() until they arrive.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "content/DocStore.h"
#include "content/TimeBasedId.h"
#include "core/ScriptCall.h"
#include "fakes/ContextFixture.h"
#include "fakes/FakeDownload.h"
#include "fakes/FakeVideoImport.h"
#include "fakes/FakeWindowScene.h"
#include "fakes/RecordingBrowser.h"
#include "fakes/ReplyCapture.h"
#include "platform/PictureDecoder.h"
#include "webhost/WebViewController.h"
#include "workspace/DownloadRouter.h"
#include "workspace/DownloadStore.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

// Pictures decode while `decodes` is set.
class FakePictureDecoder final : public PictureDecoder {
public:
    // Records every file it is asked about, so a test can prove no decode was attempted. It
    // answers with a four byte PNG signature, or nothing while decodes is false.
    std::optional<std::string> pngOf(const fs::path& file) override {
        decoded.push_back(file);
        if (!decodes) return std::nullopt;
        return std::string("\x89PNG", 4);
    }
    bool decodes = true;
    std::vector<fs::path> decoded;
};

// Reads the whole file as bytes; a file that can't be opened reads as an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DownloadsTest : public ContextFixture {
protected:
    DownloadsTest() : ContextFixture("vx-downloads-") {
        context_.browser = browser_;
        context_.videoImport = videos_;
        context_.downloads = store_;
        // The front window is fetched through this lambda at call time, so a test can set front_
        // later and untracked downloads still see it.
        context_.frontmostWebViewController = [this] { return front_; };
        // Installs the downloads service into the page services, which
        // FilesActsReachTheRouterThroughThePageServices then calls directly.
        router_->install(context_.pageServices);
        host_ = WebViewController::create(context_, std::nullopt);
        // Its web view only: the sample documents stay out of the store.
        host_->loadView();
        host_->setScene(scene_);
    }
    // Drops tasks still queued, so none of them runs against members that are being destroyed.
    ~DownloadsTest() override { platform_.queue().discardPending(); }

    // A file the engine wrote, as a download of `name`.
    fs::path downloaded(const std::string& name, const std::string& bytes = "content") {
        // Each file gets its own numbered folder, so two downloads of the same name don't
        // overwrite each other, as TwoKeepsOfOneNameGetTwoIds needs.
        const fs::path path = folder_ / "engine" / std::to_string(++files_) / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The toasts shown in the host's page, in order.
    std::vector<std::string> pageToasts() {
        std::vector<std::string> toasts;
        const std::string prefix = "window.vxOrb && window.vxOrb.toast(";
        // Toasts reach the page as evaluated scripts, and any other script the page ran is
        // skipped.
        for (const auto& script : platform_.webViewBehind(host_->webView())->scriptSources()) {
            if (!script.starts_with(prefix)) continue;
            // The argument is the text between the prefix and the closing parenthesis, a JSON
            // string literal that parses back to the message.
            toasts.push_back(
                parseJson(script.substr(prefix.size(), script.size() - prefix.size() - 1))
                    ->get<std::string>());
        }
        return toasts;
    }
    std::vector<std::string> keptFiles() {
        std::vector<std::string> names;
        std::error_code error;
        // The error_code overload turns a missing store folder into an empty list instead of an
        // exception.
        for (const auto& entry : fs::directory_iterator(store_->dir(), error)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    DocStore& docs() { return *host_->store(); }
    // Keeps `file` as the program does, its copy made off the main thread; the record, once the
    // main queue has had it.
    std::optional<Json> keep(const fs::path& file, const std::string& source,
                             const std::shared_ptr<DownloadStore>& store = nullptr) {
        std::optional<Json> kept;
        bool done = false;
        (store ? store : store_)
            ->keep(file, source, host_->store(), platform_.backgroundQueue(), platform_.queue(),
                   [&](std::optional<Json> record) {
                       kept = std::move(record);
                       done = true;
                   });
        // Blocks until the callback has run, whether the store answered with a record or with
        // nullopt.
        platform_.queue().runUntil([&] { return done; });
        return kept;
    }
    std::optional<Json> recordOf(const std::string& id) {
        return docs().get(OfficeApp::files, "docs", id);
    }
    std::shared_ptr<ReplyCapture> call(const std::string& act, Json id) {
        auto capture = std::make_shared<ReplyCapture>();
        Json body = {{"op", "files"}, {"act", act}};
        // A null id leaves the key out of the body, which models a call with no id at all.
        if (!id.is_null()) body["id"] = std::move(id);
        // Calls the router directly with the act, bypassing the page services, and captures
        // whatever it answers.
        router_->handleDownloadCall(
            act, BridgeCall{"files", std::move(body), ReplyCapture::into(capture), *host_, {}});
        return capture;
    }

    std::shared_ptr<RecordingBrowser> browser_ = std::make_shared<RecordingBrowser>();
    std::shared_ptr<FakeVideoImport> videos_ = std::make_shared<FakeVideoImport>();
    std::shared_ptr<FakeWindowScene> scene_ = std::make_shared<FakeWindowScene>();
    FakePictureDecoder pictures_;
    // Kept copies live under data/files/downloads, and scratch work goes under tmp. Ids take their
    // time from the fixture's clock.
    std::shared_ptr<DownloadStore> store_ = std::make_shared<DownloadStore>(
        folder_ / "data" / "files" / "downloads", folder_ / "tmp", platform_.clock());
    std::shared_ptr<DownloadRouter> router_ =
        std::make_shared<DownloadRouter>(context_, store_, pictures_);
    std::shared_ptr<WebViewController> host_;
    // Empty by default, so there is no front window until a test sets one.
    std::shared_ptr<WebViewController> front_;
    int files_ = 0;
};

struct NameCase {
    const char* name;
    std::string suggested;
    std::string expected;
};

class DestinationNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(DestinationNames, ReplaceWhatNoFileNameHolds) {
    EXPECT_EQ(DownloadRouter::destinationName(GetParam().suggested), GetParam().expected);
}

// Each character no file name may hold becomes "_", and nothing is trimmed. An empty name becomes
// Download. A 255 byte name is cut to 240 bytes before its extension: 244 bytes plus the engine's
// 11 byte suffix makes 255.
INSTANTIATE_TEST_SUITE_P(
    Names, DestinationNames,
    ::testing::Values(NameCase{"Plain", "report.pdf", "report.pdf"},
                      NameCase{"SlashAndColon", "a/b:c.txt", "a_b_c.txt"},
                      NameCase{"EveryReplaced", "\\/:*?\"<>|\n\r", "___________"},
                      NameCase{"Empty", "", "Download"},
                      // Nothing is trimmed and other control characters stay.
                      NameCase{"SpacesAndTabStay", " a\tb ", " a\tb "},
                      NameCase{"UnicodeLineSeparator", "a\u2028b", "a_b"},
                      NameCase{"DotsStay", "..", ".."},
                      NameCase{"LettersOfAnyScript", "résumé 文件.docx", "résumé 文件.docx"},
                      // The engine's own name for the file adds a suffix of 11 bytes.
                      NameCase{"TooLongForTheEngine", std::string(251, 'n') + ".pdf",
                               std::string(240, 'n') + ".pdf"}),
    [](const auto& info) { return std::string(info.param.name); });

struct IdCase {
    const char* name;
    std::string id;
    bool valid;
};

class DownloadIds : public ::testing::TestWithParam<IdCase> {};

TEST_P(DownloadIds, AreLettersNumbersDashesAndUnderscores) {
    EXPECT_EQ(DownloadStore::isValidId(GetParam().id), GetParam().valid);
}

// Length is counted in characters: 79 "é" are 158 bytes and still valid, while 80 ASCII letters
// are not. Letters and digits of any script, dashes and underscores pass. Slashes, points, spaces,
// NUL and bytes that aren't UTF-8 fail.
INSTANTIATE_TEST_SUITE_P(
    Ids, DownloadIds,
    ::testing::Values(IdCase{"Plain", "dlabc123", true}, IdCase{"DashUnderscore", "a-b_c", true},
                      IdCase{"OtherScripts", "ü文٣", true},
                      IdCase{"Longest", std::string(79, 'a'), true},
                      // 79 characters of two bytes each.
                      IdCase{"LongestInCharacters",
                             [] {
                                 std::string id;
                                 for (int i = 0; i < 79; ++i) id += "é";
                                 return id;
                             }(),
                             true},
                      IdCase{"TooLong", std::string(80, 'a'), false}, IdCase{"Empty", "", false},
                      IdCase{"Slash", "a/b", false}, IdCase{"Point", "a.b", false},
                      IdCase{"Parent", "../x", false}, IdCase{"Space", "a b", false},
                      IdCase{"Nul", std::string("a\0b", 3), false},
                      IdCase{"BrokenUtf8", "a\xff", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadsTest, FileUrlMatchesTheIdOrTheIdAndAnExtension) {
    struct Case {
        std::vector<std::string> files;
        std::string id;
        std::optional<std::string> found;
    };
    // A file matches when its name is the id alone, or the id followed by a point and any
    // extension. So "abcd.pdf" and "xabc.pdf" don't match "abc", while "abc.tar.gz" does.
    const std::vector<Case> cases = {
        {{"abc.pdf"}, "abc", "abc.pdf"},       {{"abc"}, "abc", "abc"},
        {{"abcd.pdf"}, "abc", std::nullopt},   {{"xabc.pdf"}, "abc", std::nullopt},
        {{"abc.tar.gz"}, "abc", "abc.tar.gz"}, {{}, "abc", std::nullopt},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty store folder, so files left by earlier cases can't match.
        fs::remove_all(store_->dir());
        fs::create_directories(store_->dir());
        for (const auto& name : c.files) std::ofstream(store_->dir() / name) << "x";
        const auto found = store_->fileURL(c.id);
        if (c.found) {
            ASSERT_TRUE(found) << c.id;
            EXPECT_EQ(*found, store_->dir() / *c.found);
        } else {
            EXPECT_FALSE(found) << c.id;
        }
    }
}

TEST_F(DownloadsTest, KeepCopiesTheFileAndRecordsIt) {
    // Moving the clock by 123 ms makes both the record's created time and the id's time part
    // known: 1,700,000,000,123 ms.
    platform_.manualClock().advanceMs(123);
    const fs::path file = downloaded("Report Final.PDF", "12345");
    const auto record = keep(file, "https://example.test/r");
    ASSERT_TRUE(record);
    const std::string id = (*record)["id"].get<std::string>();
    // An id is "dl" and the creation time in base 36, then a numeric part that the pattern
    // requires to end in three digits, the first of them nonzero.
    EXPECT_TRUE(std::regex_match(id, std::regex("dl[0-9a-z]+[1-9][0-9][0-9]")));
    EXPECT_TRUE(id.starts_with("dl" + base36(1'700'000'000'123)));
    EXPECT_EQ(*record, Json({{"id", id},
                             {"kind", "download"},
                             {"name", "Report Final.PDF"},
                             {"ext", "pdf"},
                             {"size", 5},
                             {"source", "https://example.test/r"},
                             {"created", 1'700'000'000'123}}));
    EXPECT_EQ(recordOf(id), record);
    // The copy is named by the id and the lowercased extension. The arrival name survives only in
    // the record.
    EXPECT_THAT(keptFiles(), ::testing::ElementsAre(id + ".pdf"));
    EXPECT_EQ(readFile(store_->dir() / (id + ".pdf")), "12345");
    // Keeping copies the file rather than moving it, so the engine's file is left as it was.
    EXPECT_EQ(readFile(file), "12345");
}

TEST_F(DownloadsTest, KeepOfAFileWithoutExtensionUsesTheBareId) {
    // A name without a point has an empty ext, and its copy is named by the bare id.
    const auto record = keep(downloaded("README"), "");
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["ext"], "");
    EXPECT_THAT(keptFiles(), ::testing::ElementsAre((*record)["id"].get<std::string>()));
}

TEST_F(DownloadsTest, KeepOfAMissingFileWritesNothing) {
    // A source file that doesn't exist gives nullopt, with no copy and no record.
    EXPECT_FALSE(keep(folder_ / "gone.pdf", ""));
    EXPECT_TRUE(keptFiles().empty());
    EXPECT_TRUE(fs::is_empty(*docs().folder(OfficeApp::files, "docs")));
}

// A record the store cannot write leaves no copy behind that nothing lists.
TEST_F(DownloadsTest, KeepWhoseRecordIsNotWrittenRemovesItsCopy) {
    // makeId with 777 predicts the id chosen by a store whose number source always gives 777. A
    // directory then takes that record's file name, so writing the record fails.
    const std::string blocked = DownloadStore::makeId(platform_.clock().nowMs(), 777);
    fs::create_directories(*docs().folder(OfficeApp::files, "docs") / (blocked + ".json"));
    auto store = std::make_shared<DownloadStore>(store_->dir(), folder_ / "tmp", platform_.clock(),
                                                 [] { return 777; });
    EXPECT_FALSE(keep(downloaded("a.txt"), "", store));
    EXPECT_TRUE(keptFiles().empty());
}

TEST_F(DownloadsTest, TwoKeepsOfOneNameGetTwoIds) {
    const auto first = keep(downloaded("same.txt", "one"), "");
    const auto second = keep(downloaded("same.txt", "two"), "");
    ASSERT_TRUE(first && second);
    // The same name at the same clock time still yields two ids and two copies.
    EXPECT_NE((*first)["id"], (*second)["id"]);
    EXPECT_EQ(keptFiles().size(), 2u);
}

TEST_F(DownloadsTest, TrackedDownloadLandsInAFolderOfItsOwn) {
    auto one = std::make_shared<FakeDownload>("https://example.test/one");
    auto two = std::make_shared<FakeDownload>("https://example.test/two");
    router_->track(one, host_);
    router_->track(two, host_);
    // decide is where the router picks the landing path. The suggested name passes through
    // destinationName, so "a:b.txt" lands as "a_b.txt".
    const fs::path first = one->decide("a:b.txt");
    const fs::path second = two->decide("a:b.txt");
    EXPECT_EQ(first.filename(), "a_b.txt");
    EXPECT_EQ(second.filename(), "a_b.txt");
    // Each tracked download gets its own folder under tempDir/downloads, created at once, so equal
    // names never collide.
    EXPECT_NE(first.parent_path(), second.parent_path());
    EXPECT_EQ(first.parent_path().parent_path(), context_.paths.tempDir / "downloads");
    EXPECT_TRUE(fs::is_directory(first.parent_path()));
    // The downloading toast is shown when the destination is chosen, once per download.
    EXPECT_THAT(pageToasts(),
                ::testing::ElementsAre("Downloading a_b.txt\u2026", "Downloading a_b.txt\u2026"));
}

TEST_F(DownloadsTest, FailedThenFinishedGivesOneToastAndKeepsNothing) {
    auto download = std::make_shared<FakeDownload>();
    router_->track(download, host_);
    std::ofstream(download->decide("a.txt")) << "part";
    // After a failure, the later finish is ignored: only the failure toast follows and nothing is
    // kept.
    download->fail("Connection reset");
    download->finish();
    EXPECT_THAT(pageToasts(),
                ::testing::ElementsAre("Downloading a.txt\u2026",
                                       "The download didn't finish: Connection reset"));
    EXPECT_TRUE(keptFiles().empty());
    // pendingCount dropping to zero shows the router has let go of the download after its failure.
    EXPECT_EQ(router_->pendingCount(), 0u);
}

TEST_F(DownloadsTest, TheFolderOfADownloadGoesOnceItIsKeptOrHasFailed) {
    auto kept = std::make_shared<FakeDownload>();
    auto lost = std::make_shared<FakeDownload>();
    router_->track(kept, host_);
    router_->track(lost, host_);
    const fs::path keptFile = kept->decide("a.bin");
    const fs::path lostFile = lost->decide("b.bin");
    std::ofstream(keptFile) << "whole";
    std::ofstream(lostFile) << "part";
    kept->finish();
    lost->fail("Connection reset");
    // drain lets the kept download's copy and cleanup complete before the folders are checked.
    platform_.queue().drain();
    EXPECT_EQ(keptFiles().size(), 1u);
    EXPECT_FALSE(fs::exists(keptFile.parent_path()));
    EXPECT_FALSE(fs::exists(lostFile.parent_path()));
    // Only each download's own folder is removed; the shared downloads folder stays for later
    // downloads.
    EXPECT_TRUE(fs::is_directory(context_.paths.tempDir / "downloads"));
}

// More than any disk here holds: refused as its destination is chosen, or once that much has
// arrived of a download that announced nothing.
TEST_F(DownloadsTest, ADownloadThatWouldFillTheDiskFailsWithItsReason) {
    // 1 << 60 is 2^60 bytes.
    constexpr std::uint64_t kHuge = 1ull << 60;
    auto announced = std::make_shared<FakeDownload>();
    router_->track(announced, host_);
    // An announced size beyond the free space makes decide return an empty path, refusing the
    // download before any byte lands.
    EXPECT_TRUE(announced->decide("big.iso", "", kHuge).empty());
    auto unannounced = std::make_shared<FakeDownload>();
    router_->track(unannounced, host_);
    const fs::path landing = unannounced->decide("stream.bin");
    ASSERT_FALSE(landing.empty());
    // A kilobyte fits, so nothing is cancelled yet. Receiving 2^60 more bytes triggers exactly one
    // cancel.
    unannounced->receive(1024);
    EXPECT_EQ(unannounced->cancels, 0);
    unannounced->receive(kHuge);
    EXPECT_EQ(unannounced->cancels, 1);
    // The engine reports the cancel as a failure, yet the toast carries the router's disk reason
    // instead of the engine's message.
    unannounced->fail("Download was cancelled");
    const auto toasts = pageToasts();
    // Four toasts: a downloading toast and a failure toast for each of the two downloads.
    ASSERT_EQ(toasts.size(), 4u) << ::testing::PrintToString(toasts);
    EXPECT_TRUE(toasts[1].starts_with("The download didn't finish: Not enough free disk space"))
        << toasts[1];
    EXPECT_TRUE(toasts[3].starts_with("The download didn't finish: Not enough free disk space"))
        << toasts[3];
    // The partial file's folder is removed, and no download stays pending.
    EXPECT_FALSE(fs::exists(landing.parent_path()));
    EXPECT_EQ(router_->pendingCount(), 0u);
}

TEST_F(DownloadsTest, FinishedDownloadIsKeptWithItsSource) {
    auto download = std::make_shared<FakeDownload>("https://example.test/file.bin");
    router_->track(download, host_);
    std::ofstream(download->decide("file.bin")) << "body";
    download->finish();
    platform_.queue().drain();
    ASSERT_EQ(keptFiles().size(), 1u);
    // The kept file's stem is its id, which is what finds the record.
    const std::string id = fs::path(keptFiles()[0]).stem().string();
    EXPECT_EQ((*recordOf(id))["source"], "https://example.test/file.bin");
    // The final toast names the place in Files where the copy went.
    EXPECT_EQ(pageToasts().back(), "Saved to Files \u203a Downloads");
    // A second finish of the same download keeps no second copy.
    download->finish();
    EXPECT_EQ(keptFiles().size(), 1u);
}

// A download of no web view of ours takes its source from the response and ends in the front
// window.
TEST_F(DownloadsTest, UntrackedDownloadGoesToTheFrontWindow) {
    front_ = host_;
    auto download = std::make_shared<FakeDownload>("https://example.test/request");
    // The handler for downloads the router didn't track must be registered before it can be called
    // below.
    ASSERT_TRUE(platform_.untrackedDownloads());
    platform_.untrackedDownloads()(download);
    // The second argument to decide is the response URL, which becomes the record's source in
    // place of the request URL.
    std::ofstream(download->decide("x.txt", "https://example.test/response")) << "x";
    download->finish();
    platform_.queue().drain();
    ASSERT_EQ(keptFiles().size(), 1u);
    const std::string id = fs::path(keptFiles()[0]).stem().string();
    EXPECT_EQ((*recordOf(id))["source"], "https://example.test/response");
}

TEST_F(DownloadsTest, UntrackedDownloadWithoutAFrontWindowStaysWhereItLanded) {
    auto download = std::make_shared<FakeDownload>();
    platform_.untrackedDownloads()(download);
    const fs::path landed = download->decide("x.txt");
    std::ofstream(landed) << "x";
    // With front_ empty there is no window to keep into, so no copy is made and the file stays
    // where it landed.
    download->finish();
    EXPECT_TRUE(keptFiles().empty());
    EXPECT_TRUE(fs::exists(landed));
}

TEST_F(DownloadsTest, ToastGoesToTheBrowserWhenItIsShown) {
    // While the browser is shown, its own toast list gets the message and the host page gets none.
    browser_->shown = true;
    auto download = std::make_shared<FakeDownload>();
    router_->track(download, host_);
    download->decide("a.txt");
    EXPECT_THAT(browser_->toasts, ::testing::ElementsAre("Downloading a.txt\u2026"));
    EXPECT_TRUE(pageToasts().empty());
}

struct RouteCase {
    const char* name;
    std::string file;
    bool decodes;
    // What the video library answers; none when it is not asked.
    std::optional<bool> videoStored;
    std::string toast;
    bool kept;
    bool libraryItem;
    bool opened;
};

class DownloadRouting : public DownloadsTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(DownloadRouting, SendsEachKindWhereItBelongs) {
    const RouteCase& c = GetParam();
    pictures_.decodes = c.decodes;
    browser_->shown = c.opened;
    const fs::path file = downloaded(c.file);
    // finish routes the file by its extension, and drain lets the queued work run before the
    // checks.
    router_->finish(file, host_, "https://example.test/src");
    platform_.queue().drain();
    if (c.videoStored) {
        ASSERT_EQ(videos_->imports.size(), 1u);
        // Videos go to the video library as a copy, with move false, and no toast shows until the
        // library answers.
        EXPECT_EQ(videos_->imports[0].files, std::vector<fs::path>{file});
        EXPECT_FALSE(videos_->imports[0].move);
        EXPECT_TRUE(pageToasts().empty());
        // An answer with one stored item means success and an empty list means failure; the toast
        // follows that answer.
        videos_->imports[0].done(*c.videoStored ? std::vector<Json>{Json{{"id", "v1"}}}
                                                : std::vector<Json>{});
    } else {
        EXPECT_TRUE(videos_->imports.empty());
    }
    // In the cases that open a file the browser is shown, so the toast and the later dismissal go
    // to the browser instead of the page.
    const auto toasts = c.opened ? browser_->toasts : pageToasts();
    EXPECT_THAT(toasts, ::testing::ElementsAre(c.toast));
    EXPECT_EQ(keptFiles().size(), c.kept ? 1u : 0u);
    // Picture library items are JSON files in the orb app's items folder.
    const auto items = fs::directory_iterator(*docs().folder(OfficeApp::orb, "items"));
    std::vector<Json> library;
    for (const auto& entry : items) library.push_back(*parseJson(readFile(entry.path())));
    if (c.libraryItem) {
        ASSERT_EQ(library.size(), 1u);
        EXPECT_EQ(library[0]["kind"], "image");
        EXPECT_EQ(library[0]["topicId"], "unclassified");
        EXPECT_EQ(library[0]["title"], c.file);
        EXPECT_EQ(library[0]["pageUrl"], "https://example.test/src");
        // The data URL holds the fake decoder's bytes in base64, so the library item carries the
        // decoded PNG, not the original file.
        EXPECT_EQ(library[0]["imageUrl"], "data:image/png;base64,iVBORw==");
        EXPECT_TRUE(library[0]["id"].get<std::string>().starts_with("i"));
    } else {
        EXPECT_TRUE(library.empty());
    }
    EXPECT_EQ(browser_->dismissals, c.opened ? 1 : 0);
    // Opening waits between 0.29 and 0.31 seconds. Nothing is pending at 0.29, and after a further
    // 0.02 the queue runs until the incoming file arrives in the cases that open one.
    platform_.queue().advance(0.29);
    platform_.queue().drain();
    EXPECT_TRUE(context_.pendingIncoming.empty());
    platform_.queue().advance(0.02);
    // For cases that don't open anything the predicate is true at once, so nothing is waited for.
    platform_.queue().runUntil([&] { return !c.opened || !context_.pendingIncoming.empty(); });
    EXPECT_EQ(context_.pendingIncoming.size(), c.opened ? 1u : 0u);
}

// Extensions match regardless of case, as "clip.MOV" shows. Suite documents and archives are kept
// and opened, and pictures that decode also become library items. Everything else, including names
// with no extension, is only kept.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DownloadRouting,
    ::testing::Values(RouteCase{"VideoInCapitals", "clip.MOV", true, true, "Saved to Videos", false,
                                false, false},
                      RouteCase{"VideoNotStored", "clip.mp4", true, false,
                                "Could not keep the video", false, false, false},
                      RouteCase{"SuiteDocument", "letter.docx", true, std::nullopt,
                                "Opening in VX Office\u2026", true, false, true},
                      RouteCase{"Archive", "bundle.zip", true, std::nullopt,
                                "Opening the archive in Files\u2026", true, false, true},
                      RouteCase{"PictureThatDecodes", "photo.heic", true, std::nullopt,
                                "Picture saved to the Library and Files \u203a Downloads", true,
                                true, false},
                      RouteCase{"PictureThatDoesNot", "photo.heic", false, std::nullopt,
                                "Saved to Files \u203a Downloads", true, false, false},
                      RouteCase{"NoExtension", "notes", true, std::nullopt,
                                "Saved to Files \u203a Downloads", true, false, false},
                      RouteCase{"OtherFile", "data.bin", true, std::nullopt,
                                "Saved to Files \u203a Downloads", true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadsTest, NonPicturesAreNeverDecoded) {
    router_->finish(downloaded("a.txt"), host_, "");
    // A name without a picture extension never reaches the decoder.
    EXPECT_TRUE(pictures_.decoded.empty());
}

TEST_F(DownloadsTest, FinishWithoutHostLeavesTheFile) {
    const fs::path file = downloaded("a.txt");
    // Without a host there is no store to keep into, so the file stays in place.
    router_->finish(file, nullptr, "");
    EXPECT_TRUE(keptFiles().empty());
    EXPECT_TRUE(fs::exists(file));
}

struct ActCase {
    const char* name;
    std::string act;
    // "kept" stands for the id of the kept download.
    Json id;
    std::optional<std::string> value;
    std::optional<std::string> error;
    bool removed;
};

class DownloadActs : public DownloadsTest, public ::testing::WithParamInterface<ActCase> {};

TEST_P(DownloadActs, AnswerAndChangeOnlyWhatTheyName) {
    const ActCase& c = GetParam();
    const auto record = keep(downloaded("kept.txt", "kept bytes"), "");
    ASSERT_TRUE(record);
    const std::string keptId = (*record)["id"].get<std::string>();
    // The kept download's id is put in here because it is only known after keep has run.
    const Json id = c.id == "kept" ? Json(keptId) : c.id;
    const auto reply = call(c.act, id);
    // Save answers only once a place is picked, so the reply is still unanswered, and the picker
    // was offered the recorded arrival name.
    if (c.act == "saveDownload" && c.value) {
        ASSERT_EQ(platform_.fakeFilePicker().saveRequests().size(), 1u);
        EXPECT_EQ(platform_.fakeFilePicker().saveRequests()[0].suggestedName, "kept.txt");
        EXPECT_EQ(reply->answers, 0);
        return;
    }
    // Share hands the share sheet a copy in a folder of its own under tempDir/dl-out, named as the
    // download arrived and holding the same bytes.
    if (c.act == "shareDownload" && c.value) {
        ASSERT_EQ(platform_.fakeShareSheet().sheets().size(), 1u);
        const fs::path copy = platform_.fakeShareSheet().sheets()[0].file;
        EXPECT_EQ(copy.filename(), "kept.txt");
        EXPECT_EQ(readFile(copy), "kept bytes");
        EXPECT_EQ(copy.parent_path().parent_path(), context_.paths.tempDir / "dl-out");
        return;
    }
    // Every other act answers exactly once.
    EXPECT_EQ(reply->answers, 1);
    EXPECT_EQ(reply->error, c.error);
    if (c.value) {
        EXPECT_EQ(reply->value, Json(*c.value));
    }
    EXPECT_EQ(keptFiles().empty(), c.removed);
    EXPECT_EQ(recordOf(keptId).has_value(), !c.removed);
}

// Delete answers ok even for unknown, absent, numeric or climbing ids, and removes nothing then.
// Open, save and share refuse such ids with "The download is missing". An unknown act with a valid
// id gets "Unknown files call", but with an invalid id the missing answer comes first, so the id
// is checked before the act.
INSTANTIATE_TEST_SUITE_P(
    Acts, DownloadActs,
    ::testing::Values(
        ActCase{"DeleteKept", "deleteDownload", "kept", "ok", std::nullopt, true},
        ActCase{"DeleteUnknown", "deleteDownload", "dlnothing", "ok", std::nullopt, false},
        ActCase{"DeleteMissingId", "deleteDownload", nullptr, "ok", std::nullopt, false},
        ActCase{"DeleteNumberId", "deleteDownload", 7, "ok", std::nullopt, false},
        ActCase{"DeleteParentId", "deleteDownload", "../x", "ok", std::nullopt, false},
        ActCase{"OpenKept", "openDownload", "kept", "ok", std::nullopt, false},
        ActCase{"OpenMissingId", "openDownload", nullptr, std::nullopt, "The download is missing",
                false},
        ActCase{"OpenNumberId", "openDownload", 7, std::nullopt, "The download is missing", false},
        ActCase{"OpenParentId", "openDownload", "../x", std::nullopt, "The download is missing",
                false},
        ActCase{"SaveKept", "saveDownload", "kept", "ok", std::nullopt, false},
        ActCase{"SaveUnknown", "saveDownload", "dlnothing", std::nullopt, "The download is missing",
                false},
        ActCase{"ShareKept", "shareDownload", "kept", "ok", std::nullopt, false},
        ActCase{"ShareParentId", "shareDownload", "../x", std::nullopt, "The download is missing",
                false},
        ActCase{"OtherActValidId", "renameDownload", "kept", std::nullopt, "Unknown files call",
                false},
        ActCase{"OtherActInvalidId", "renameDownload", "a.b", std::nullopt,
                "The download is missing", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadsTest, OpenDownloadHandsACopyUnderItsArrivalName) {
    const auto record = keep(downloaded("letter.docx", "doc"), "");
    ASSERT_TRUE(record);
    EXPECT_EQ(call("openDownload", (*record)["id"])->value, Json("ok"));
    // Opening is delayed, so the queue runs until the incoming file appears.
    platform_.queue().runUntil([&] { return !context_.pendingIncoming.empty(); });
    ASSERT_EQ(context_.pendingIncoming.size(), 1u);
    // The incoming file carries the name the download arrived with, not the id-based name of the
    // stored copy.
    EXPECT_EQ(context_.pendingIncoming[0]["name"], "letter.docx");
}

// A recorded name that climbs out of its folder is cut to its last component.
TEST_F(DownloadsTest, ExportCopyUsesOnlyTheLastComponentOfTheRecordedName) {
    struct Case {
        Json name;
        std::string copyName;
    };
    for (const auto& c :
         std::vector<Case>{{"../../evil.txt", "evil.txt"}, {"..", ""}, {7, ""}, {"", ""}}) {
        const auto record = keep(downloaded("a.txt"), "");
        ASSERT_TRUE(record);
        Json changed = *record;
        changed["name"] = c.name;
        // The record is rewritten in the store, so exportCopy reads the changed name.
        ASSERT_TRUE(docs().put(OfficeApp::files, "docs", changed).ok());
        const std::string id = (*record)["id"].get<std::string>();
        const auto copy = store_->exportCopy(id, docs());
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->filename(), c.copyName.empty() ? id + ".txt" : c.copyName) << c.name;
        // Each export sits in a folder of its own under tempDir/dl-out.
        EXPECT_EQ(copy->parent_path().parent_path(), context_.paths.tempDir / "dl-out");
    }
}

TEST_F(DownloadsTest, FilesActsReachTheRouterThroughThePageServices) {
    auto capture = std::make_shared<ReplyCapture>();
    // Reaches the router only through the service installed in the fixture's constructor.
    context_.pageServices.downloads("deleteDownload",
                                    BridgeCall{"files",
                                               {{"op", "files"}, {"act", "deleteDownload"}},
                                               ReplyCapture::into(capture),
                                               *host_,
                                               {}});
    EXPECT_EQ(capture->value, Json("ok"));
}

TEST_F(DownloadsTest, KeepThroughTheCenterUsesTheHostsStore) {
    // The router is also a DownloadCenter. keep through that interface takes the host controller
    // and writes the record into the host's store.
    DownloadCenter& center = *router_;
    std::optional<Json> record;
    center.keep(downloaded("song.mp3"), "SoundSite", *host_,
                [&](std::optional<Json> kept) { record = std::move(kept); });
    platform_.queue().runUntil([&] { return record.has_value(); });
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["source"], "SoundSite");
    EXPECT_EQ(recordOf((*record)["id"].get<std::string>()), record);
}

TEST(DownloadCenterStandIn, CancelsAndKeepsNothing) {
    // A plain DownloadCenter has no router behind it: tracking cancels the download at once and
    // keeps nothing.
    DownloadCenter center;
    auto download = std::make_shared<FakeDownload>();
    center.track(download, {});
    EXPECT_EQ(download->cancels, 1);
}

}  // namespace
}  // namespace vx::test
