// The in-app browser in a real window over a real page, with sites from a loopback server.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../fakes/RecordingPlayer.h"
#include "BridgeFixture.h"
#include "LoopbackReports.h"
#include "PointerClick.h"
#include "ToolRun.h"
#include "app/DesktopKeys.h"
#include "browser/BrowserTab.h"
#include "browser/BrowserViewController.h"
#include "core/Base64.h"
#include "core/Files.h"
#include "fakes/RecordingDownloads.h"
#include "platform/gtk/GtkDesktopWindow.h"
#include "platform/gtk/GtkWebView.h"
#include "platform/speech/EspeakSynthesizer.h"
#include "services/OrbBridge.h"
#include "services/OrbVoice.h"
#include "webhost/BrowserOpener.h"
#include "webhost/DownloadCenter.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

// A site page named by its path, large type so a picture shows which one it is. "/links" also
// holds a link to a new window and a link to download.
std::string sitePage(const std::string& path) {
    // One link opens /two with target _blank and the other downloads /notes.txt; the new-tab,
    // pop-up, download and link-menu tests use them.
    if (path == "/links") {
        return "<!doctype html><meta charset=utf-8><title>Links</title><body>"
               "<a id=blank target=_blank href=/two>two</a> "
               "<a id=file download href=/notes.txt>notes</a></body>";
    }
    if (path == "/speech") {
        // The page's own start a moment after it loads, posted straight to the handler as a page
        // that skips the script's check would; the button starts a recognition when clicked.
        return "<!doctype html><meta charset=utf-8><title>Speech</title><body style=margin:0>"
               "<button id=talk style=\"position:fixed;left:0;top:0;width:400px;height:300px;"
               "font:30px sans-serif\">Talk</button><script>"
               "const r = new webkitSpeechRecognition();"
               "r.onstart = () => { document.title = 'Listening'; };"
               "document.getElementById('talk').onclick = () => r.start();"
               "setTimeout(() => window.webkit.messageHandlers.vxSpeech.postMessage("
               "{act: 'start', id: 41}).then(() => { document.title = 'Posted'; }), 300);"
               "</script></body>";
    }
    // Any other path is titled "Site " plus the path, e.g. "/one" gives "Site /one", which is the
    // name titlesAre expects.
    return "<!doctype html><meta charset=utf-8><title>Site " + path +
           "</title><body style=\"font:40px sans-serif;background:#eef3ff\"><h1>Site page " + path +
           "</h1><p>Served from the loopback server.</p></body>";
}

class BrowserWindowTest : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        if (HasFatalFailure()) return;
        // A port of zero means the loopback server did not start.
        ASSERT_GT(site.port(), 0);
        site.servePages(sitePage);
        // The opener is put into the context before the page opens. It makes a
        // BrowserViewController for the host controller and holds the host only weakly.
        context->browser = std::make_shared<BrowserOpener>([this](WebViewController& host) {
            return BrowserViewController::create(
                *context, host.weak_from_this(),
                BrowserViewController::Options{browserKeyCommands(), nullptr});
        });
        open("index.html");
    }

    std::string siteUrl(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(site.port()) + path;
    }
    BrowserViewController& browser() {
        // The cast holds because every opener these fixtures install makes a
        // BrowserViewController.
        return *static_cast<BrowserViewController*>(controller->browser());
    }
    // Checks count and names in order; it is polled under waitFor because names change as pages
    // load.
    bool titlesAre(const std::vector<std::string>& names) {
        const auto& tabs = browser().tabs();
        if (tabs.size() != names.size()) return false;
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            if (tabs[i]->name() != names[i]) return false;
        }
        return true;
    }
    void snapshot(const std::string& name) {
        fs::create_directories(outputDir());
        ASSERT_TRUE(window->saveSnapshot(outputDir() / name));
    }

    // Posts `body` to the "orb" bridge from the Orb's world of `page`; the answers it gets are
    // counted there.
    void postToOrb(WebView& page, const Json& body) {
        // The script runs in the Orb's world, where the orb handler exists. Each answer, value or
        // error, is pushed onto that world's __answers, so orbAnswers can count replies.
        const auto posted = evaluate(
            page,
            "window.__answers = window.__answers || [];"
            "window.webkit.messageHandlers.orb.postMessage(" +
                body.dump() +
                ")"
                ".then(v => __answers.push({value: v}), e => __answers.push({error: String(e)}));"
                "true",
            BrowserOpener::kOrbWorld);
        ASSERT_FALSE(posted.error) << *posted.error;
    }
    Json orbAnswers(WebView& page) {
        // Falls back to a null Json when evaluation fails; its size is zero, so a wait on the
        // count simply keeps polling.
        return evaluate(page, "window.__answers || []", BrowserOpener::kOrbWorld)
            .result.value_or(Json());
    }

    LoopbackReports site;
};

