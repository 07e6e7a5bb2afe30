// The player link over the real platform: a controller in a real window sends panel requests to a
// stub player (StubPlayer.cpp) that logs what it reads and writes the events it is told to.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "BuildPaths.h"
#include "BridgeFixture.h"
#include "ToolRun.h"
#include "core/Files.h"
#include "core/Uuid.h"
#include "platform/PipeChildProcess.h"
#include "platform/gtk/GdkPictureDecoder.h"
#include "platform/gtk/GtkAppActivity.h"
#include "platform/gtk/GtkPanelView.h"
#include "player/PlayerProcess.h"
#include "workspace/DownloadRouter.h"
#include "workspace/DownloadStore.h"
#include "workspace/PanelRouter.h"
#include "workspace/PlayerHelper.h"

// Xlib last: its macros (None, Status, Bool) would clash with the headers above.
#include <X11/Xlib.h>

namespace vx::e2e {
namespace {

// One line of the stub's log: the pid of the stub process that wrote it, then the JSON command it
// read. logged() fills it and tests compare both parts.
struct LoggedLine {
    int pid = 0;
    Json command;
};

// Fixture wiring a real download store and router, a PlayerHelper started on the stub program, and
// a PanelRouter that builds Gtk panels into the shared context. It then loads the bridge page with
// its toast and download hooks replaced by recorders, so tests can watch the link from both the
// stub's log and the page.
class PlayerLinkTest : public BridgeFixture {
protected:
    // The program's downloads service: what the player hands over is kept for real.
    void prepareContext() override {
        // The store sits under the context's data root and shares the temp folder and platform
        // clock. The router gets that same store and the picture decoder, and installs itself into
        // the page services so the page's download calls reach it.
        store_ = std::make_shared<DownloadStore>(context->paths.dataRoot / "files" / "downloads",
                                                 context->paths.tempDir, platform.clock());
        context->downloads = store_;
        downloads_ = std::make_shared<DownloadRouter>(*context, store_, pictures_);
        downloads_->install(context->pageServices);
        context->downloadCenter = downloads_;
    }

    void SetUp() override {
        BridgeFixture::SetUp();
        // A fatal failure in the base setup leaves the context and window unusable, so the rest
        // would act on nothing.
        if (HasFatalFailure()) return;
        // The switched-off test checks that this file never appears, so only a started stub may
        // create it.
        log_ = folder / "stub.log";
        // Inherited by the stub through the environment it is started with.
        ::setenv("VX_STUB_PLAYER_LOG", log_.c_str(), 1);
        helper_ = makeHelper(stubPlayerProgram());
        context->player = helper_;
        // Panels that the window opens itself are real GtkPanelViews with platform web views. The
        // third part is left empty.
        FloatingPanel::Parts parts{[](const PanelViewConfiguration& configuration,
                                      PanelViewDelegate& delegate) -> std::unique_ptr<PanelView> {
                                       return std::make_unique<GtkPanelView>(configuration,
                                                                             delegate);
                                   },
                                   [this](WebViewConfiguration configuration) {
                                       return platform.makeWebView(std::move(configuration));
                                   },
                                   {}};
        // The router holds the helper, so a panel request goes to the player first. Only when the
        // player is off or missing does the window open its own panel, as the switched-off test
        // shows.
        router_ = std::make_shared<PanelRouter>(platform, *settings, helper_, std::move(parts));
        context->panels = router_;
        open("test/bridge.html", "window.__vxRunSteps");
        // Replaces the page's toast and download hooks with recorders. __toasts keeps each text in
        // order and __downloaded counts calls; tests poll both. The trailing true gives the script
        // a plain result.
        evaluate(*controller->webView(),
                 "window.__toasts = []; window.__downloaded = 0;"
                 // Written into the page too, so that a picture shows them.
                 "window.vxOrb = {toast(text) { window.__toasts.push(text);"
                 " const p = document.createElement('p'); p.textContent = text;"
                 " document.body.prepend(p); }};"
                 "window.vxDesktopDownloaded = () => { window.__downloaded += 1; }; true");
    }
    // Each context slot is swapped for a do-nothing placeholder before the test's own object is
    // released. This way the context holds none of them when the base fixture tears the window
    // down.
    void TearDown() override {
        router_.reset();
        if (context) {
            context->panels = std::make_shared<PanelRequests>();
            context->player = std::make_shared<NoPlayerLink>();
        }
        helper_.reset();
        if (context) context->downloadCenter = std::make_shared<DownloadCenter>();
        downloads_.reset();
        BridgeFixture::TearDown();
    }

