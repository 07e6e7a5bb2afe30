/*
 * Tests PlayerHelper, which starts an external player program on demand and talks to it in JSON
 * lines: commands are written to the child's input and events are parsed from its output. The
 * fixture replaces process start with a lambda that records each start and returns a
 * FakeChildProcess sharing a FakeChild record, so a test can read the written lines, stop the
 * child, refuse writes, or push output and end events through the captured Events. FakeActivity
 * raises app activity changes, RecordingDownloads keeps or refuses files, and RecordingBrowser
 * records tab openings. The host WebViewController sits in a fake window placed at (10, 20, 800,
 * 600), and the scripts it runs are read back from the fake page behind it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "core/Uuid.h"
#include "fakes/ContextFixture.h"
#include "fakes/FakeWindowScene.h"
#include "fakes/RecordingBrowser.h"
#include "platform/AppActivity.h"
#include "webhost/WebViewController.h"
#include "workspace/PlayerHelper.h"

namespace vx::test {
namespace {

namespace lp = line_protocol;

// A started player: what was written to it, and whether it still runs and takes writes.
struct FakeChild {
    // The callbacks the helper passed at start; tests call output and ended on them to act as the
    // child.
    ChildProcess::Events events;
    std::vector<std::string> written;
    bool running = true;
    // When false, write refuses the bytes and returns false, standing for a child that no longer
    // takes input.
    bool takes = true;
    // Set by the FakeChildProcess destructor, so a test can see that the helper let go of this
    // player.
    bool gone = false;

    // The lines written, parsed.
    std::vector<Json> lines() const {
        std::vector<Json> parsed;
        // A fresh LineBuffer joins all writes, so a line split over several writes parses once;
        // parseJson is dereferenced, so every written line must be valid JSON.
        LineBuffer buffer;
        for (const auto& bytes : written) {
            for (const auto& line : buffer.append(bytes)) parsed.push_back(*parseJson(line));
        }
        return parsed;
    }
};

class FakeChildProcess final : public ChildProcess {
public:
    // The FakeChild is shared with the fixture's children_, so it outlives this process object and
    // can still record gone.
    FakeChildProcess(std::shared_ptr<FakeChild> child, int pid) : child_(child), pid_(pid) {}
    ~FakeChildProcess() override { child_->gone = true; }
    int pid() const override { return pid_; }
    bool isRunning() const override { return child_->running; }
    // Only while takes is set are the bytes recorded, as one entry per write.
    bool write(std::string_view bytes) override {
        if (!child_->takes) return false;
        child_->written.emplace_back(bytes);
        return true;
    }

private:
    std::shared_ptr<FakeChild> child_;
    int pid_;
};

class FakeActivity final : public AppActivity {
public:
    bool isActive() const override { return active; }
    // Keeps the callback the helper registers so a test can raise an activity change by calling
    // changed directly.
    void setOnChanged(std::function<void(bool)> changed) override { this->changed = changed; }
    bool active = true;
    std::function<void(bool)> changed;
};

// A (kept) download the store of the test takes or refuses.
struct KeptDownload {
    std::filesystem::path file;
    std::string source;
};

class RecordingDownloads final : public DownloadCenter {
public:
    // Records the file and source, then answers at once: an object with the file's name when takes
    // is set, nullopt otherwise, which leads to the failure toast.
    void keep(const std::filesystem::path& file, const std::string& source,
              WebViewController& /*host*/, std::function<void(std::optional<Json>)> done) override {
        kept.push_back({file, source});
        done(takes ? std::optional<Json>(Json{{"name", file.filename().string()}}) : std::nullopt);
    }
    bool takes = true;
    std::vector<KeptDownload> kept;
};