// Every widget of `type` under `widget`, itself included, in order.
void collect(GtkWidget* widget, GType type, std::vector<GtkWidget*>& out) {
    // The type check also matches subclasses; the walk is depth-first with each parent before its
    // children.
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type)) out.push_back(widget);
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
         child = gtk_widget_get_next_sibling(child)) {
        collect(child, type, out);
    }
}

std::vector<std::string> labelsUnder(GtkWidget* widget, const char* cssClass = nullptr) {
    std::vector<GtkWidget*> found;
    collect(widget, GTK_TYPE_LABEL, found);
    std::vector<std::string> texts;
    for (auto* label : found) {
        // A null class takes every label.
        if (!cssClass || gtk_widget_has_css_class(label, cssClass)) {
            texts.push_back(gtk_label_get_text(GTK_LABEL(label)));
        }
    }
    return texts;
}

class BrowserNavigationWindowTest : public BrowserWindowTest {
protected:
    void SetUp() override {
        BrowserWindowTest::SetUp();
        // Downloads go to a recorder that cancels them and keeps their addresses for the download
        // test.
        context->downloadCenter = downloads;
    }
    // The dialog over the window, when one shows.
    GtkWindow* dialog() {
        GListModel* toplevels = gtk_window_get_toplevels();
        for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
            // g_autoptr drops the reference that get_item added, and GTK's toplevel list still
            // holds the window that is returned.
            g_autoptr(GtkWindow) shown = GTK_WINDOW(g_list_model_get_item(toplevels, i));
            // Only a visible window transient for the test window counts.
            if (gtk_window_get_transient_for(shown) == window->gtkWindow() &&
                gtk_widget_get_visible(GTK_WIDGET(shown))) {
                return shown;
            }
        }
        return nullptr;
    }
    std::string toastText() {
        // The toast's label carries the "shown" class while it is up; the first such label is
        // taken.
        const auto texts = labelsUnder(GTK_WIDGET(window->gtkWindow()), "shown");
        return texts.empty() ? std::string() : texts.front();
    }

    // The whole screen, dialogs included, beside the run's other evidence.
    void screenshot(const std::string& name) {
        // Without ImageMagick's import the screenshot is skipped, and the test goes on.
        if (!toolInstalled("import")) return;
        fs::create_directories(outputDir());
        // Grabs the root window, so dialogs outside the main window are included.
        runTool({"import", "-window", "root", (outputDir() / name).string()});
    }

    std::shared_ptr<test::CancellingDownloads> downloads =
        std::make_shared<test::CancellingDownloads>();
};

TEST_F(BrowserNavigationWindowTest, ALinkToANewWindowOpensASelectedTab) {
    controller->openBrowser(siteUrl("/links"), std::nullopt, false);
    ASSERT_TRUE(waitFor([&] { return titlesAre({"Links"}); }));
    // Clicking the target=_blank link must add a tab rather than a new window.
    evaluate(browser().current()->webView(), "document.getElementById('blank').click()");
    ASSERT_TRUE(waitFor([&] {
        return titlesAre({"Links", "Site /two"});
    })) << browser().tabs().size()
        << " tabs";
    // The new tab becomes the current one.
    EXPECT_EQ(browser().current(), browser().tabs()[1].get());
    // The first tab kept its page.
    EXPECT_EQ(browser().tabs()[0]->webView().url(), siteUrl("/links"));
}

