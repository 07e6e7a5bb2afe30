// Links of an outside site followed in the real program's floating panel, web block and browser
// tab, from a loopback server speaking HTTP/1.0 or HTTP/1.1: which show in place, which download
// (by their Content-Disposition or by their address's file name), where each download ends, and
// how a body that ends before its announced length ends.
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "KvRecords.h"
#include "LoopbackServer.h"
#include "ProgramSandbox.h"
#include "core/Base64.h"
#include "core/Files.h"
#include "core/Json.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;
using Http = LoopbackServer::Http;

constexpr double kPageTimeoutSeconds = 60;
constexpr double kLinkTimeoutSeconds = 30;

enum class Surface { panel, block, tab };
// shown: the page loads in place; opened: downloaded, kept and handed to the suite app that
// opens it; kept: downloaded and kept; failed: downloaded, then reported as unfinished, with
// nothing kept or left behind.
enum class Outcome { shown, opened, kept, failed };

struct LinkCase {
    const char* name;
    Surface surface;
    Http http;
    // The link: its path and query.
    const char* link;
    const char* type;
    // The Content-Disposition header; empty for none.
    const char* disposition;
    // The body ends before its announced length.
    bool cut;
    Outcome outcome;
    // The downloaded file's name.
    const char* file;
    // Set: the body is that many bytes, sent a piece at a time, while a second window's page
    // measures its bridge.
    std::uint64_t streamed = 0;
};

std::ostream& operator<<(std::ostream& out, const LinkCase& c) {
    return out << c.name;
}

// A page that tells the server it was shown.
const std::string kShownPage =
    "<!doctype html><title>Shown</title><body style='font:22px sans-serif;background:#e8f0e4'>"
    "<h1>Shown in place</h1><img src='/report?shown' alt=''></body>";
const std::string kTable = "name,amount\nTea,3\nBread,2\n";
// The site's start page goes where its question says.
const std::string kStartPage =
    "<!doctype html><title>Site</title><script>"
    "const to = new URLSearchParams(location.search).get('q'); if (to) location.href = to;"
    "</script><body>Site</body>";
// A whole body: a page where the engine may show one, else a table.
const std::string& bodyOf(const LinkCase& c) {
    return std::string(c.type) == "text/html" ? kShownPage : kTable;
}
// What a body cut short announces and what it sends.
constexpr std::size_t kAnnounced = 100000;
const std::string kPart(4000, 'x');
// A name of 250 bytes, which the file system takes but the engine's own name for the file, with
// its suffix, would not; and the name it lands under, cut by whole characters (two bytes each)
// with its extension kept.
const std::string kLongName = std::string(120, 'n') + [] {
    std::string accents;
    for (int i = 0; i < 63; ++i) accents += "\u00e9";
    return accents;
}() + ".dat";
const std::string kLongAttachment = "attachment; filename*=UTF-8''" + [] {
    std::string encoded;
    for (unsigned char c : kLongName) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        encoded += c < 0x80 ? std::string(1, static_cast<char>(c)) : std::string(hex);
    }
    return encoded;
}();
const std::string kFittedName = kLongName.substr(0, 120 + 60 * 2) + ".dat";
constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;
// The bound on the other window's bridge at the 99th percentile while a large download is kept.
// The aim is under 100 ms; the check is ten times that, so that a loaded machine does not trip
// it, while a main thread held up for the copy (seconds for a gibibyte) still does.
constexpr double kBridgeP99BoundMs = 1000;