class PlayerHelperTest : public ContextFixture {
protected:
    // The browser and download center are put in the context before the controller is created, and
    // an executable file is written at program_ so the helper counts as available by default.
    PlayerHelperTest() : ContextFixture("vx-player-link-") {
        context_.browser = browser_;
        context_.downloadCenter = downloads_;
        std::ofstream(program_) << "player";
        ::chmod(program_.c_str(), 0755);
        controller_ = WebViewController::create(context_, std::nullopt);
        controller_->loadView();
        controller_->setScene(scene_);
        // A placed frame 800 wide is over the 100 limit, so commands carry hostFrame [10, 20, 800,
        // 600].
        window().setPlacedFrame(Rect{10, 20, 800, 600});
        // helper_ is a member built before this body runs; setHost ties it to the page whose
        // scripts the tests read.
        helper_->setHost(controller_);
    }
    // Drops still-queued platform tasks so none runs against fixture members after they are
    // destroyed.
    ~PlayerHelperTest() override { platform_.queue().discardPending(); }

    FakeWindow& window() { return static_cast<FakeWindow&>(scene_->window()); }
    // The player started most recently.
    FakeChild& child() { return *children_.back(); }
    // Delivers the player's output in these pieces, each as one read.
    void output(const std::vector<std::string>& pieces, std::size_t child = 0) {
        // Each piece goes through the child's output callback as a separate read, so line framing
        // across reads is exercised.
        for (const auto& piece : pieces) children_.at(child)->events.output(piece);
    }
    std::vector<std::string> pageScripts() {
        return platform_.webViewBehind(controller_->webView())->scriptSources();
    }
    bool pageRan(const std::string& script) {
        const auto scripts = pageScripts();
        return std::find(scripts.begin(), scripts.end(), script) != scripts.end();
    }
    // A file where the player puts a download.
    std::filesystem::path downloadFile(const std::string& name = "clip.mp4") {
        // Builds the layout whose files are kept: a plain file directly in a folder named
        // "vx-player-" plus a fresh uuid under folder_/player.
        const auto folder = folder_ / "player" / ("vx-player-" + randomUuid());
        std::filesystem::create_directories(folder);
        std::ofstream(folder / name) << "bytes";
        return folder / name;
    }

    std::filesystem::path program_ = folder_ / "vx-player";
    FakeActivity activity_;
    std::shared_ptr<RecordingBrowser> browser_ = std::make_shared<RecordingBrowser>();
    std::shared_ptr<RecordingDownloads> downloads_ = std::make_shared<RecordingDownloads>();
    std::vector<std::shared_ptr<FakeChild>> children_;
    std::vector<std::filesystem::path> started_;
    bool startFails_ = false;
    // The start function records every program asked for and returns nullptr while startFails_ is
    // set; otherwise it stores the Events in a new FakeChild and gives the process pid 100 plus
    // the child count, so the first player is pid 101.
    std::shared_ptr<PlayerHelper> helper_ = std::make_shared<PlayerHelper>(
        context_, activity_, program_,
        [this](const std::filesystem::path& program,
               ChildProcess::Events events) -> std::unique_ptr<ChildProcess> {
            started_.push_back(program);
            if (startFails_) return nullptr;
            children_.push_back(std::make_shared<FakeChild>());
            children_.back()->events = std::move(events);
            return std::make_unique<FakeChildProcess>(children_.back(),
                                                      static_cast<int>(100 + children_.size()));
        });
    std::shared_ptr<FakeWindowScene> scene_ = std::make_shared<FakeWindowScene>();
    std::shared_ptr<WebViewController> controller_;
};

// A show command for the first watch site, reused as the usual way to start or reach a player.
const Json kShowWatch{{"cmd", "show"}, {"kind", "watch"}, {"site", "Netflix"}};