    // Every helper shares activity_ and starts its child through PipeChildProcess on the main
    // queue. setHost ties it to the window's controller, whose frame later goes out as hostFrame.
    std::shared_ptr<PlayerHelper> makeHelper(const std::filesystem::path& program) {
        auto helper = std::make_shared<PlayerHelper>(
            *context, activity_, program,
            [this](const std::filesystem::path& path, ChildProcess::Events events) {
                return PipeChildProcess::start(platform.mainQueue(), path, std::move(events));
            });
        helper->setHost(controller);
        return helper;
    }

    // Reads the log fresh on each call, and a missing file gives an empty list. A line "4242
    // {"cmd":"active","on":true}" becomes pid 4242 with that object. A tail that does not parse
    // becomes a null Json but still counts as a line.
    std::vector<LoggedLine> logged() const {
        std::vector<LoggedLine> lines;
        std::ifstream in(log_);
        std::string text;
        while (std::getline(in, text)) {
            std::istringstream fields(text);
            LoggedLine line;
            fields >> line.pid;
            std::string rest;
            std::getline(fields >> std::ws, rest);
            line.command = parseJson(rest).value_or(Json());
            lines.push_back(line);
        }
        return lines;
    }
    // Polls the whole log until at least count lines are there, giving up at the limit of 20
    // passed to waitFor.
    bool waitForLines(std::size_t count) {
        return waitFor([&] { return logged().size() >= count; }, 20);
    }
    // Asks the stub to write these bytes unchanged to its output, as if they were player events.
    // The result is only whether the helper accepted the send.
    bool emit(const std::string& bytes) {
        return helper_->send({{"cmd", "emit"}, {"bytes", bytes}});
    }
    // Parses every .json file in the store's files/docs folder. An unreadable or unparsable file
    // gives a null Json, and a missing folder gives an empty list, because the error code is taken
    // instead of a throw.
    std::vector<Json> records() const {
        std::vector<Json> found;
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(storeFolder("files", "docs"), error)) {
            if (entry.path().extension() == ".json") {
                found.push_back(
                    parseJson(readWholeFile(entry.path()).value_or("")).value_or(Json()));
            }
        }
        return found;
    }
    // Lists every entry in the store's folder. A missing folder yields an empty list rather than
    // an exception.
    std::vector<std::filesystem::path> keptFiles() const {
        std::vector<std::filesystem::path> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(store_->dir(), error)) {
            found.push_back(entry.path());
        }
        return found;
    }
    // Makes the link start the real vx-player, its sites all on `sites`, its folders under ours.
    void useRealPlayer(const PlayerSites& sites) {
        const auto root = folder / "player";
        Json values = Json::object();
        for (const char* name : {"Netflix", "Prime Video", "JioHotstar", "YouTube"}) {
            values[std::string("vx.player.watch.origin.") + name] = sites.origin();
        }
        for (const char* name : {"WhatsApp", "Instagram", "Facebook"}) {
            values[std::string("vx.player.social.origin.") + name] = sites.origin();
        }
        std::filesystem::create_directories(root / "config" / "vxoffice");
        std::filesystem::create_directories(root / "tmp");
        std::ofstream(root / "config" / "vxoffice" / "vx-player.json") << values.dump();
        // The player inherits the environment: its own folders, and no session bus.
        for (const char* name : {"CONFIG", "DATA", "CACHE", "STATE"}) {
            const auto path = root / (std::string(name) == "CONFIG" ? "config" : name);
            ::setenv((std::string("XDG_") + name + "_HOME").c_str(), path.c_str(), 1);
        }
        ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root / "no-bus").string()).c_str(),
                 1);
        // The new helper starts the real player. The new router has empty Parts and is installed
        // as the context's panels, so the next panel request reaches the real program.
        helper_ = makeHelper(playerProgram());
        router_ =
            std::make_shared<PanelRouter>(platform, *settings, helper_, FloatingPanel::Parts{});
        context->panels = router_;
    }
    // Signal 0 only probes for the process. kill fails once no such pid exists, and that failure
    // is what waitFor waits for.
    bool processGone(int pid) {
        return waitFor([pid] { return ::kill(pid, 0) != 0; }, 20);
    }

    std::filesystem::path log_;
    GtkAppActivity activity_;
    std::shared_ptr<PlayerHelper> helper_;
    std::shared_ptr<PanelRouter> router_;
    GdkPictureDecoder pictures_;
    std::shared_ptr<DownloadStore> store_;
    std::shared_ptr<DownloadRouter> downloads_;
};