class ProgramDownloadsTest : public ::testing::TestWithParam<LinkCase> {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        const LinkCase& c = GetParam();
        site = std::make_unique<LoopbackServer>(
            [this](SoupServerMessage* message, const std::string& path, GHashTable*) {
                serve(message, path);
            },
            LoopbackServer::Where::ownThread, 0, c.http);
        ASSERT_NE(site->port(), 0);
        fs::copy_file(sandbox.www() / "desktop" / "downloads-driver.html",
                      sandbox.www() / "doc" / "index.html", fs::copy_options::overwrite_existing);
        // The apps that open the tables and the pages report the files they are given.
        for (const char* app : {"sheets", "lumra"}) {
            fs::copy_file(sandbox.www() / "desktop" / "opened-files.html",
                          sandbox.www() / app / "index.html", fs::copy_options::overwrite_existing);
        }
        if (c.streamed) {
            // A second window whose page measures its bridge.
            fs::copy_file(sandbox.www() / "desktop" / "bridge-pings.html",
                          sandbox.www() / "slides" / "index.html",
                          fs::copy_options::overwrite_existing);
            ASSERT_TRUE(sandbox.restoreWindowsOn({"doc/index.html", "slides/index.html"}));
        } else {
            ASSERT_TRUE(sandbox.restoreWindowOn("doc/index.html"));
        }
        const fs::path settings = sandbox.configHome() / "vxoffice" / "settings.json";
        fs::create_directories(settings.parent_path());
        ASSERT_TRUE(writeFileAtomically(settings,
                                        Json{{"vx.panel.ai.origin.ChatGPT", site->origin()}}.dump())
                        .ok());
        ASSERT_TRUE(sandbox.start());
        ASSERT_TRUE(records.waitFor("downloadsDriver", kPageTimeoutSeconds)) << "no page";
        if (c.streamed) {
            ASSERT_TRUE(records.waitFor("pingsReady", kPageTimeoutSeconds)) << "no second page";
        }
    }

    void TearDown() override {
        if (HasFailure()) {
            std::cerr << "--- program output\n" << sandbox.output() << "--- site requests\n";
            if (site) {
                for (const auto& request : site->requests()) std::cerr << request << "\n";
            }
        }
    }

    // The case's link and the site's start page.
    void serve(SoupServerMessage* message, const std::string& path) {
        const LinkCase& c = GetParam();
        const char* rawQuery = g_uri_get_query(soup_server_message_get_uri(message));
        const std::string asked = path + (rawQuery ? std::string("?") + rawQuery : "");
        if (path == "/report") {
            soup_server_message_set_status(message, 204, nullptr);
        } else if (asked == c.link) {
            std::vector<std::string> headers;
            if (*c.disposition)
                headers.push_back(std::string("Content-Disposition: ") + c.disposition);
            if (c.streamed) {
                site->stream(message, c.type, headers, c.streamed);
                return;
            }
            if (c.cut) {
                // Held open until the part has arrived: then the server goes.
                site->cutShort(message, c.type, headers, kPart, kAnnounced,
                               LoopbackServer::Framing::contentLength, true);
                return;
            }
            if (*c.disposition)
                LoopbackServer::header(message, "Content-Disposition", c.disposition);
            LoopbackServer::answer(message, 200, c.type, bodyOf(c));
        } else if (path == "/") {
            LoopbackServer::answer(message, 200, "text/html", kStartPage);
        } else {
            soup_server_message_set_status(message, 404, nullptr);
        }
    }

    // Hands `call` to the bridge through the page; its answer.
    Json order(const Json& call) {
        const int id = ++orders;
        EXPECT_TRUE(records.put("order", {{"id", id}, {"call", call}}));
        const auto done = records.waitFor("done", kPageTimeoutSeconds, [id](const Json& done) {
            return done.value("id", 0) == id;
        });
        EXPECT_TRUE(done) << "the page never handed on " << call.dump();
        return done.value_or(Json());
    }

    // Follows `url` on the surface.
    void follow(Surface surface, const std::string& url) {
        Json answer;
        switch (surface) {
            case Surface::panel:
                // The start page goes on to the link it is asked about.
                answer = order({{"op", "orb"},
                                {"act", "panel"},
                                {"kind", "ai"},
                                {"site", "ChatGPT"},
                                {"question", url.substr(site->origin().size())}});
                break;
            case Surface::block:
                answer = order({{"op", "web"},
                                {"act", "sync"},
                                {"clip", {{"x", 0}, {"y", 0}, {"w", 900}, {"h", 700}}},
                                {"blocks", Json::array({{{"id", "site"},
                                                         {"url", url},
                                                         {"x", 20},
                                                         {"y", 300},
                                                         {"w", 500},
                                                         {"h", 380}}})}});
                break;
            case Surface::tab:
                answer = order({{"op", "orb"}, {"act", "browser"}, {"url", url}, {"newTab", true}});
                break;
        }
        EXPECT_FALSE(answer.contains("error")) << answer.dump();
    }

    std::vector<std::string> toasts() const {
        const auto kept = records.get("toasts");
        return kept && kept->is_array() ? kept->get<std::vector<std::string>>()
                                        : std::vector<std::string>{};
    }
    bool waitForToasts(std::size_t count) const {
        return waitUntil([&] { return toasts().size() >= count; }, kLinkTimeoutSeconds);
    }
    // The kept downloads' records (the Files app's store also holds its sample documents).
    std::vector<Json> kept() const {
        std::vector<Json> found;
        std::error_code error;
        for (const auto& entry :
             fs::directory_iterator(sandbox.storeRoot() / "files" / "docs", error)) {
            if (entry.path().extension() != ".json") continue;
            if (auto text = readWholeFile(entry.path())) {
                auto record = parseJson(*text);
                if (record && record->value("kind", "") == "download") found.push_back(*record);
            }
        }
        return found;
    }
    std::optional<Json> keptNamed(const std::string& name) const {
        for (const auto& record : kept()) {
            if (record.value("name", "") == name) return record;
        }
        return std::nullopt;
    }
    // The folders made for single downloads that are still there.
    std::vector<fs::path> downloadFolders() const {
        std::vector<fs::path> found;
        std::error_code error;
        for (const auto& instance : fs::directory_iterator(sandbox.tempRoot(), error)) {
            std::error_code none;
            for (const auto& folder : fs::directory_iterator(instance.path() / "downloads", none))
                found.push_back(folder.path());
        }
        return found;
    }
    // Files of this name anywhere in the program's temporary folders.
    std::vector<fs::path> leftOver(const std::string& name) const {
        std::vector<fs::path> found;
        std::error_code error;
        for (auto entry = fs::recursive_directory_iterator(sandbox.tempRoot(), error);
             entry != fs::recursive_directory_iterator(); entry.increment(error)) {
            if (error) break;
            if (entry->path().filename() == name) found.push_back(entry->path());
        }
        return found;
    }

    ProgramSandbox sandbox;
    KvRecords records{sandbox.storeRoot()};
    std::unique_ptr<LoopbackServer> site;
    int orders = 0;
};