TEST_F(BrowserNavigationWindowTest, APageClosingTheWindowItOpenedClosesItsTab) {
    controller->openBrowser(siteUrl("/links"), std::nullopt, false);
    ASSERT_TRUE(waitFor([&] { return titlesAre({"Links"}); }));
    evaluate(browser().current()->webView(), "window.open('/two'); true");
    ASSERT_TRUE(waitFor([&] { return titlesAre({"Links", "Site /two"}); }));
    EXPECT_EQ(browser().current(), browser().tabs()[1].get());
    // The timeout lets the evaluation return before the page closes itself.
    evaluate(browser().tabs()[1]->webView(), "setTimeout(() => window.close(), 0); true");
    ASSERT_TRUE(waitFor([&] { return titlesAre({"Links"}); }));
    // The current tab moves back to the one that is left.
    EXPECT_EQ(browser().current(), browser().tabs()[0].get());
}

TEST_F(BrowserNavigationWindowTest, APopUpsTabIsTheOpenersToReadAndClose) {
    controller->openBrowser(siteUrl("/links"), std::nullopt, false);
    ASSERT_TRUE(waitFor([&] { return titlesAre({"Links"}); }));
    WebView& opener = browser().tabs()[0]->webView();
    // The opener keeps the pop-up's handle in __popUp; a non-null handle shows the opening was
    // allowed.
    EXPECT_EQ(evaluate(opener, "window.__popUp = window.open('/two'); !!window.__popUp").result,
              Json(true));
    ASSERT_TRUE(waitFor([&] { return titlesAre({"Links", "Site /two"}); }));
    EXPECT_EQ(browser().current(), browser().tabs()[1].get());
    EXPECT_EQ(browser().tabs()[1]->webView().url(), siteUrl("/two"));
    // Each side holds the other: the page is the opener's, of the same site.
    EXPECT_EQ(evaluate(browser().tabs()[1]->webView(), "window.opener.document.title").result,
              Json("Links"));
    EXPECT_EQ(evaluate(opener, "window.__popUp.document.title").result, Json("Site /two"));
    // The pop-up's page has its own tab's scripts: the Orb answers it, not its opener.
    WebView& popUp = browser().tabs()[1]->webView();
    postToOrb(popUp, Json{{"op", "browser"}, {"act", "tabs"}});
    ASSERT_TRUE(waitFor([&] { return orbAnswers(popUp).size() == 1; }));
    EXPECT_EQ(orbAnswers(popUp)[0]["value"][1]["url"], Json(siteUrl("/two")));
    // The opener's world got no answers from the Orb.
    EXPECT_TRUE(orbAnswers(opener).empty());
    // A blank pop-up the opener writes into.
    EXPECT_EQ(evaluate(opener,
                       "const blank = window.open(''); "
                       "blank.document.write('<title>Written</title>'); blank.document.close(); "
                       "true")
                  .result,
              Json(true));
    // A pop-up with no address still gets its own tab, named by the title written into it.
    ASSERT_TRUE(waitFor([&] { return titlesAre({"Links", "Site /two", "Written"}); }));
    evaluate(opener, "window.__popUp.close(); true");
    // Closing through the opener's handle removes only that pop-up's tab.
    ASSERT_TRUE(waitFor([&] { return titlesAre({"Links", "Written"}); }));
}

TEST_F(BrowserNavigationWindowTest, ADownloadLinkIsHandedToTheDownloadCenter) {
    controller->openBrowser(siteUrl("/links"), std::nullopt, false);
    ASSERT_TRUE(waitFor([&] { return titlesAre({"Links"}); }));
    evaluate(browser().current()->webView(), "document.getElementById('file').click()");
    ASSERT_TRUE(waitFor([&] { return !downloads->urls.empty(); }));
    // The download was recorded, and no tab was added and the page did not navigate.
    EXPECT_EQ(downloads->urls, std::vector<std::string>{siteUrl("/notes.txt")});
    EXPECT_EQ(browser().tabs().size(), 1u);
    EXPECT_EQ(browser().current()->webView().url(), siteUrl("/links"));
}