// The stub must log exactly two lines: "active" with a boolean first, then "show". The request's
// "question" arrives renamed as "query".
TEST_F(PlayerLinkTest, PanelRequestStartsThePlayerActiveFirstThenTheCommandWithTheWindowsFrame) {
    controller->handlePanel({{"kind", "watch"}, {"site", "Netflix"}, {"question", "space"}});
    ASSERT_TRUE(waitForLines(2));
    const auto lines = logged();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].command["cmd"], "active");
    EXPECT_TRUE(lines[0].command["on"].is_boolean());
    EXPECT_EQ(lines[0].pid, helper_->pid());
    const Json& command = lines[1].command;
    EXPECT_EQ(command["cmd"], "show");
    EXPECT_EQ(command["kind"], "watch");
    EXPECT_EQ(command["site"], "Netflix");
    EXPECT_EQ(command["query"], "space");
    const auto frame = window->placedFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 900);
    EXPECT_EQ(frame->height, 700);
    // hostFrame is the window's placed frame as [x, y, width, height].
    EXPECT_EQ(command["hostFrame"], Json::array({frame->x, frame->y, frame->width, frame->height}));
    // The same frame as the X server has the window, turned to y up on the 1600 x 1000 screen.
    const auto x = findXWindow(kWindowTitle);
    ASSERT_TRUE(x);
    EXPECT_NEAR(frame->x, x->rootFrame.x, 1);
    // The placed frame is y-up. A window whose X frame has y 50 and height 700 has maxY 750, so
    // its y is 1000 - 750 = 250.
    EXPECT_NEAR(frame->y, 1000 - x->rootFrame.maxY(), 1);
    // The player took it: no panel of the window's own.
    EXPECT_FALSE(router_->panel(*controller, PanelKind::watch));
}

// With the off setting, the request never reaches a player and the window opens its own watch
// panel.
TEST_F(PlayerLinkTest, SwitchedOffOrMissingPlayerStartsNothingAndThePanelOpensInTheWindow) {
    settings->set(PlayerHelper::kOffSetting, true);
    controller->handlePanel({{"kind", "watch"}, {"site", 0}});
    EXPECT_TRUE(router_->panel(*controller, PanelKind::watch));
    settings->set(PlayerHelper::kOffSetting, false);
    const auto notExecutable = folder / "vx-player";
    std::ofstream(notExecutable) << "#";
    ::chmod(notExecutable.c_str(), 0644);
    // A plain file with mode 0644, a path that does not exist, and a folder: each is refused
    // without starting a process. send returns false and pid stays 0.
    for (const auto& program : {notExecutable, folder / "missing", folder}) {
        SCOPED_TRACE(program);
        auto helper = makeHelper(program);
        EXPECT_FALSE(helper->isAvailable());
        EXPECT_FALSE(helper->send({{"cmd", "show"}, {"kind", "watch"}}));
        EXPECT_EQ(helper->pid(), 0);
    }
    pause(0.3);
    // No stub ran at all, including for the switched-off request, because only a stub writes the
    // log.
    EXPECT_FALSE(std::filesystem::exists(log_));
}