TEST_P(ProgramDownloadsTest, ALinkShowsOrDownloadsAndEndsAsTheUserExpects) {
    const LinkCase& c = GetParam();
    const std::string url = site->url(c.link);
    const std::string file = c.file;
    // A tab's toasts go to the browser's own bar, not to the page (the screenshot shows them).
    const bool pageToasts = c.surface != Surface::tab;
    follow(c.surface, url);
    if (HasFailure()) return;

    switch (c.outcome) {
        case Outcome::shown: {
            ASSERT_TRUE(
                waitUntil([&] { return site->count("/report?shown") > 0; }, kLinkTimeoutSeconds))
                << "the page was not shown";
            EXPECT_TRUE(kept().empty());
            EXPECT_TRUE(toasts().empty()) << ::testing::PrintToString(toasts());
            break;
        }
        case Outcome::opened: {
            const auto opened = records.waitFor("openedFiles", kLinkTimeoutSeconds);
            ASSERT_TRUE(opened) << "no app was given the file; toasts "
                                << ::testing::PrintToString(toasts());
            const auto pending = parseJson((*opened)["pending"].get<std::string>());
            ASSERT_TRUE(pending && pending->is_array() && pending->size() == 1) << opened->dump();
            EXPECT_EQ((*pending)[0]["name"], file);
            EXPECT_EQ((*opened)["fetched"][0]["b64"], base64::encode(bodyOf(c)));
            const auto record = keptNamed(file);
            ASSERT_TRUE(record) << file << " was not kept";
            EXPECT_EQ((*record)["source"], url);
            EXPECT_EQ((*record)["size"], bodyOf(c).size());
            if (pageToasts) {
                EXPECT_EQ(toasts(), (std::vector<std::string>{"Downloading " + file + "\u2026",
                                                              "Opening in VX Office\u2026"}));
            }
            break;
        }
        case Outcome::kept: {
            ASSERT_TRUE(waitUntil([&] { return keptNamed(file).has_value(); }, kLinkTimeoutSeconds))
                << file << " was not kept";
            if (pageToasts) {
                ASSERT_TRUE(waitForToasts(2));
                EXPECT_EQ(toasts(), (std::vector<std::string>{"Downloading " + file + "\u2026",
                                                              "Saved to Files \u203a Downloads"}));
            }
            // Once kept, the engine's copy goes with the folder it was written to.
            EXPECT_TRUE(waitUntil([&] { return downloadFolders().empty(); }, kLinkTimeoutSeconds))
                << ::testing::PrintToString(downloadFolders());
            EXPECT_TRUE(leftOver(file).empty());
            break;
        }
        case Outcome::failed: {
            // The engine writes what came; then the server goes.
            ASSERT_TRUE(waitUntil([&] { return !leftOver(file).empty(); }, kLinkTimeoutSeconds))
                << "no download began";
            site->closeHeld();
            if (pageToasts) {
                ASSERT_TRUE(waitForToasts(2)) << ::testing::PrintToString(toasts());
                const auto shown = toasts();
                ASSERT_EQ(shown.size(), 2u) << ::testing::PrintToString(shown);
                EXPECT_EQ(shown[0], "Downloading " + file + "\u2026");
                EXPECT_TRUE(shown[1].starts_with("The download didn't finish: ")) << shown[1];
                EXPECT_GT(shown[1].size(), std::string("The download didn't finish: ").size());
            }
            // The part goes as the failure is reported: nothing was kept or opened by then.
            EXPECT_TRUE(waitUntil([&] { return leftOver(file).empty(); }, kLinkTimeoutSeconds))
                << "the part stayed";
            EXPECT_TRUE(waitUntil([&] { return downloadFolders().empty(); }, kLinkTimeoutSeconds))
                << ::testing::PrintToString(downloadFolders());
            EXPECT_FALSE(keptNamed(file)) << file << " was kept";
            EXPECT_FALSE(records.get("openedFiles")) << "an app was given the part";
            break;
        }
    }
    // The window as it ends, after a few frames were drawn.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    sandbox.screenshot(std::string("downloads-") + c.name + ".png");
}

