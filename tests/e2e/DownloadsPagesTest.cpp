/*
 * End-to-end tests of downloads started from a loopback site. The fixture puts a DownloadStore and
 * a DownloadRouter into the context before the bridge starts. It serves a set of attachment files
 * plus one body cut short, and shows the site in its own web view whose delegate hands downloads
 * to the router. A toast hook written into the controller's page records each toast. Tests click a
 * link, wait for a toast count and for the router to have nothing pending, then read the JSON
 * records in the docs folder.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BridgeFixture.h"
#include "LoopbackSite.h"
#include "ToolRun.h"
#include "content/DocStore.h"
#include "core/Base64.h"
#include "core/Files.h"
#include "platform/gtk/GdkPictureDecoder.h"
#include "workspace/DownloadRouter.h"
#include "workspace/DownloadStore.h"
#include "workspace/SiteViewDelegate.h"
#include "workspace/WebBlocks.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

// A PNG of one red pixel.
const std::string kPng = *base64::decodeStrict(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJg"
    "gg==");

// A video library that stores each file it is given and answers at once with one record each.
class CountingVideoImport final : public VideoImport {
public:
    // Records each file's name with the move flag it came with and builds ids from the running
    // count (v1, v2, and so on across calls); done runs before importVideos returns.
    void importVideos(std::vector<fs::path> files, bool move, std::shared_ptr<DocStore> /*store*/,
                      Completion done) override {
        std::vector<Json> records;
        for (const auto& file : files) {
            imported.push_back({file.filename().string(), move});
            // The id is built after the push, so the first file ever imported gets v1.
            records.push_back(Json{{"id", "v" + std::to_string(imported.size())}});
        }
        done(std::move(records));
    }
    // The tests compare this whole list, so a video imported twice or with move true would show up
    // here.
    std::vector<std::pair<std::string, bool>> imported;
};

// A site whose links download, shown in a web view of its own under the download center, next to
// a controller's page whose Orb lists the toasts it is given.
class DownloadsPagesTest : public BridgeFixture {
protected:
    // The router is built only after context->downloads and the video import are set, then
    // installed on the page services so its routes and acts exist before any page runs.
    void prepareContext() override {
        store = std::make_shared<DownloadStore>(context->paths.dataRoot / "files" / "downloads",
                                                context->paths.tempDir, platform.clock());
        context->downloads = store;
        context->videoImport = videoImport;
        // The router borrows the context and the picture decoder member, so both must outlive it;
        // TearDown resets it before the base fixture goes.
        router = std::make_shared<DownloadRouter>(*context, store, pictures);
        router->install(context->pageServices);
        context->downloadCenter = router;
    }

    // Serves each entry of files() as an attachment with its own filename header, adds the /cut
    // route, builds one link per route, then opens the bridge page and shows the site in a second
    // view whose delegate routes its downloads.
    void SetUp() override {
        BridgeFixture::SetUp();
        // Returns before touching the controller or the site when the base setup already failed
        // fatally.
        if (HasFatalFailure()) return;
        std::string links;
        for (const auto& [path, name, body] : files()) {
            site.file(path, body, "application/octet-stream",
                      "attachment; filename=\"" + name + "\"");
            // The link id is the path without its slash: for /same1 it is 'same1', which
            // download() later clicks by id.
            links += "<p><a id='" + path.substr(1) + "' href='" + path + "'>" + name + "</a></p>";
        }
        // This route is the failed download of the first test: it must end in a failure toast and
        // add no record.
        site.cutShort("/cut", "only part", 100000, "attachment; filename=\"cut.bin\"");
        links += "<p><a id='cut' href='/cut'>cut.bin</a></p>";
        site.page("/", "<html><body><h1>Files</h1>" + links + "</body></html>");

        open("test/bridge.html", "window.__vxRunSteps");
        // The Orb's toast, written into the page so that a picture shows them.
        evaluate(*controller->webView(),
                 "window.__toasts = []; window.vxOrb = {toast(text) { __toasts.push(text);"
                 " const p = document.createElement('p'); p.textContent = text;"
                 " document.body.append(p); }}; true");

        // The hook reads siteShown.view when it is called, not when it is built, so the delegate
        // can exist before show() fills siteShown.
        siteDelegate = std::make_unique<SiteViewDelegate>(
            platform, *router, controller,
            SiteViewDelegate::Hooks{[this] { return siteShown.view.get(); }, {}});
        WebViewConfiguration configuration;
        configuration.delegate = siteDelegate.get();
        siteShown = show(std::move(configuration));
        // Waits for the link page to finish loading so every link id exists before a test clicks.
        siteShown.view->load(site.url("/"), kPageTimeoutSeconds);
        ASSERT_TRUE(waitFor([&] { return !siteShown.view->isLoading(); }));
    }