// A new player first gets an "active" line from FakeActivity, then the command with hostFrame
// added as [x, y, width, height].
TEST_F(PlayerHelperTest, FirstCommandFollowsTheActiveLineAndCarriesTheWindowsFrame) {
    ASSERT_TRUE(helper_->send(kShowWatch));
    ASSERT_EQ(started_, std::vector<std::filesystem::path>{program_});
    Json expected = kShowWatch;
    expected["hostFrame"] = Json::array({10, 20, 800, 600});
    EXPECT_EQ(child().lines(), (std::vector<Json>{{{"cmd", "active"}, {"on", true}}, expected}));
    // The same player takes the next command: no second start, no second "active".
    ASSERT_TRUE(helper_->send({{"cmd", "hide"}, {"kind", "watch"}}));
    EXPECT_EQ(started_.size(), 1u);
    // Three lines in all: active, the show and the hide.
    EXPECT_EQ(child().lines().size(), 3u);
}

TEST_F(PlayerHelperTest, ActiveLineSaysWhetherTheProgramIsActiveAtTheStart) {
    activity_.active = false;
    ASSERT_TRUE(helper_->send(kShowWatch));
    EXPECT_EQ(child().lines().front(), (Json{{"cmd", "active"}, {"on", false}}));
}

// hostFrame is added only when the host has a scene whose window has a placed frame wider than
// 100: width 100 leaves it out, width 101 adds it. Each case sets a new host controller before
// sending.
TEST_F(PlayerHelperTest, HostFrameOnlyForAKnownFrameWiderThanAHundred) {
    struct Case {
        const char* name;
        std::optional<Rect> placed;
        bool hasScene;
        bool carriesFrame;
    };
    const Case cases[] = {
        {"unknown position (no placed frame)", std::nullopt, true, false},
        {"exactly a hundred wide", Rect{0, 0, 100, 500}, true, false},
        {"a hundred and one wide", Rect{5, 6, 101, 500}, true, true},
        {"no window", Rect{0, 0, 800, 600}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window().setPlacedFrame(c.placed);
        auto controller = WebViewController::create(context_, std::nullopt);
        if (c.hasScene) controller->setScene(scene_);
        helper_->setHost(controller);
        ASSERT_TRUE(helper_->send(kShowWatch));
        // Every case after the first reaches the same running player, so only the last written
        // line belongs to this case.
        const Json last = child().lines().back();
        ASSERT_EQ(last.contains("hostFrame"), c.carriesFrame);
        if (c.carriesFrame) {
            EXPECT_EQ(last["hostFrame"],
                      Json::array({c.placed->x, c.placed->y, c.placed->width, c.placed->height}));
        }
    }
}

TEST_F(PlayerHelperTest, CommandWithoutHostGoesWithoutFrame) {
    // An empty host still lets the command go, exactly as given.
    helper_->setHost({});
    ASSERT_TRUE(helper_->send(kShowWatch));
    EXPECT_EQ(child().lines().back(), kShowWatch);
}

// The off switch disables the helper only when it is the Boolean true; false and non-Boolean
// values count as unset. The program must also be a file with execute permission, not a folder.
TEST_F(PlayerHelperTest, AvailabilityNeedsTheSwitchOnAndAnExecutableProgram) {
    enum class Program { executable, notExecutable, folder, missing };
    struct Case {
        const char* name;
        Json off;
        Program program;
        bool available;
    };
    const Case cases[] = {
        {"installed, switch unset", nullptr, Program::executable, true},
        {"switched off", true, Program::executable, false},
        {"switch false", false, Program::executable, true},
        {"switch not a Boolean counts as unset", "yes", Program::executable, true},
        {"not executable", nullptr, Program::notExecutable, false},
        {"a folder where the program should be", nullptr, Program::folder, false},
        {"missing", nullptr, Program::missing, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears whatever the previous case left at program_ before making this case's kind of
        // program.
        std::filesystem::remove_all(program_);
        if (c.program == Program::folder) {
            std::filesystem::create_directory(program_);
            ::chmod(program_.c_str(), 0755);
        } else if (c.program != Program::missing) {
            std::ofstream(program_) << "player";
            ::chmod(program_.c_str(), c.program == Program::executable ? 0755 : 0644);
        }
        settings_.set(PlayerHelper::kOffSetting, c.off);
        EXPECT_EQ(helper_->isAvailable(), c.available);
        const std::size_t starts = started_.size();
        // send answers the same as isAvailable, and when unavailable the start function is never
        // called.
        EXPECT_EQ(helper_->send(kShowWatch), c.available);
        // Unavailable: nothing is started.
        if (!c.available) {
            EXPECT_EQ(started_.size(), starts);
        }
    }
}

// A start returning nullptr makes send false and leaves pid at 0; once a player runs, a write it
// refuses also makes send false.
TEST_F(PlayerHelperTest, FailedStartOrRefusedWriteAnswersFalse) {
    startFails_ = true;
    EXPECT_FALSE(helper_->send(kShowWatch));
    EXPECT_EQ(helper_->pid(), 0);
    startFails_ = false;
    ASSERT_TRUE(helper_->send(kShowWatch));
    child().takes = false;
    EXPECT_FALSE(helper_->send(kShowWatch));
    EXPECT_FALSE(helper_->send(Json::array({1, 2})));
}

// After the "shown" event the helper reports watch as shown.
TEST_F(PlayerHelperTest, EndOfOutputResetsOnlyThePlayerWhoseOutputEnded) {
    ASSERT_TRUE(helper_->send(kShowWatch));
    output({R"({"event":"shown","kind":"watch"})"
            "\n"});
    EXPECT_EQ(helper_->shown(), std::set<std::string>{"watch"});
    // The first player is found gone at the next command: a second one starts, its first line
    // "active" again.
    children_[0]->running = false;
    ASSERT_TRUE(helper_->send(kShowWatch));
    ASSERT_EQ(children_.size(), 2u);
    EXPECT_TRUE(children_[0]->gone);
    EXPECT_EQ(children_[1]->lines().front()["cmd"], "active");
    EXPECT_TRUE(helper_->shown().empty());
    const int second = helper_->pid();
    // The first player's late output and end touch nothing of the second.
    output({R"({"event":"shown","kind":"social"})"
            "\n"},
           0);
    children_[0]->events.ended();
    EXPECT_EQ(helper_->pid(), second);
    EXPECT_TRUE(helper_->shown().empty());
    EXPECT_FALSE(children_[1]->gone);
    // The second player's own end resets the link; the next command starts a third.
    children_[1]->events.ended();
    EXPECT_EQ(helper_->pid(), 0);
    EXPECT_TRUE(children_[1]->gone);
    ASSERT_TRUE(helper_->send(kShowWatch));
    EXPECT_EQ(children_.size(), 3u);
    EXPECT_EQ(children_[2]->lines().front()["cmd"], "active");
}

// Half a line from the first player is dropped with it: the rest arriving from the second player
// is not joined to it, so nothing is shown.
TEST_F(PlayerHelperTest, ResetDropsHalfALine) {
    ASSERT_TRUE(helper_->send(kShowWatch));
    output({R"({"event":"sho)"});
    child().events.ended();
    ASSERT_TRUE(helper_->send(kShowWatch));
    output({R"(wn","kind":"watch"})"
            "\n"},
           1);
    EXPECT_TRUE(helper_->shown().empty());
}

// Activity changes are written as "active" lines while a player runs; after it ends, a change
// neither starts a player nor writes anything.
TEST_F(PlayerHelperTest, ActivityChangesGoToARunningPlayerOnly) {
    ASSERT_TRUE(helper_->send(kShowWatch));
    ASSERT_TRUE(activity_.changed);
    activity_.changed(false);
    activity_.changed(true);
    const auto lines = child().lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], (Json{{"cmd", "active"}, {"on", false}}));
    EXPECT_EQ(lines[3], (Json{{"cmd", "active"}, {"on", true}}));
    child().events.ended();
    activity_.changed(false);
    // No player is started for it.
    EXPECT_EQ(children_.size(), 1u);
    EXPECT_EQ(child().lines().size(), 4u);
}