// After SIGKILL the link must notice the exit and reset pid to 0. The next send starts a new
// process, which logs its own "active" before the show.
TEST_F(PlayerLinkTest, AKilledPlayerIsReplacedAndTheNewOneHearsActiveFirst) {
    ASSERT_TRUE(helper_->send({{"cmd", "show"}, {"kind", "social"}}));
    ASSERT_TRUE(waitForLines(2));
    const int first = helper_->pid();
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_TRUE(waitFor([&] { return helper_->pid() == 0; }, 20)) << "the link never reset";
    ASSERT_TRUE(helper_->send({{"cmd", "show"}, {"kind", "social"}}));
    ASSERT_TRUE(waitForLines(4));
    const auto lines = logged();
    EXPECT_NE(lines[2].pid, first);
    EXPECT_EQ(lines[2].pid, helper_->pid());
    EXPECT_EQ(lines[2].command["cmd"], "active");
    EXPECT_EQ(lines[3].command["cmd"], "show");
}

// Two events in one write must both act.
TEST_F(PlayerLinkTest, EventsJoinedSplitOrEndingInCarriageReturnsActOnceInOrder) {
    ASSERT_TRUE(
        emit("{\"event\":\"shown\",\"kind\":\"watch\"}\n{\"event\":\"shown\",\"kind\":"
             "\"social\"}\n"));
    ASSERT_TRUE(waitFor([&] { return helper_->shown().size() == 2; }, 20));
    // Half an event; the pause makes sure it arrives in a separate read from its rest.
    ASSERT_TRUE(emit("{\"event\":\"hid"));
    pause(0.2);
    // Finishes the split event and ends it with \r\n. The lines after it, which are not JSON or
    // not an object, must leave the shown set alone. Only "watch" is hidden, so "social" is left.
    ASSERT_TRUE(
        emit("den\",\"kind\":\"watch\"}\r\nnot json\n[1]\n"
             "{\"event\":\"browser\",\"url\":\"http://127.0.0.1:9/x\"}\r\n"));
    ASSERT_TRUE(waitFor([&] { return helper_->shown() == std::set<std::string>{"social"}; }, 20));
}

TEST_F(PlayerLinkTest, ADownloadEventBecomesAStoredDownloadAndRefusedPathsKeepNothing) {
    // Shadows the fixture's folder: the player's own files go in a uniquely named folder under it.
    const auto folder = this->folder / "tmp" / ("vx-player-" + randomUuid());
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "clip.mp4") << "bytes";
    std::ofstream(this->folder / "secret.txt") << "not the player's";
    // A link to a file outside the player's folder, and a FIFO, are both meant to be refused.
    std::filesystem::create_symlink(this->folder / "secret.txt", folder / "link.txt");
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    const std::string refused = "Could not keep the download";
    // The FIFO must not block the window: a later event still acts.
    const struct {
        const char* name;
        std::string toast;
    } cases[] = {{"link.txt", refused},
                 {"pipe", refused},
                 {"clip.mp4", "Saved to Files \u203A Downloads: clip.mp4"}};
    std::vector<std::string> toasts;
    for (const auto& each : cases) {
        ASSERT_TRUE(emit(*line_protocol::messageLine({{"event", "download"},
                                                      {"path", (folder / each.name).string()},
                                                      {"site", "Netflix"}})));
        toasts.push_back(each.toast);
    }
    // The download hook counts all three events, refused ones included, so all three have been
    // handled.
    ASSERT_TRUE(waitForScript("window.__downloaded === 3"));
    EXPECT_EQ(evaluate(*controller->webView(), "window.__toasts").result, Json(toasts));

    // Only the regular file was kept: one copy, one record naming it and the site.
    const auto kept = keptFiles();
    ASSERT_EQ(kept.size(), 1u);
    const auto stored = records();
    ASSERT_EQ(stored.size(), 1u);
    const Json& record = stored[0];
    EXPECT_EQ(record["kind"], "download");
    EXPECT_EQ(record["name"], "clip.mp4");
    EXPECT_EQ(record["ext"], "mp4");
    // 5 is the length of "bytes".
    EXPECT_EQ(record["size"], 5);
    EXPECT_EQ(record["source"], "Netflix");
    // The stored copy is named by the record's id plus the original extension.
    EXPECT_EQ(kept[0].filename(), record["id"].get<std::string>() + ".mp4");
    EXPECT_EQ(readWholeFile(kept[0]), "bytes");
    EXPECT_EQ(store_->fileURL(record["id"].get<std::string>()), kept[0]);
    // The player's own copy is left to the player.
    EXPECT_TRUE(std::filesystem::exists(folder / "clip.mp4"));
}