    // Drops the site view before its delegate, the delegate before the router it holds a reference
    // to, and the store last, all before the base teardown.
    void TearDown() override {
        siteShown = {};
        siteDelegate.reset();
        router.reset();
        store.reset();
        BridgeFixture::TearDown();
    }

    struct SiteFile {
        std::string path;
        std::string name;
        std::string body;
    };
    // Two files share the name same.dat so distinct ids can be checked; a:b*c.dat holds characters
    // the tests expect as underscores; README has no extension; broken.png is not a picture.
    static std::vector<SiteFile> files() {
        return {{"/same1", "same.dat", "first"},     {"/same2", "same.dat", "second"},
                {"/odd", "a:b*c.dat", "odd"},        {"/png", "dot.png", kPng},
                {"/broken", "broken.png", "no png"}, {"/mov", "clip.MOV", "not really a movie"},
                {"/bare", "README", "bare"},         {"/docx", "letter.docx", "PK docx"},
                {"/zip", "bundle.zip", "PK zip"}};
    }

    // The toasts come back as one JSON string; a missing or non-string result gives an empty list
    // instead of a failure.
    std::vector<std::string> toasts() {
        auto result = evaluate(*controller->webView(), "JSON.stringify(window.__toasts || [])");
        if (!result.result || !result.result->is_string()) return {};
        return parseJson(result.result->get<std::string>())->get<std::vector<std::string>>();
    }
    // Clicks the link and waits until the download has ended and its last toast is shown.
    void download(const std::string& link, std::size_t toastsAfter) {
        ASSERT_EQ(evaluate(*siteShown.view, "document.getElementById('" + link + "').click(); true")
                      .result,
                  Json(true));
        // toastsAfter is the running total, not this download's share: the third link of the first
        // test waits for 6.
        ASSERT_TRUE(waitFor([&] { return toasts().size() >= toastsAfter; }))
            << link << ": " << ::testing::PrintToString(toasts());
        // Also waits until the router has nothing pending, so records read afterwards include this
        // download.
        ASSERT_TRUE(waitFor([&] { return router->pendingCount() == 0; }));
    }
    // A missing docs folder sets error and gives an end iterator, so the result is empty rather
    // than an exception.
    std::vector<Json> records() {
        std::vector<Json> found;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(storeFolder("files", "docs"), error)) {
            if (entry.path().extension() == ".json") {
                std::ifstream in(entry.path());
                found.push_back(Json::parse(in));
            }
        }
        return found;
    }
    // Keeps the last match in directory order, which the standard leaves unspecified, so with
    // duplicate names either record may come back.
    std::optional<Json> recordNamed(const std::string& name) {
        std::optional<Json> last;
        for (const auto& record : records()) {
            if (record["name"] == name) last = record;
        }
        return last;
    }

    LoopbackSite site;
    GdkPictureDecoder pictures;
    std::shared_ptr<CountingVideoImport> videoImport = std::make_shared<CountingVideoImport>();
    std::shared_ptr<DownloadStore> store;
    std::shared_ptr<DownloadRouter> router;
    ShownView siteShown;
    std::unique_ptr<SiteViewDelegate> siteDelegate;
};

// Screenshots the root window with the import tool when it is installed and does nothing
// otherwise, so a missing tool never fails a test.
void snapshot(const std::string& name) {
    if (!toolInstalled("import")) return;
    std::error_code ignored;
    fs::create_directories(outputDir(), ignored);
    runTool({"import", "-window", "root", (outputDir() / name).string()});
}