// The cases show a carriage return before the line feed is accepted, an unended line waits, empty,
// malformed or non-object lines are dropped without stopping later lines, and "hidden" removes
// what "shown" added.
TEST_F(PlayerHelperTest, EventsAreFramedAcrossReads) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::set<std::string> shown;
    };
    const Case cases[] = {
        {"two events in one read",
         {"{\"event\":\"shown\",\"kind\":\"watch\"}\n{\"event\":\"shown\",\"kind\":\"social\"}\n"},
         {"social", "watch"}},
        {"one event over three reads",
         {"{\"event\":\"sh", "own\",\"kind\":", "\"watch\"}\n"},
         {"watch"}},
        {"in order: shown then hidden",
         {"{\"event\":\"shown\",\"kind\":\"watch\"}\n{\"event\":\"hidden\",\"kind\":\"watch\"}\n"},
         {}},
        {"carriage return before the line feed",
         {"{\"event\":\"shown\",\"kind\":\"watch\"}\r\n"},
         {"watch"}},
        {"a line not yet ended waits", {"{\"event\":\"shown\",\"kind\":\"watch\"}"}, {}},
        {"empty and malformed lines are dropped, the rest still act",
         {"\n\r\n[1]\n3\n\"text\"\nnot "
          "json\n{\"event\":\n{\"event\":\"shown\",\"kind\":\"watch\"}\n"},
         {"watch"}},
        {"unknown events and missing or mistyped keys are ignored",
         {"{\"event\":\"grow\",\"kind\":\"watch\"}\n{\"event\":\"shown\"}\n"
          "{\"event\":\"shown\",\"kind\":7}\n{\"event\":5,\"kind\":\"watch\"}\n"
          "{\"kind\":\"watch\"}\n{\"event\":\"ready\"}\n"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts a fresh player, since the one before ended at the end of its case, and
        // feeds output to that newest child.
        ASSERT_TRUE(helper_->send(kShowWatch));
        output(c.pieces, children_.size() - 1);
        EXPECT_EQ(helper_->shown(), c.shown);
        child().events.ended();
    }
}

// A browser event with a text url opens it in a new tab of the host's browser, with no query and
// skipHandOver set; a non-text or missing url is ignored.
TEST_F(PlayerHelperTest, BrowserEventOpensANewTabOfTheHostsBrowser) {
    ASSERT_TRUE(helper_->send(kShowWatch));
    output({"{\"event\":\"browser\",\"url\":\"https://example.test/a\"}\n",
            "{\"event\":\"browser\",\"url\":7}\n{\"event\":\"browser\"}\n"});
    ASSERT_EQ(browser_->openings.size(), 1u);
    EXPECT_EQ(browser_->openings[0].controller, controller_.get());
    EXPECT_EQ(browser_->openings[0].url, "https://example.test/a");
    EXPECT_EQ(browser_->openings[0].query, std::nullopt);
    EXPECT_TRUE(browser_->openings[0].newTab);
    EXPECT_TRUE(browser_->openings[0].skipHandOver);
    // Without a live host the event is dropped.
    controller_.reset();
    output({"{\"event\":\"browser\",\"url\":\"https://example.test/b\"}\n"});
    EXPECT_EQ(browser_->openings.size(), 1u);
}

// The "name" field is sent but the kept file and toast take the name from the path; site is left
// out when null.
Json downloadEvent(const std::filesystem::path& path, const Json& site = "Netflix") {
    Json event{{"event", "download"}, {"path", path.string()}, {"name", "ignored"}};
    if (!site.is_null()) event["site"] = site;
    return event;
}

// Run in the page after each handled download, whether it was kept or not.
const char* const kTold = "window.vxDesktopDownloaded && window.vxDesktopDownloaded()";

// Source is the site text, or "Social" when site is missing or not text; the page gets the success
// or failure toast and then kTold, in that order.
TEST_F(PlayerHelperTest, DownloadEventKeepsAPlainFileAndTellsThePage) {
    struct Case {
        const char* name;
        Json site;
        bool storeTakes;
        std::string source;
        std::string toast;
    };
    const Case cases[] = {
        {"kept", "Netflix", true, "Netflix",
         "window.vxOrb && window.vxOrb.toast(\"Saved to Files \u203A Downloads: clip.mp4\")"},
        {"no site: from Social", nullptr, true, "Social",
         "window.vxOrb && window.vxOrb.toast(\"Saved to Files \u203A Downloads: clip.mp4\")"},
        {"site not text: from Social", 4, true, "Social",
         "window.vxOrb && window.vxOrb.toast(\"Saved to Files \u203A Downloads: clip.mp4\")"},
        {"the store keeps nothing", "Netflix", false, "Netflix",
         "window.vxOrb && window.vxOrb.toast(\"Could not keep the download\")"},
    };
    ASSERT_TRUE(helper_->send(kShowWatch));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        downloads_->takes = c.storeTakes;
        downloads_->kept.clear();
        const auto file = downloadFile();
        // messageLine gives an optional line, dereferenced here since the event is a plain object.
        output({*lp::messageLine(downloadEvent(file, c.site))});
        ASSERT_EQ(downloads_->kept.size(), 1u);
        EXPECT_EQ(downloads_->kept[0].file, file);
        EXPECT_EQ(downloads_->kept[0].source, c.source);
        const auto scripts = pageScripts();
        ASSERT_GE(scripts.size(), 2u);
        EXPECT_EQ(scripts[scripts.size() - 2], c.toast);
        EXPECT_EQ(scripts.back(), kTold);
    }
}