TEST_F(BrowserNavigationWindowTest, AFailedLoadShowsTheEnginesWordsInAToast) {
    // A port that was free a moment ago: nothing listens there (low ports are refused by the
    // engine itself, before any connection).
    GSocketListener* listener = g_socket_listener_new();
    const guint16 port = g_socket_listener_add_any_inet_port(listener, nullptr, nullptr);
    g_socket_listener_close(listener);
    g_object_unref(listener);
    // A port of zero would mean the listener got no port at all.
    ASSERT_GT(port, 0);
    controller->openBrowser("http://127.0.0.1:" + std::to_string(port) + "/", std::nullopt, false);
    ASSERT_TRUE(waitFor([&] { return !toastText().empty(); }));
    // A desktop without any network says so instead of the engine's words.
    if (g_network_monitor_get_network_available(g_network_monitor_get_default())) {
        // "onnect" matches both "Connect" and "connect" in the engine's message.
        EXPECT_NE(toastText().find("onnect"), std::string::npos) << toastText();
    } else {
        EXPECT_NE(toastText().find(BrowserTab::kOfflineText), std::string::npos) << toastText();
    }
    screenshot("browsernav-failed-load.png");
}

TEST_F(BrowserNavigationWindowTest, AnAlertShowsUnderTheHostOfTheTab) {
    controller->openBrowser(siteUrl("/one"), std::nullopt, false);
    ASSERT_TRUE(waitFor([&] { return titlesAre({"Site /one"}); }));
    // Later, so that the script's own evaluation is not held up by the dialog.
    evaluate(browser().current()->webView(), "setTimeout(() => alert('Hello from the page'), 0)");
    ASSERT_TRUE(waitFor([&] { return dialog() != nullptr; }));
    const auto texts = labelsUnder(GTK_WIDGET(dialog()));
    // The dialog is titled with the page's host, followed by the message and the OK button.
    EXPECT_EQ(texts, (std::vector<std::string>{"127.0.0.1", "Hello from the page", "OK"}));
    EXPECT_STREQ(gtk_window_get_title(dialog()), "127.0.0.1");
    pause(0.5);
    screenshot("browsernav-alert.png");
    std::vector<GtkWidget*> buttons;
    collect(GTK_WIDGET(dialog()), GTK_TYPE_BUTTON, buttons);
    // Clicking each button dismisses the dialog; the wait keeps it from outliving the test.
    for (auto* button : buttons) g_signal_emit_by_name(button, "clicked");
    ASSERT_TRUE(waitFor([&] { return dialog() == nullptr; }));
}

TEST_F(BrowserWindowTest, ThreeTabsAndAToastShowOverTheWindowsPage) {
    controller->openBrowser(siteUrl("/one"), std::nullopt, false);
    controller->openBrowser(siteUrl("/two"), std::nullopt, true);
    controller->openBrowser(siteUrl("/three"), std::nullopt, true);
    ASSERT_TRUE(waitFor([&] {
        return titlesAre({"Site /one", "Site /two", "Site /three"});
    })) << browser().tabs().size()
        << " tabs";
    EXPECT_TRUE(browser().isShown());
    // The first opening made a new-tab page, which the first address replaced: each address was
    // asked for once. The three views load side by side, so the engine orders their requests.
    auto gets = site.gets();
    std::sort(gets.begin(), gets.end());
    // Sorted because the three views' requests reach the server in no fixed order.
    EXPECT_EQ(gets, (std::vector<std::string>{"/one", "/three", "/two"}));
    // The tabs are written a moment after their last change.
    pause(BrowserViewController::kSaveDelaySeconds + 0.2);
    EXPECT_EQ(settings->get(BrowserViewController::kTabsKey),
              Json::array({siteUrl("/one"), siteUrl("/two"), siteUrl("/three")}));
    // Index 2 is the third tab, the last one opened, which is in front.
    EXPECT_EQ(settings->get(BrowserViewController::kCurrentKey), 2);

    browser().toast("Saved to your Library");
    // Gives the toast time to show before the snapshot.
    pause(0.8);
    snapshot("browser-three-tabs.png");

    // Leaving shows the page again; the tabs live on.
    browser().leave();
    EXPECT_FALSE(browser().isShown());
    pause(0.5);
    snapshot("browser-left.png");
    EXPECT_EQ(browser().tabs().size(), 3u);
}