TEST_F(DownloadsPagesTest, EachFileLandsWhereItsKindBelongs) {
    // Each step pairs a link id with the second toast its download should give; the first toast is
    // always "Downloading <name>…".
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"same1", "Saved to Files \u203a Downloads"},
        {"same2", "Saved to Files \u203a Downloads"},
        {"odd", "Saved to Files \u203a Downloads"},
        {"png", "Picture saved to the Library and Files \u203a Downloads"},
        {"broken", "Saved to Files \u203a Downloads"},
        {"mov", "Saved to Videos"},
        {"bare", "Saved to Files \u203a Downloads"},
    };
    std::vector<std::string> expected;
    for (const auto& [link, toast] : steps) {
        std::string name;
        for (const auto& file : files()) {
            // The odd name is expected as a_b_c.dat: ':' and '*' each become '_' in the toast and
            // the record.
            if (file.path == "/" + link) name = file.name == "a:b*c.dat" ? "a_b_c.dat" : file.name;
        }
        expected.push_back("Downloading " + name + "\u2026");
        expected.push_back(toast);
        // After step one this waits for 2 toasts, after the seventh for 14.
        download(link, expected.size());
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(toasts(), expected);

    // One record and one kept file per download but the video, which went to the library.
    const auto kept = records();
    // Seven downloads, less the video that went to the library, leave six records.
    EXPECT_EQ(kept.size(), 6u);
    std::vector<std::string> ids;
    for (const auto& record : kept) {
        const std::string id = record["id"].get<std::string>();
        ids.push_back(id);
        const auto file = store->fileURL(id);
        ASSERT_TRUE(file) << id;
        // The recorded size must equal the bytes of the kept file on disk.
        EXPECT_EQ(record["size"], fs::file_size(*file));
        EXPECT_EQ(record["kind"], "download");
        EXPECT_TRUE(record["source"].get<std::string>().starts_with(site.url("/")));
    }
    std::sort(ids.begin(), ids.end());
    // std::unique returning end means no two sorted ids were equal, so the two same.dat downloads
    // were kept apart.
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(recordNamed("a_b_c.dat").value_or(Json())["ext"], "dat");
    const auto bare = recordNamed("README");
    ASSERT_TRUE(bare);
    EXPECT_EQ((*bare)["ext"], "");
    // A name with no extension is stored under its bare id as the file name.
    EXPECT_EQ(store->fileURL((*bare)["id"].get<std::string>())->filename(),
              (*bare)["id"].get<std::string>());
    EXPECT_FALSE(recordNamed("clip.MOV"));
    EXPECT_EQ(videoImport->imported,
              (std::vector<std::pair<std::string, bool>>{{"clip.MOV", false}}));

    // The picture that decodes became a Library item; the broken one did not.
    std::vector<Json> items;
    for (const auto& entry : fs::directory_iterator(storeFolder("orb", "items"))) {
        std::ifstream in(entry.path());
        items.push_back(Json::parse(in));
    }
    // Only dot.png decodes, so there is one Library item; broken.png was still kept as an ordinary
    // download.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["title"], "dot.png");
    EXPECT_EQ(items[0]["pageUrl"], site.url("/png"));
    EXPECT_TRUE(items[0]["imageUrl"].get<std::string>().starts_with("data:image/png;base64,iVBOR"));

    // A body cut short: one failure toast, nothing kept.
    download("cut", expected.size() + 2);
    const auto last = toasts();
    EXPECT_EQ(last[expected.size()], "Downloading cut.bin\u2026");
    EXPECT_TRUE(last.back().starts_with("The download didn't finish: ")) << last.back();
    // Half a second later neither a toast nor a record has been added, so the failure gives
    // exactly one toast and keeps nothing.
    pause(0.5);
    EXPECT_EQ(toasts().size(), expected.size() + 2);
    EXPECT_EQ(records().size(), 6u);
    // The page with the toasts it was given, in front of the site.
    window->present();
    pause(1);
    snapshot("downloads-toasts.png");
}