// refusedDownload rejects links, FIFOs, folders, missing files, files outside a "vx-player-"
// folder, a linked download folder, relative paths and paths with dot components; each refusal
// still runs the failure toast and kTold.
TEST_F(PlayerHelperTest, DownloadEventRefusesAnythingButAPlainFileInADownloadFolder) {
    ASSERT_TRUE(helper_->send(kShowWatch));
    const auto good = downloadFile();
    const auto folder = good.parent_path();
    std::filesystem::create_symlink(good, folder / "link.mp4");
    std::filesystem::create_directory(folder / "sub");
    // The case name says a FIFO is refused without blocking, so the check must not open it for
    // reading.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    // A link named like a download folder but pointing at a real one; the folder name alone is not
    // enough.
    const auto linkedFolder = folder_ / "player" / ("vx-player-" + randomUuid());
    std::filesystem::create_directory_symlink(folder, linkedFolder);
    std::filesystem::create_directories(folder_ / "elsewhere");
    std::ofstream(folder_ / "elsewhere" / "clip.mp4") << "bytes";
    struct Case {
        const char* name;
        std::filesystem::path path;
    };
    const Case cases[] = {
        {"a link to a file", folder / "link.mp4"},
        {"a FIFO (never blocks)", folder / "pipe"},
        {"a folder", folder / "sub"},
        {"missing", folder / "gone.mp4"},
        {"a folder of another name", folder_ / "elsewhere" / "clip.mp4"},
        {"a download folder that is a link", linkedFolder / "clip.mp4"},
        {"a relative path", std::filesystem::relative(good, folder_)},
        {"the folder itself", folder / "."},
        {"up and back", folder / ".." / folder.filename() / "clip.mp4" / ".."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(PlayerHelper::refusedDownload(c.path).has_value());
        const std::size_t scripts = pageScripts().size();
        output({*lp::messageLine(downloadEvent(c.path))});
        EXPECT_TRUE(downloads_->kept.empty());
        const auto after = pageScripts();
        // Exactly two scripts are added per refusal: the failure toast, then kTold.
        ASSERT_EQ(after.size(), scripts + 2);
        EXPECT_EQ(after[scripts],
                  "window.vxOrb && window.vxOrb.toast(\"Could not keep the download\")");
        EXPECT_EQ(after.back(), kTold);
    }
    // The plain file in its real download folder is the one path not refused.
    EXPECT_EQ(PlayerHelper::refusedDownload(good), std::nullopt);
}

// A download event without a text path runs nothing; with a path but no live host, nothing is kept
// and the page runs nothing.
TEST_F(PlayerHelperTest, DownloadEventWithoutPathOrHostIsDropped) {
    ASSERT_TRUE(helper_->send(kShowWatch));
    const std::size_t scripts = pageScripts().size();
    output({"{\"event\":\"download\",\"site\":\"Netflix\"}\n",
            "{\"event\":\"download\",\"path\":5}\n"});
    EXPECT_EQ(pageScripts().size(), scripts);
    const auto file = downloadFile();
    auto* page = platform_.webViewBehind(controller_->webView()).get();
    const std::size_t before = page->scriptSources().size();
    controller_.reset();
    output({*lp::messageLine(downloadEvent(file))});
    EXPECT_TRUE(downloads_->kept.empty());
    EXPECT_EQ(page->scriptSources().size(), before);
}

// While the browser is shown, the toast is not run in the host page, but kTold still is.
TEST_F(PlayerHelperTest, ToastGoesToTheBrowserWhileItIsShown) {
    ASSERT_TRUE(helper_->send(kShowWatch));
    browser_->shown = true;
    output({*lp::messageLine(downloadEvent(downloadFile()))});
    EXPECT_FALSE(
        pageRan("window.vxOrb && window.vxOrb.toast(\"Saved to Files \u203A Downloads: "
                "clip.mp4\")"));
    EXPECT_TRUE(pageRan(kTold));
}

// Hosts are matched case-insensitively: the watch services by a plain suffix of the host, so a
// host that only contains the name further left does not match, and the social service only by its
// exact host, so neither the bare domain nor a deeper subdomain matches.
TEST(PlayerHandOverTest, HostsOfTheServicesAreHandedOver) {
    struct Case {
        const char* host;
        std::optional<PlayerLink::HandOver> expected;
    };
    using H = PlayerLink::HandOver;
    const Case cases[] = {
        {"www.netflix.com", H{"watch", "Netflix"}},
        {"NETFLIX.COM", H{"watch", "Netflix"}},
        {"notnetflix.com", H{"watch", "Netflix"}},  // a plain suffix, no dot needed
        {"netflix.com.example.org", std::nullopt},
        {"www.primevideo.com", H{"watch", "Prime Video"}},
        {"www.hotstar.com", H{"watch", "JioHotstar"}},
        {"web.whatsapp.com", H{"social", "WhatsApp"}},
        {"Web.WhatsApp.com", H{"social", "WhatsApp"}},
        {"whatsapp.com", std::nullopt},
        {"m.web.whatsapp.com", std::nullopt},
        {"example.org", std::nullopt},
        {"", std::nullopt},
    };
    const auto folder = makePrivateTempDir("vx-handover-");
    // A private settings file with no entries, so the defaults apply first.
    Settings settings(folder / "settings.json");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(PlayerHelper::handOverFor(c.host, settings), c.expected);
    }
    // The settings move a service; an empty or non-text one keeps its default.
    settings.set("vx.player.handover.netflix", "Stream.Test");
    settings.set("vx.player.handover.whatsapp", "");
    settings.set("vx.player.handover.primevideo", 12);
    EXPECT_EQ(PlayerHelper::handOverFor("a.stream.test", settings), (H{"watch", "Netflix"}));
    EXPECT_EQ(PlayerHelper::handOverFor("www.netflix.com", settings), std::nullopt);
    EXPECT_EQ(PlayerHelper::handOverFor("example.org", settings), std::nullopt);
    EXPECT_EQ(PlayerHelper::handOverFor("web.whatsapp.com", settings), (H{"social", "WhatsApp"}));
    EXPECT_EQ(PlayerHelper::handOverFor("primevideo.com", settings), (H{"watch", "Prime Video"}));
    // No fixture here, so the test removes its own temp folder.
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vx::test