TEST_F(BrowserWindowTest, ABrowserOfTheSameSettingsReopensTheTabs) {
    // Of the four saved entries, three make tabs, and the number 5 makes none.
    settings->set(BrowserViewController::kTabsKey,
                  Json::array({siteUrl("/a"), siteUrl("/b"), "about:blank", 5}));
    settings->set(BrowserViewController::kCurrentKey, 0);
    controller->openBrowser({}, std::nullopt, false);
    // Only the tab in front loads; the others are named after their addresses until shown.
    ASSERT_TRUE(waitFor([&] { return titlesAre({"Site /a", "127.0.0.1", "New tab"}); }));
    EXPECT_EQ(browser().current(), browser().tabs()[0].get());
    browser().selectTab(*browser().tabs()[1]);
    // Selecting the second tab loads it, and its name becomes the page's title.
    ASSERT_TRUE(waitFor([&] { return titlesAre({"Site /a", "Site /b", "New tab"}); }));
}

TEST_F(BrowserWindowTest, TheTabObservesTitleAddressLoadingAndHistory) {
    controller->openBrowser(siteUrl("/first"), std::nullopt, false);
    ASSERT_TRUE(waitFor([&] { return titlesAre({"Site /first"}); }));
    auto& page = browser().current()->webView();
    page.load(siteUrl("/second"), 60);
    ASSERT_TRUE(waitFor([&] {
        const auto state = page.pageState();
        // Waits until the title has changed, loading has ended and there is history to go back to.
        return state.title == "Site /second" && !state.loading && state.canGoBack;
    }));
    pause(BrowserViewController::kSaveDelaySeconds + 0.2);
    // The single tab's saved entry follows its current address.
    EXPECT_EQ(settings->get(BrowserViewController::kTabsKey), Json::array({siteUrl("/second")}));
    page.goBack();
    ASSERT_TRUE(waitFor([&] { return page.pageState().canGoForward; }));
    EXPECT_EQ(page.url(), siteUrl("/first"));
    page.setZoom(1.5);
    // The zoom reads back right after it is set.
    EXPECT_DOUBLE_EQ(page.zoom(), 1.5);
}

TEST_F(BrowserWindowTest, ATabsOrbIsAnsweredOnceAndAScreenshotLandsInTheLibrary) {
    controller->openBrowser(siteUrl("/one"), std::nullopt, false);
    controller->openBrowser(siteUrl("/two"), std::nullopt, true);
    ASSERT_TRUE(waitFor([&] { return titlesAre({"Site /one", "Site /two"}); }));
    auto& page = browser().current()->webView();

    postToOrb(page, Json{{"op", "browser"}, {"act", "tabs"}});
    ASSERT_TRUE(waitFor([&] { return orbAnswers(page).size() == 1; }));
    // The extra pause lets a duplicate answer arrive, if one were sent, before the count is
    // checked again.
    pause(0.3);
    auto answers = orbAnswers(page);
    ASSERT_EQ(answers.size(), 1u) << answers.dump();
    // Tabs are numbered from 1, and only the front tab, the second one opened, is current.
    EXPECT_EQ(
        answers[0]["value"],
        Json::array(
            {Json{{"n", 1}, {"title", "Site /one"}, {"url", siteUrl("/one")}, {"current", false}},
             Json{{"n", 2}, {"title", "Site /two"}, {"url", siteUrl("/two")}, {"current", true}}}));

    // The page's own world cannot reach the bridge.
    const auto fromPage = evaluate(page, "typeof window.webkit.messageHandlers.orb");
    EXPECT_EQ(fromPage.result, Json("undefined"));

    postToOrb(page, Json{{"op", "browser"}, {"act", "screenshot"}, {"topic", "trips"}});
    ASSERT_TRUE(waitFor([&] { return orbAnswers(page).size() == 2; }));
    answers = orbAnswers(page);
    ASSERT_TRUE(answers[1]["value"].is_string()) << answers.dump();
    const auto id = answers[1]["value"].get<std::string>();
    // The screenshot call answers with the new item's id, which names its file in the orb app's
    // items store.
    auto text = readWholeFile(storeFolder("orb", "items") / (id + ".json"));
    ASSERT_TRUE(text);
    const auto item = parseJson(*text).value_or(Json());
    EXPECT_EQ(item["topicId"], "trips");
    EXPECT_EQ(item["title"], "Screenshot: Site /two");
    EXPECT_EQ(item["pageUrl"], siteUrl("/two"));
    const std::string prefix = "data:image/png;base64,";
    const auto imageUrl = item["imageUrl"].get<std::string>();
    // rfind from position 0 equal to 0 means the address starts with the prefix.
    ASSERT_EQ(imageUrl.rfind(prefix, 0), 0u);
    const auto png = base64::decodeStrict(imageUrl.substr(prefix.size()));
    // A PNG file begins with the byte 0x89 followed by "PNG".
    ASSERT_TRUE(png && png->starts_with("\x89PNG"));
    fs::create_directories(outputDir());
    ASSERT_TRUE(writeFileAtomically(outputDir() / "browserorb-library-screenshot.png", *png).ok());
    pause(0.3);
    snapshot("browserorb-screenshot-toast.png");
}