TEST_F(DownloadsPagesTest, AKeptFileComesBackWithByteRangesAndTheActs) {
    download("same1", 2);
    if (HasFatalFailure()) return;
    const auto record = recordNamed("same.dat");
    ASSERT_TRUE(record);
    const std::string id = (*record)["id"].get<std::string>();
    // Kept downloads are served through the bridge at /__vx/download/<id>.
    const std::string path = "/__vx/download/" + id;
    // The steps run in order, so the delete comes before the last fetch, which must then find
    // nothing.
    const Json results = runSteps(
        Json::array({{{"fetch", path}},
                     {{"fetch", path}, {"range", "bytes=1-3"}},
                     {{"fetch", "/__vx/download/../x"}},
                     {{"call", {{"op", "files"}, {"act", "openDownload"}, {"id", "../x"}}}},
                     {{"call", {{"op", "files"}, {"act", "openDownload"}, {"id", 5}}}},
                     {{"call", {{"op", "files"}, {"act", "renameDownload"}, {"id", id}}}},
                     {{"call", {{"op", "files"}, {"act", "deleteDownload"}, {"id", "dlnothing"}}}},
                     {{"call", {{"op", "files"}, {"act", "deleteDownload"}, {"id", id}}}},
                     {{"fetch", path}}}));
    ASSERT_TRUE(results.is_array()) << results.dump();
    EXPECT_EQ(results[0]["status"], 200);
    EXPECT_EQ(results[0]["b64"], base64::encode("first"));
    EXPECT_EQ(results[1]["status"], 206);
    EXPECT_EQ(results[1]["b64"], base64::encode("irs"));
    // bytes=1-3 of "first" is "irs", reported against the full length 5.
    EXPECT_EQ(results[1]["range"], "bytes 1-3/5");
    // A path that walks up a level is not found; openDownload answers the same for "../x" and for
    // a number as id.
    EXPECT_EQ(results[2]["status"], 404);
    EXPECT_EQ(results[3]["error"], "The download is missing");
    EXPECT_EQ(results[4]["error"], "The download is missing");
    EXPECT_EQ(results[5]["error"], "Unknown files call");
    // Deleting an id with no download still answers ok.
    EXPECT_EQ(results[6]["value"], "ok");
    EXPECT_EQ(results[7]["value"], "ok");
    EXPECT_EQ(results[8]["status"], 404);
    // The delete also removed the record.
    EXPECT_TRUE(records().empty());
}

// One case: the link to click, the name and second toast expected, and the app the controller
// should end up showing.
struct SuiteFileCase {
    const char* link;
    const char* name;
    const char* toast;
    OfficeApp app;
};

class SuiteDownloadsTest : public DownloadsPagesTest,
                           public ::testing::WithParamInterface<SuiteFileCase> {};

TEST_P(SuiteDownloadsTest, AreKeptAndOpenedInTheirApp) {
    const SuiteFileCase& c = GetParam();
    download(c.link, 2);
    if (HasFatalFailure()) return;
    EXPECT_EQ(toasts(),
              (std::vector<std::string>{std::string("Downloading ") + c.name + "\u2026", c.toast}));
    // Its record is written once the copy, made off the main thread, has ended.
    EXPECT_TRUE(waitFor([&] { return recordNamed(c.name).has_value(); }));
    // A moment later the file WebKit wrote waits among the pending files for the app's page,
    // which is brought up.
    ASSERT_TRUE(waitFor([&] { return !context->pendingIncoming.empty(); }));
    // The pending entry carries the downloaded file's own name.
    EXPECT_EQ(context->pendingIncoming[0]["name"], c.name);
    EXPECT_TRUE(waitFor([&] { return controller->currentApp() == c.app; }));
}

// The case name is the link id, so the runs are named .../docx and .../zip.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SuiteDownloadsTest,
    ::testing::Values(
        SuiteFileCase{"docx", "letter.docx", "Opening in VX Office\u2026", OfficeApp::doc},
        SuiteFileCase{"zip", "bundle.zip", "Opening the archive in Files\u2026", OfficeApp::files}),
    [](const auto& info) { return std::string(info.param.link); });