// A web view created after the player starts WebKit helper processes. If they held the write end
// of the player's input, the player would never see it close and would keep running.
TEST_F(PlayerLinkTest, AResetPlayerEndsThoughWebViewsStartedProcessesMeanwhile) {
    ASSERT_TRUE(helper_->send({{"cmd", "show"}, {"kind", "watch"}}));
    ASSERT_TRUE(waitForLines(2));
    const int pid = helper_->pid();
    // A new web view starts WebKit's helper processes, which must not inherit the player's input.
    auto other = show(WebViewConfiguration{});
    other.view->load(pageUrl("test/bridge.html"), 30);
    pause(1.0);
    // The stub closes its output, and the link then resets. Once the link drops the player's
    // input, the player should exit.
    ASSERT_TRUE(helper_->send({{"cmd", "close-output"}}));
    ASSERT_TRUE(waitFor([&] { return helper_->pid() == 0; }, 20)) << "the link never reset";
    EXPECT_TRUE(processGone(pid)) << "the player still runs: its input stayed open";
}

// A stopped stub reads nothing, so its pipe fills. Each send carries about 1000 bytes and n counts
// them, for at most 400 tries. A send must be refused once the pipe is full instead of blocking.
TEST_F(PlayerLinkTest, AStoppedPlayerNeverHoldsUpTheWindow) {
    ASSERT_TRUE(helper_->send({{"cmd", "show"}, {"kind", "watch"}}));
    ASSERT_TRUE(waitForLines(2));
    const int pid = helper_->pid();
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    const std::string padding(1000, 'p');
    int accepted = 0;
    bool refused = false;
    for (int i = 0; i < 400 && !refused; ++i) {
        if (helper_->send({{"cmd", "show"}, {"kind", "watch"}, {"query", padding}, {"n", i}})) {
            ++accepted;
        } else {
            refused = true;
        }
    }
    EXPECT_TRUE(refused);
    // The page's bridge still answers while the player sleeps.
    const Json results = runSteps(Json::array({Json{{"call", {{"op", "dbx"}}}}}));
    EXPECT_EQ(results, Json::array({Json{{"error", "Unknown call: dbx"}}}));
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    // Once resumed, the stub reads the accepted commands in order after the first two lines, with
    // n going 0, 1, 2 and on.
    ASSERT_TRUE(waitForLines(2 + static_cast<std::size_t>(accepted)));
    const auto lines = logged();
    for (int i = 0; i < accepted; ++i) {
        ASSERT_EQ(lines[2 + static_cast<std::size_t>(i)].command["n"], i);
    }
}