// A player that takes the pages of "localhost" (the same loopback server under another host).
class BrowserHandOverWindowTest : public BrowserNavigationWindowTest {
protected:
    void SetUp() override {
        BrowserNavigationWindowTest::SetUp();
        player->available = true;
        player->sites = [](std::string_view host) -> std::optional<PlayerLink::HandOver> {
            if (host == "localhost") return PlayerLink::HandOver{"watch", "Films"};
            return std::nullopt;
        };
        context->player = player;
    }
    // The same loopback server, under the host name that the player's rule accepts.
    std::string filmUrl() { return "http://localhost:" + std::to_string(site.port()) + "/film"; }

    std::shared_ptr<test::RecordingPlayer> player = std::make_shared<test::RecordingPlayer>();
};

TEST_F(BrowserHandOverWindowTest, TheMainFramesPageGoesToThePlayerAFramesStaysAndOffLoads) {
    controller->openBrowser(siteUrl("/one"), std::nullopt, false);
    ASSERT_TRUE(waitFor([&] { return titlesAre({"Site /one"}); }));
    auto& page = browser().current()->webView();

    // The same page in a frame loads there.
    evaluate(page,
             "const f = document.createElement('iframe'); f.onload = () => "
             "window.__framed = true; f.src = '" +
                 filmUrl() + "'; document.body.append(f); true");
    ASSERT_TRUE(
        waitFor([&] { return evaluate(page, "window.__framed === true").result == Json(true); }));
    // A page loaded in a frame sends nothing to the player.
    EXPECT_TRUE(player->commands.empty());

    // In the main frame it goes to the player; the tab keeps its page and says where it went.
    evaluate(page, "location.href = '" + filmUrl() + "'; true");
    ASSERT_TRUE(waitFor([&] { return !player->commands.empty(); }));
    // The show command carries the kind and site from the HandOver the player's rule returned.
    EXPECT_EQ(player->commands[0], (Json{{"cmd", "show"}, {"kind", "watch"}, {"site", "Films"}}));
    ASSERT_TRUE(waitFor([&] { return !toastText().empty(); }));
    EXPECT_NE(toastText().find(std::string("Films") + BrowserTab::kHandedOverText),
              std::string::npos)
        << toastText();
    pause(0.5);
    // Half a second later, the tab still shows the page it had and keeps its name.
    EXPECT_EQ(page.url(), siteUrl("/one"));
    EXPECT_TRUE(titlesAre({"Site /one"}));
    snapshot("browserplayer-handed-over.png");

    // With the player off, the tab loads it.
    player->available = false;
    evaluate(page, "location.href = '" + filmUrl() + "'; true");
    ASSERT_TRUE(waitFor([&] { return titlesAre({"Site /film"}); }));
    // With the player unavailable, no further command was sent.
    EXPECT_EQ(player->commands.size(), 1u);
}