// A large download is kept while another window's page keeps using its bridge: the copy never
// holds up the main thread.
class ProgramLargeDownloadTest : public ProgramDownloadsTest {};

TEST_P(ProgramLargeDownloadTest, IsKeptWhileAnotherWindowsBridgeAnswers) {
    const LinkCase& c = GetParam();
    const std::string file = c.file;
    ASSERT_TRUE(records.put("pingPhase", "measure"));
    follow(c.surface, site->url(c.link));
    if (HasFailure()) return;
    constexpr double kLargeTimeoutSeconds = 600;
    ASSERT_TRUE(waitUntil([&] { return keptNamed(file).has_value(); }, kLargeTimeoutSeconds))
        << file << " was not kept; toasts " << ::testing::PrintToString(toasts());
    ASSERT_TRUE(waitForToasts(2));
    EXPECT_EQ(toasts().back(), "Saved to Files \u203a Downloads");
    EXPECT_EQ((*keptNamed(file))["size"], c.streamed);
    EXPECT_TRUE(waitUntil([&] { return downloadFolders().empty(); }, kLinkTimeoutSeconds));
    ASSERT_TRUE(records.put("pingPhase", "report"));
    const auto report = records.waitFor("pingReport", kPageTimeoutSeconds);
    ASSERT_TRUE(report && report->is_array()) << "no report";
    std::vector<double> samples = report->get<std::vector<double>>();
    ASSERT_GT(samples.size(), 50u);
    std::sort(samples.begin(), samples.end());
    const double p99 =
        samples[std::min(samples.size() - 1, static_cast<std::size_t>(0.99 * samples.size()))];
    std::cout << "other window's bridge while " << c.streamed / (1024 * 1024)
              << " MiB downloaded and kept: " << samples.size() << " calls, median "
              << samples[samples.size() / 2] << " ms, p99 " << p99 << " ms, longest "
              << samples.back() << " ms\n";
    EXPECT_LT(p99, kBridgeP99BoundMs);
    sandbox.screenshot(std::string("downloads-") + c.name + ".png");
}

INSTANTIATE_TEST_SUITE_P(Large, ProgramLargeDownloadTest,
                         ::testing::Values(LinkCase{
                             "BlockGibibyteHttp11", Surface::block, Http::v1_1, "/large.bin",
                             "application/octet-stream", "attachment; filename=\"large.bin\"",
                             false, Outcome::kept, "large.bin", kGiB}),
                         [](const auto& info) { return std::string(info.param.name); });