// The real vx-player, its sites on a loopback server, started by a panel request.
TEST_F(PlayerLinkTest, ThePlayersWindowOpensFromAPanelRequest) {
    // Waits for the player's own X window to become viewable, then for its shown report, then for
    // at least one request to the loopback sites.
    PlayerSites sites;
    useRealPlayer(sites);
    controller->handlePanel({{"kind", "watch"}, {"site", "Netflix"}});
    ASSERT_NE(helper_->pid(), 0);
    ASSERT_TRUE(waitFor(
        [] {
            const auto window = findXWindow("Films & TV");
            return window && window->viewable;
        },
        30))
        << "the player's window never opened";
    ASSERT_TRUE(waitFor([&] { return helper_->shown().count("watch") != 0; }, 20))
        << "the player never reported its window shown";
    EXPECT_TRUE(waitFor([&] { return !sites.requests().empty(); }, 20));
    // A screenshot of the whole screen is taken only when the import tool exists.
    if (toolInstalled("import")) {
        std::filesystem::create_directories(outputDir());
        runTool({"import", "-window", "root", (outputDir() / "playerlink-joint.png").string()});
    }
}

// A file the real vx-player downloads from a loopback site becomes one of the program's downloads.
TEST_F(PlayerLinkTest, ADownloadInTheRealPlayerBecomesAStoredDownload) {
    PlayerSites sites;
    useRealPlayer(sites);
    // The site answers this search with an attachment.
    controller->handlePanel({{"kind", "watch"}, {"site", "Netflix"}, {"question", "download"}});
    ASSERT_NE(helper_->pid(), 0);
    ASSERT_TRUE(waitForScript("window.__downloaded === 1", 60)) << "no download reached the page";
    EXPECT_EQ(evaluate(*controller->webView(), "window.__toasts").result,
              Json::array({"Saved to Files \u203A Downloads: report.txt"}));
    const auto stored = records();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["name"], "report.txt");
    EXPECT_EQ(stored[0]["source"], "Netflix");
    const auto kept = store_->fileURL(stored[0]["id"].get<std::string>());
    ASSERT_TRUE(kept);
    // fileURL must give a path inside the store's folder that holds the downloaded bytes.
    EXPECT_EQ(kept->parent_path(), store_->dir());
    EXPECT_EQ(readWholeFile(*kept), "report bytes\n");
    if (toolInstalled("import")) {
        // Time for the page to draw the toast.
        pause(0.5);
        std::filesystem::create_directories(outputDir());
        runTool({"import", "-window", "root", (outputDir() / "playerlink-download.png").string()});
    }
}

TEST_F(PlayerLinkTest, FocusLeavingAndComingBackIsSentButMovingBetweenOurWindowsIsNot) {
    // The first "active" is only true if the window really had focus when the player started.
    ASSERT_TRUE(waitFor([&] { return window->isActive(); }, 10)) << "the window never got focus";
    ASSERT_TRUE(helper_->send({{"cmd", "show"}, {"kind", "watch"}}));
    ASSERT_TRUE(waitForLines(2));
    EXPECT_EQ(logged()[0].command, (Json{{"cmd", "active"}, {"on", true}}));
    // Another window of ours takes the focus: still active, nothing is sent.
    auto other = show(WebViewConfiguration{});
    ASSERT_TRUE(waitFor([&] { return other.window->isActive(); }, 10));
    pause(0.5);
    EXPECT_EQ(logged().size(), 2u);
    // The focus goes to another program's window, then comes back.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    const ::Window stranger =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 200, 0, 0, 0);
    XMapRaised(display, stranger);
    // XSync makes the map reach the server, and the pause lets it be mapped: X refuses input focus
    // for a window that is not viewable.
    XSync(display, False);
    pause(0.3);
    XSetInputFocus(display, stranger, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(waitForLines(3));
    EXPECT_EQ(logged()[2].command, (Json{{"cmd", "active"}, {"on", false}}));
    // Closing the connection also frees the stranger window it created. present() then brings
    // focus back to our window.
    XCloseDisplay(display);
    window->present();
    ASSERT_TRUE(waitForLines(4));
    const auto lines = logged();
    EXPECT_EQ(lines[3].command, (Json{{"cmd", "active"}, {"on", true}}));
    pause(0.5);
    // After the half second pause still only four lines, so each change was sent once.
    EXPECT_EQ(logged().size(), 4u) << "a change was sent more than once";
}

}  // namespace
}  // namespace vx::e2e