// The player's own "browser" request: that first page stays in its tab, the next goes back.
TEST_F(BrowserHandOverWindowTest, APageThePlayerSentStaysInItsTabOnce) {
    // With skipHandOver, this first localhost page stays; the next navigation goes to the player,
    // and the tab keeps the film address.
    controller->openBrowser(filmUrl(), std::nullopt, true, /*skipHandOver=*/true);
    ASSERT_TRUE(waitFor([&] { return browser().current()->name() == "Site /film"; }));
    EXPECT_TRUE(player->commands.empty());
    evaluate(browser().current()->webView(), "location.href = '" + filmUrl() + "?next'; true");
    ASSERT_TRUE(waitFor([&] { return !player->commands.empty(); }));
    EXPECT_EQ(browser().current()->webView().url(), filmUrl());
}

// A microphone that always opens and hears nothing; it counts the listenings asked of it.
class SilentRecognizer final : public SpeechRecognizer {
public:
    explicit SilentRecognizer(MainQueue& queue) : queue_(queue) {}
    // The answer is posted to the main queue, so it arrives after the call has returned.
    void requestAuthorization(std::function<void(bool)> answer) override { yes(answer); }
    void requestMicrophone(std::function<void(bool)> answer) override { yes(answer); }
    void prepare(const std::string&, std::function<void(bool)> answer) override {
        // Counted in prepare, so listenings is the number of recognitions that were actually set
        // up.
        ++listenings;
        yes(answer);
    }
    void start(std::function<void(std::unique_ptr<SpeechRecognition>)> started,
               std::function<void(RecognitionUpdate)>) override {
        // The recognition it hands back never sends updates, so the update callback goes unused.
        queue_.post([started] { started(std::make_unique<Silence>()); });
    }

    int listenings = 0;

private:
    struct Silence final : SpeechRecognition {
        void endAudio() override {}
    };
    void yes(const std::function<void(bool)>& answer) {
        queue_.post([answer] { answer(true); });
    }

    MainQueue& queue_;
};

// The browser with the Orb's voice behind its tabs' speech recognition.
class BrowserSpeechPointerTest : public BrowserWindowTest {
protected:
    void SetUp() override {
        BrowserWindowTest::SetUp();
        if (HasFatalFailure()) return;
        // The recognizer and Orb are made after the base SetUp opened the page. The opener is then
        // replaced with one that passes the Orb to every browser it makes.
        recognizer = std::make_unique<SilentRecognizer>(platform.mainQueue());
        orb = std::make_unique<OrbBridge>(*context, *recognizer, synthesizer);
        context->browser = std::make_shared<BrowserOpener>([this](WebViewController& host) {
            return BrowserViewController::create(
                *context, host.weak_from_this(),
                BrowserViewController::Options{browserKeyCommands(), nullptr, orb.get()});
        });
    }
    void TearDown() override {
        // The windows, and the browser with them, go before the Orb it uses.
        BrowserWindowTest::TearDown();
        // Reset only after the base TearDown has destroyed the controller and window.
        orb.reset();
        recognizer.reset();
    }

    EspeakSynthesizer synthesizer;
    std::unique_ptr<SilentRecognizer> recognizer;
    std::unique_ptr<OrbBridge> orb;
};