// The site shown in a web block of the page: its downloads are the page's.
TEST_F(DownloadsPagesTest, ALinkInAWebBlockDownloadsForThePage) {
    // Installs web blocks on the context so the sync call can make the block.
    WebBlocks::install(*context);
    // One block with id "files" at 20,300, sized 500 by 380, inside a 900 by 700 clip, loading the
    // site's link page.
    const Json synced =
        runSteps(Json::array({{{"call",
                                {{"op", "web"},
                                 {"act", "sync"},
                                 {"clip", {{"x", 0}, {"y", 0}, {"w", 900}, {"h", 700}}},
                                 {"blocks", Json::array({{{"id", "files"},
                                                          {"url", site.url("/")},
                                                          {"x", 20},
                                                          {"y", 300},
                                                          {"w", 500},
                                                          {"h", 380}}})}}}}}));
    ASSERT_EQ(synced, Json::array({{{"value", "ok"}}})) << synced.dump();
    // A reference dynamic_cast throws std::bad_cast when the controller's blocks are of another
    // type.
    auto& blocks = dynamic_cast<WebBlocks&>(*controller->webBlocks());
    WebView* block = blocks.view("files");
    ASSERT_TRUE(block);
    // The block loads after the sync has answered, so this waits for its URL, the end of loading
    // and the link itself.
    ASSERT_TRUE(waitFor([&] {
        return block->url() == site.url("/") && !block->pageState().loading &&
               evaluate(*block, "!!document.getElementById('bare')").result == Json(true);
    }));

    ASSERT_EQ(evaluate(*block, "document.getElementById('bare').click(); true").result, Json(true));
    ASSERT_TRUE(waitFor([&] { return toasts().size() >= 2; }))
        << ::testing::PrintToString(toasts());
    ASSERT_TRUE(waitFor([&] { return router->pendingCount() == 0; }));
    EXPECT_EQ(toasts(), (std::vector<std::string>{"Downloading README\u2026",
                                                  "Saved to Files \u203a Downloads"}));
    const auto record = recordNamed("README");
    ASSERT_TRUE(record);
    // The source is the link's URL even though the block, not the site view, started the download.
    EXPECT_EQ((*record)["source"], site.url("/bare"));
    const auto kept = store->fileURL((*record)["id"].get<std::string>());
    ASSERT_TRUE(kept);
    EXPECT_EQ(readWholeFile(*kept), "bare");
}

// A kept suite document opened by the page goes to the app that opens it, under its own name.
TEST_F(DownloadsPagesTest, AKeptDocumentOpensInItsApp) {
    // Makes a file outside the download flow and hands it straight to router->keep.
    const fs::path file = context->paths.tempDir / "arrived" / "memo.docx";
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "PK memo";
    std::optional<Json> record;
    bool kept = false;
    // kept marks that the callback ran, apart from whether it gave a record.
    router->keep(file, site.url("/memo"), *controller, [&](std::optional<Json> made) {
        record = std::move(made);
        kept = true;
    });
    ASSERT_TRUE(waitFor([&] { return kept; }));
    ASSERT_TRUE(record);
    // The page goes to the app that opens the copy, so its own call is not waited for here.
    const Json call{{"op", "files"}, {"act", "openDownload"}, {"id", (*record)["id"]}};
    // Posts straight to the message handler instead of through runSteps, because the page moves to
    // another app and its reply is not awaited.
    ASSERT_EQ(evaluate(*controller->webView(),
                       "window.webkit.messageHandlers.vx.postMessage(" + call.dump() + "); true")
                  .result,
              Json(true));
    ASSERT_TRUE(waitFor([&] { return !context->pendingIncoming.empty(); }));
    EXPECT_EQ(context->pendingIncoming[0]["name"], "memo.docx");
    EXPECT_TRUE(waitFor([&] { return controller->currentApp() == OfficeApp::doc; }));
    // The kept file must stay after opening.
    EXPECT_TRUE(fs::exists(*store->fileURL((*record)["id"].get<std::string>())))
        << "the kept file stays";
}

}  // namespace
}  // namespace vx::e2e