// Row names: where, what, how it ends, the server's HTTP version.
INSTANTIATE_TEST_SUITE_P(
    Links, ProgramDownloadsTest,
    ::testing::Values(
        // A table or a Lumra page is downloaded by its address's file name alone.
        LinkCase{"PanelTableHttp10", Surface::panel, Http::v1_0, "/files/table.csv", "text/plain",
                 "", false, Outcome::opened, "table.csv"},
        LinkCase{"PanelLumraPageHttp11", Surface::panel, Http::v1_1, "/page.vxl", "text/html", "",
                 false, Outcome::opened, "page.vxl"},
        LinkCase{"BlockTableHttp11", Surface::block, Http::v1_1, "/table.csv", "text/plain", "",
                 false, Outcome::opened, "table.csv"},
        LinkCase{"BlockLumraPageHttp10", Surface::block, Http::v1_0, "/page.vxl", "text/html", "",
                 false, Outcome::opened, "page.vxl"},
        LinkCase{"TabTableWithQueryHttp10", Surface::tab, Http::v1_0, "/data/table.csv?v=2",
                 "text/plain", "", false, Outcome::opened, "table.csv"},
        LinkCase{"TabLumraPageHttp11", Surface::tab, Http::v1_1, "/page.vxl", "text/html", "",
                 false, Outcome::opened, "page.vxl"},
        // Other pages show in place, whatever their address ends with.
        LinkCase{"PanelPageHttp11", Surface::panel, Http::v1_1, "/page.html", "text/html", "",
                 false, Outcome::shown, ""},
        LinkCase{"BlockBarePageHttp10", Surface::block, Http::v1_0, "/page", "text/html", "", false,
                 Outcome::shown, ""},
        LinkCase{"TabPageHttp10", Surface::tab, Http::v1_0, "/export.csv.html", "text/html", "",
                 false, Outcome::shown, ""},
        // The attachment's own name wins over the address.
        LinkCase{"PanelAttachmentHttp10", Surface::panel, Http::v1_0, "/get.csv?id=7",
                 "application/octet-stream", "attachment; filename=\"notes.dat\"", false,
                 Outcome::kept, "notes.dat"},
        LinkCase{"BlockAttachedTableHttp11", Surface::block, Http::v1_1, "/export?id=7", "text/csv",
                 "attachment; filename=\"report.csv\"", false, Outcome::opened, "report.csv"},
        LinkCase{"TabAttachmentHttp11", Surface::tab, Http::v1_1, "/get?id=7", "text/plain",
                 "Attachment; filename=\"notes.dat\"", false, Outcome::kept, "notes.dat"},
        // A name the file system takes lands shortened to what the engine can write.
        LinkCase{"BlockLongNameHttp11", Surface::block, Http::v1_1, "/long",
                 "application/octet-stream", kLongAttachment.c_str(), false, Outcome::kept,
                 kFittedName.c_str()},
        // A body that ends before its announced length is no download, whichever version.
        LinkCase{"PanelCutAttachmentHttp10", Surface::panel, Http::v1_0, "/cut", "text/plain",
                 "attachment; filename=\"cut.dat\"", true, Outcome::failed, "cut.dat"},
        LinkCase{"PanelCutAttachmentHttp11", Surface::panel, Http::v1_1, "/cut", "text/plain",
                 "attachment; filename=\"cut.dat\"", true, Outcome::failed, "cut.dat"},
        LinkCase{"BlockCutTableHttp10", Surface::block, Http::v1_0, "/cut.csv", "text/plain", "",
                 true, Outcome::failed, "cut.csv"},
        LinkCase{"BlockCutAttachmentHttp11", Surface::block, Http::v1_1, "/cut",
                 "application/octet-stream", "attachment; filename=\"cut.dat\"", true,
                 Outcome::failed, "cut.dat"},
        LinkCase{"TabCutAttachmentHttp10", Surface::tab, Http::v1_0, "/cut",
                 "application/octet-stream", "attachment; filename=\"cut.dat\"", true,
                 Outcome::failed, "cut.dat"},
        LinkCase{"TabCutTableHttp11", Surface::tab, Http::v1_1, "/cut.csv", "text/plain", "", true,
                 Outcome::failed, "cut.csv"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx::e2e