// The user activation is read by the engine's side: a page cannot start listening by itself.
TEST_F(BrowserSpeechPointerTest, OnlyAStartFromAClickOpensTheMicrophone) {
    if (!toolInstalled("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    controller->openBrowser(siteUrl("/speech"), std::nullopt, false);
    // "Posted" means the page's direct post was answered, yet no recognition was prepared and the
    // voice stayed idle.
    ASSERT_TRUE(waitFor([&] { return titlesAre({"Posted"}); }));
    pause(0.5);
    EXPECT_EQ(recognizer->listenings, 0);
    EXPECT_EQ(orb->voice().mode(), OrbVoice::Mode::idle);

    GtkWidget* pageWidget = dynamic_cast<GtkWebView&>(browser().current()->webView()).widget();
    // 200,150 lies inside the fixed 400 by 300 button; button 1 is the left button.
    ASSERT_TRUE(clickAt(*window, pageWidget, 200, 150, 1));
    ASSERT_TRUE(waitFor([&] { return titlesAre({"Listening"}); }));
    EXPECT_EQ(recognizer->listenings, 1);
    // The click's start put the voice into command mode.
    EXPECT_EQ(orb->voice().mode(), OrbVoice::Mode::command);
}

// A right click by the X server's pointer: the case runs alone.
class BrowserLinkMenuPointerTest : public BrowserNavigationWindowTest {
protected:
    // Right-clicks the element `selector` of the current tab's page at its middle.
    bool rightClick(const std::string& selector) {
        auto& page = browser().current()->webView();
        // The element's middle, in coordinates relative to the page.
        const auto box = evaluate(page, "(() => { const r = document.querySelector('" + selector +
                                            "').getBoundingClientRect(); return {x: r.x + "
                                            "r.width / 2, y: r.y + r.height / 2}; })()")
                             .result.value_or(Json());
        if (!box.is_object()) return false;
        GtkWidget* pageWidget = dynamic_cast<GtkWebView&>(page).widget();
        // Button 3 is the right button, which opens the context menu.
        return clickAt(*window, pageWidget, box["x"].get<double>(), box["y"].get<double>(), 3);
    }
    // The shown menu's entries, in order.
    std::vector<std::string> menuLabels() {
        std::vector<GtkWidget*> menus;
        collect(GTK_WIDGET(window->gtkWindow()), GTK_TYPE_POPOVER_MENU, menus);
        for (auto* menu : menus) {
            // The labels of the first visible popover menu.
            if (gtk_widget_get_visible(menu)) return labelsUnder(menu);
        }
        return {};
    }
};

TEST_F(BrowserLinkMenuPointerTest, ALinksMenuOffersOurEntriesFirstAndSavesTheLink) {
    if (!toolInstalled("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    controller->openBrowser(siteUrl("/links"), std::nullopt, false);
    ASSERT_TRUE(waitFor([&] { return titlesAre({"Links"}); }));
    pause(0.3);
    ASSERT_TRUE(rightClick("#blank"));
    // Up to 10 seconds for more than three entries: ours and at least one of the engine's.
    ASSERT_TRUE(waitFor([&] { return menuLabels().size() > 3; }, 10));
    const auto labels = menuLabels();
    EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 3),
              (std::vector<std::string>{BrowserTab::kOpenInNewTabTitle, BrowserTab::kSaveLinkTitle,
                                        BrowserTab::kDownloadLinkTitle}));
    pause(0.3);
    screenshot("browserplayer-link-menu.png");

    // Chosen as a click on the entry would.
    std::vector<GtkWidget*> menus;
    collect(GTK_WIDGET(window->gtkWindow()), GTK_TYPE_POPOVER_MENU, menus);
    GtkWidget* entry = nullptr;
    for (auto* menu : menus) {
        std::vector<GtkWidget*> labelWidgets;
        collect(menu, GTK_TYPE_LABEL, labelWidgets);
        for (auto* label : labelWidgets) {
            // Finds the label reading the save-link entry within a visible menu.
            if (gtk_widget_get_visible(menu) &&
                std::string(gtk_label_get_text(GTK_LABEL(label))) == BrowserTab::kSaveLinkTitle) {
                entry = label;
            }
        }
    }
    // The entry's button, as a click on it reaches it.
    while (entry && std::string(G_OBJECT_TYPE_NAME(entry)) != "GtkModelButton") {
        entry = gtk_widget_get_parent(entry);
    }
    ASSERT_NE(entry, nullptr);
    g_signal_emit_by_name(entry, "clicked");
    // Waits until the orb items folder exists and holds a file.
    ASSERT_TRUE(waitFor([&] {
        return fs::is_directory(storeFolder("orb", "items")) &&
               !fs::is_empty(storeFolder("orb", "items"));
    }));
    for (const auto& file : fs::directory_iterator(storeFolder("orb", "items"))) {
        const auto item = parseJson(*readWholeFile(file.path())).value_or(Json());
        // The saved item's url is the link's target, and its pageUrl is the page the link was on.
        EXPECT_EQ(item["url"], siteUrl("/two"));
        EXPECT_EQ(item["pageUrl"], siteUrl("/links"));
    }
}

}  // namespace
}  // namespace vx::e2e
