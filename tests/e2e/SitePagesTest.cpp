/*
 * End-to-end tests of site pages shown in real windows against a loopback HTTP site. They cover
 * page full screen through nested frames, suite files handed to a page by drop, file field or
 * paste, download and navigation policy, and the Basic sign-in sheet with its keyring memory
 * across two runs. The last tests cover stored site data and the bottom banner. Each fixture fills
 * its LoopbackSite with pages, shows a view with the configuration under test, and drives it by
 * evaluating scripts and by finding GTK widgets with collect. The keyring test reruns this binary
 * twice under private session buses, choosing SignInKeyringRun.Phase by filter and environment.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "LoopbackSite.h"
#include "PlatformFixture.h"
#include "ToolRun.h"
#include "fakes/RecordingDownloads.h"
#include "platform/gtk/GtkPanelBanner.h"
#include "webhost/DownloadCenter.h"
#include "workspace/FileDrop.h"
#include "workspace/PageFullscreen.h"
#include "workspace/SiteSignIn.h"
#include "workspace/SiteViewDelegate.h"

namespace vx::e2e {
namespace {

// Every widget of `type` under `widget`, itself included, in order.
void collect(GtkWidget* widget, GType type, std::vector<GtkWidget*>& out) {
    // G_TYPE_CHECK_INSTANCE_TYPE also matches subclasses of type. The walk is depth-first with
    // each parent before its children, so results follow widget order.
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type)) out.push_back(widget);
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
         child = gtk_widget_get_next_sibling(child)) {
        collect(child, type, out);
    }
}

// A picture of the whole screen into the tests' output folder.
void screenshot(const std::string& name) {
    // Skipped silently when the import tool is missing, so a screenshot never fails a test; errors
    // while creating the folder are ignored too.
    if (!toolInstalled("import")) return;
    std::error_code ignored;
    std::filesystem::create_directories(outputDir(), ignored);
    runTool({"import", "-window", "root", (outputDir() / name).string()});
}

// --- Page full screen in nested frames ---------------------------------------------------------

class PageFullscreenPagesTest : public PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        // The middle frame sits inside a scale(0.5) transform, so the full-view check below also
        // shows that the marked frame escapes that transform.
        site.page("/",
                  "<html><body style='margin:0'><h1>top</h1>"
                  "<div style='transform:scale(0.5)'><iframe id=f src='/middle'></iframe>"
                  "</div></body></html>");
        site.page("/middle", "<html><body><iframe id=f src='/inner'></iframe></body></html>");
        site.page("/inner", "<html><body><video id=v width=50 height=30></video></body></html>");
        WebViewConfiguration configuration;
        configuration.userScripts.push_back(PageFullscreen::script());
        configuration.messageHandlers.push_back(
            PageFullscreen::handler([this](bool on) { posts.push_back(on); }));
        shown = show(std::move(configuration));
        shown.view->load(site.url("/"), 30);
        // Waits until the video two frames down exists and its document is complete; until then,
        // kInnerReady's try block returns false.
        ASSERT_TRUE(waitFor([&] { return flag(kInnerReady) == "true"; }));
    }

    std::string flag(const std::string& script) {
        auto result = evaluate(*shown.view, script);
        // Returns the result as JSON text, so checks compare strings such as
        // [true,true,true,true]. A failed script gives "error", which matches none of them.
        return result.result ? result.result->dump() : "error";
    }

    static constexpr const char* kInnerReady =
        "(() => { try { const m = document.getElementById('f').contentDocument;"
        " const i = m.getElementById('f').contentDocument;"
        " return !!i.getElementById('v') && i.readyState === 'complete'; }"
        " catch (e) { return false; } })()";
    // Four flags in order: data-vx-fs on the top page's iframe, on the middle page's iframe and on
    // the video, then the vx-fs class on the top document.
    static constexpr const char* kMarks =
        "(() => { const m = document.getElementById('f').contentDocument;"
        " const i = m.getElementById('f').contentDocument;"
        " return [document.getElementById('f').hasAttribute('data-vx-fs'),"
        " m.getElementById('f').hasAttribute('data-vx-fs'),"
        " i.getElementById('v').hasAttribute('data-vx-fs'),"
        " document.documentElement.classList.contains('vx-fs')]; })()";

    LoopbackSite site;
    ShownView shown;
    std::vector<bool> posts;
};

TEST_F(PageFullscreenPagesTest, AVideoTwoFramesDownFillsTheViewAndEscapeLeavesTheTopOnly) {
    evaluate(*shown.view,
             "document.getElementById('f').contentDocument.getElementById('f')"
             ".contentDocument.getElementById('v').requestFullscreen(); true");
    // One post for the whole chain, even though three elements get marked.
    ASSERT_TRUE(waitFor([&] { return posts.size() == 1; }, 10));
    EXPECT_EQ(posts, std::vector<bool>{true});
    ASSERT_TRUE(waitFor([&] { return flag(kMarks) == "[true,true,true,true]"; }, 10))
        << flag(kMarks);
    // The marked frame covers the whole view.
    EXPECT_EQ(flag("(() => { const r = document.getElementById('f').getBoundingClientRect();"
                   " return [r.left, r.top, r.width === innerWidth, r.height === innerHeight,"
                   " getComputedStyle(document.getElementById('f')).position]; })()"),
              "[0,0,true,true,\"fixed\"]");
    pause(0.5);
    screenshot("sitepolicy-fullscreen-nested.png");

    // Escape in the top frame leaves there only.
    evaluate(*shown.view,
             "window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape'})); true");
    ASSERT_TRUE(waitFor([&] { return posts.size() == 2; }, 10));
    EXPECT_EQ(posts.back(), false);
    // The two inner marks stay set: Escape in the top frame clears only the top iframe's mark and
    // the class.
    EXPECT_EQ(flag(kMarks), "[false,true,true,false]");

    // The host's exit leaves in every frame, and posts nothing more from the top.
    evaluate(*shown.view, "window.__vxExitFullscreen && window.__vxExitFullscreen(); true");
    ASSERT_TRUE(waitFor([&] { return flag(kMarks) == "[false,false,false,false]"; }, 10));
    // Gives a late post time to arrive before the count is checked.
    pause(0.2);
    EXPECT_EQ(posts.size(), 2u);
}

TEST_F(PageFullscreenPagesTest, AskingTwiceForOneElementPostsOnce) {
    evaluate(*shown.view,
             "document.body.requestFullscreen(); document.body.requestFullscreen();"
             " document.exitFullscreen(); document.exitFullscreen(); true");
    // Two requests and two exits for one element must give exactly one post in each direction.
    ASSERT_TRUE(waitFor([&] { return posts.size() == 2; }, 10));
    pause(0.2);
    EXPECT_EQ(posts, (std::vector<bool>{true, false}));
    // Once out of full screen, the page sees the normal state and may ask again.
    EXPECT_EQ(flag("document.fullscreenElement === null && document.fullscreenEnabled"), "true");
}

// --- Suite files handed to a site page ---------------------------------------------------------

class FileDropPagesTest : public PlatformFixture {
protected:
    void open(const std::string& body) {
        site.page("/", "<html><body style='margin:0'>" + body + "</body></html>");
        WebViewConfiguration configuration;
        // Records the keys that each drop hands to the host; only the script-made drop test reads
        // them.
        FileDrop::install(configuration, [this](std::vector<std::string> keys, double, double) {
            drops.push_back(keys);
        });
        shown = show(std::move(configuration));
        shown.view->load(site.url("/"), 30);
        // The page counts as open only when the view is at the site root and fully loaded, not
        // still on an earlier page.
        const std::string ready =
            "location.href === '" + site.url("/") + "' && document.readyState === 'complete'";
        ASSERT_TRUE(waitFor([&] {
            auto done = evaluate(*shown.view, ready);
            return done.result && *done.result == Json(true);
        })) << evaluate(*shown.view, "location.href").result.value_or(Json()).dump();
    }
    void putFiles() {
        const Json files =
            Json::array({{{"name", "notes.txt"}, {"mime", "text/plain"}, {"b64", "aGVsbG8="}}});
        // Runs in FileDrop's own script world, apart from the page's scripts. The point (20, 20)
        // falls inside a 200 × 200 zone at the top left, because the body has no margin.
        auto put = evaluate(*shown.view, FileDrop::putFilesScript(files, 20, 20), FileDrop::kWorld);
        EXPECT_FALSE(put.error) << *put.error;
    }
    std::string got() {
        auto result = evaluate(*shown.view, "window.got || ''");
        if (result.error) return "error: " + *result.error;
        // Gives an empty string while the page has set nothing and the error text when evaluation
        // fails, so a wait on !got().empty() also ends on an error.
        return result.result && result.result->is_string() ? result.result->get<std::string>() : "";
    }

    LoopbackSite site;
    ShownView shown;
    std::vector<std::vector<std::string>> drops;
};

TEST_F(FileDropPagesTest, ADropZoneThatTakesTheDropGetsTheFiles) {
    // The zone accepts the drop because its dragover handler calls preventDefault; the file field
    // is also on the page, and the drop zone must take the files ahead of it.
    open(
        "<div id=z style='width:200px;height:200px'></div><input type=file id=i>"
        "<script>const z = document.getElementById('z');"
        "z.addEventListener('dragover', e => e.preventDefault());"
        "z.addEventListener('drop', e => { e.preventDefault();"
        " e.dataTransfer.files[0].text().then(t => window.got = 'drop:' +"
        " e.dataTransfer.files[0].name + ':' + t); });"
        "document.getElementById('i').addEventListener('change', () => window.got = 'field');"
        "</script>");
    putFiles();
    ASSERT_TRUE(waitFor([&] { return !got().empty(); }, 10));
    EXPECT_EQ(got(), "drop:notes.txt:hello");
}

TEST_F(FileDropPagesTest, WithoutADropZoneTheFirstEnabledFileFieldGetsThem) {
    // The first field is disabled, so the second one must get the file, with its name and type
    // intact.
    open(
        "<input type=file id=a disabled><input type=file id=b>"
        "<script>document.getElementById('a').addEventListener('change', () => window.got = 'a');"
        "document.getElementById('b').addEventListener('change', e => window.got = 'b:' +"
        " e.target.files[0].name + ':' + e.target.files[0].type);</script>");
    putFiles();
    ASSERT_TRUE(waitFor([&] { return !got().empty(); }, 10));
    EXPECT_EQ(got(), "b:notes.txt:text/plain");
}

TEST_F(FileDropPagesTest, WithNeitherThePageGetsAPaste) {
    // With no zone and no field, the focused textarea receives a paste event that carries the
    // file.
    open(
        "<textarea id=t autofocus></textarea>"
        "<script>document.getElementById('t').focus();"
        "document.addEventListener('paste', e => window.got = 'paste:' +"
        " e.clipboardData.files[0].name);</script>");
    putFiles();
    ASSERT_TRUE(waitFor([&] { return !got().empty(); }, 10));
    EXPECT_EQ(got(), "paste:notes.txt");
}

TEST_F(FileDropPagesTest, InvalidBase64DeliversNothing) {
    open(
        "<input type=file id=b><script>document.getElementById('b').addEventListener("
        "'change', () => window.got = 'field');</script>");
    evaluate(*shown.view,
             FileDrop::putFilesScript(Json::array({{{"name", "x"}, {"b64", "%%%"}}}), 5, 5),
             FileDrop::kWorld);
    // There is no event to wait for when nothing should arrive, so a short pause gives a wrong
    // delivery time to show up.
    pause(0.3);
    EXPECT_EQ(got(), "");
}

TEST_F(FileDropPagesTest, Base64FormsDeliverTheBytesOrNothing) {
    open(
        "<input type=file id=b><script>document.getElementById('b').addEventListener('change',"
        " e => e.target.files[0].text().then(t => window.got = 'got:' + t));</script>");
    const struct {
        const char* b64;
        const char* got;  // empty: nothing is delivered
    } cases[] = {
        {"aGVsbG8=", "got:hello"},
        {"aGVsbG8", "got:hello"},
        {" aGVs\nbG8= ", "got:hello"},
        {"", "got:"},
        {"aGVsbG8a", "got:hello\x1a"},
        {"QUJDa", ""},
        {"QUJD=", ""},
        {"aGVsbG8==", ""},
        {"aGVs*G8=", ""},
    };
    // Each case clears window.got first. A non-empty expectation waits up to 10 s for a delivery;
    // an empty one pauses 0.3 s and then checks that nothing arrived.
    for (const auto& c : cases) {
        evaluate(*shown.view, "window.got = ''");
        evaluate(*shown.view,
                 FileDrop::putFilesScript(Json::array({{{"name", "x"}, {"b64", c.b64}}}), 5, 5),
                 FileDrop::kWorld);
        if (*c.got) {
            EXPECT_TRUE(waitFor([&] { return !got().empty(); }, 10)) << c.b64;
        } else {
            pause(0.3);
        }
        EXPECT_EQ(got(), c.got) << c.b64;
    }
}

TEST_F(FileDropPagesTest, AScriptMadeDropOfSuiteFilesIsLeftToThePage) {
    open(
        "<div id=z style='width:200px;height:200px'></div><script>"
        "window.addEventListener('drop', e => window.got = 'page saw it');</script>");
    // A drop dispatched by script carries text in the form the host uses for suite files. The host
    // must not act on it, so drops stays empty and only the page's own listener runs.
    auto made = evaluate(*shown.view,
                         "const t = new DataTransfer(); t.setData('text/plain', 'vx-files:k1,k2');"
                         "document.getElementById('z').dispatchEvent(new DragEvent('drop',"
                         " {bubbles: true, cancelable: true, dataTransfer: t})); true");
    ASSERT_FALSE(made.error) << *made.error;
    ASSERT_TRUE(waitFor([&] { return !got().empty(); }, 10));
    EXPECT_EQ(got(), "page saw it");
    EXPECT_TRUE(drops.empty());
}

// --- Navigations, responses and new windows of a site page ------------------------------------

class SitePolicyPagesTest : public PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        // /sheet is an attachment with a capitalised disposition, /note is an attachment served
        // inside a frame, and /doc.pdf is a PDF with no disposition at all.
        site.page("/", "<html><body><a id=a href='/sheet'>sheet</a></body></html>");
        site.page("/framed", "<html><body><iframe src='/note'></iframe></body></html>");
        site.page("/second", "<html><body><p id=second>second</p></body></html>");
        site.file("/sheet", "a,b", "text/csv", "Attachment; filename=x.txt");
        site.file("/note", "note", "text/plain", "attachment; filename=note.txt");
        site.file("/doc.pdf", "%PDF-1.4", "application/pdf");
        WebViewConfiguration configuration;
        // The SiteViewDelegate applies the navigation and download policy under test, and
        // CancellingDownloads records each download URL.
        configuration.delegate = &delegate;
        configuration.scriptsCanOpenWindows = true;
        shown = show(std::move(configuration));
    }
    void openPage(const std::string& path) {
        shown.view->load(site.url(path), 30);
        ASSERT_TRUE(waitFor([&] { return !shown.view->isLoading(); }));
    }
    std::string at() { return shown.view->url(); }

    LoopbackSite site;
    test::CancellingDownloads downloads;
    ShownView shown;
    SiteViewDelegate delegate{
        platform, downloads, {}, SiteViewDelegate::Hooks{[this] { return shown.view.get(); }, {}}};
};

TEST_F(SitePolicyPagesTest, AnAttachmentInTheMainFrameIsDownloadedNotInAFrame) {
    openPage("/framed");
    // Half a second in which the framed attachment must not start a download.
    pause(0.5);
    EXPECT_TRUE(downloads.urls.empty());
    openPage("/");
    evaluate(*shown.view, "document.getElementById('a').click(); true");
    ASSERT_TRUE(waitFor([&] { return downloads.urls.size() == 1; }, 10));
    EXPECT_EQ(downloads.urls[0], site.url("/sheet"));
    // The view stays on the page with the link instead of following it.
    EXPECT_EQ(at(), site.url("/"));
}

TEST_F(SitePolicyPagesTest, AMainFramePdfIsDownloaded) {
    openPage("/");
    evaluate(*shown.view, "location.href = '/doc.pdf'; true");
    ASSERT_TRUE(waitFor([&] { return downloads.urls.size() == 1; }, 10));
    EXPECT_EQ(downloads.urls[0], site.url("/doc.pdf"));
}

TEST_F(SitePolicyPagesTest, ANewWindowOpensInTheSameViewAndOtherSchemesGoNowhere) {
    openPage("/");
    evaluate(*shown.view, "window.open('/second'); true");
    ASSERT_TRUE(waitFor(
        [&] {
            auto loaded = evaluate(*shown.view, "!!document.getElementById('second')");
            // The script-opened window loads in this same view; the test waits for both the
            // element and the end of loading.
            return loaded.result && *loaded.result == Json(true) && !shown.view->isLoading();
        },
        10));
    EXPECT_EQ(at(), site.url("/second"));
    // Neither the app's own scheme nor a file URL may be reached from a site page, and each
    // attempt leaves the view on /second.
    for (const char* away : {"vxoffice://app/writer/index.html", "file:///etc/hostname"}) {
        evaluate(*shown.view, std::string("location.href = '") + away + "'; true");
        pause(0.5);
        EXPECT_EQ(at(), site.url("/second"));
    }
}

// --- The sign-in sheet over a real window, against a Basic challenge --------------------------

class SignInSheetTest : public PlatformFixture {
public:
    // Loads the protected page and waits for the sheet; false when none came.
    bool loadAndWaitForSheet() {
        // Used by the keyring phases; returns false when no sheet shows within 20 seconds.
        shown.view->load(site.url("/private/"), 30);
        return waitFor([&] { return sheet() != nullptr; }, 20);
    }

protected:
    // The port is passed to LoopbackSite; the keyring runs pass the same port, so both runs face
    // the same site.
    explicit SignInSheetTest(int port = 0) : site(port) {}

    // Answers every challenge with the sheet over the window.
    class Delegate final : public WebViewDelegate {
    public:
        explicit Delegate(SignInSheetTest& test) : test_(test) {}
        // Counts every challenge, then lets SiteSignIn show the sheet over the view's window.
        void authenticate(std::shared_ptr<AuthenticationChallenge> challenge) override {
            ++test_.challenges;
            test_.signIn.authenticate(challenge, test_.shown.window.get());
        }

    private:
        SignInSheetTest& test_;
    };

    void SetUp() override {
        PlatformFixture::SetUp();
        site.page("/private/", "<html><body><p id=w>welcome in</p></body></html>");
        site.protect("/private", "ann", "s3cret");
        WebViewConfiguration configuration;
        configuration.delegate = &delegate;
        shown = show(std::move(configuration));
    }

    // Finds the sheet as the visible toplevel that is transient for the view's window. g_autoptr
    // drops the reference that g_list_model_get_item took, so the returned pointer carries no
    // reference of its own.
    GtkWindow* sheet() {
        GListModel* toplevels = gtk_window_get_toplevels();
        for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
            g_autoptr(GtkWindow) window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
            if (gtk_window_get_transient_for(window) == shown.window->gtkWindow() &&
                gtk_widget_get_visible(GTK_WIDGET(window))) {
                return window;
            }
        }
        return nullptr;
    }
    std::vector<std::string> labels() {
        std::vector<GtkWidget*> found;
        // Labels from anywhere in the sheet, in widget order.
        collect(GTK_WIDGET(sheet()), GTK_TYPE_LABEL, found);
        std::vector<std::string> texts;
        for (auto* label : found) texts.push_back(gtk_label_get_text(GTK_LABEL(label)));
        return texts;
    }
    bool hasLabel(const std::string& text) {
        auto all = labels();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // Fills the sheet's only entry and only password entry, then clicks the button whose label
    // equals button. A failing ASSERT returns from this helper only, not from the calling test.
    void answer(const std::string& user, const std::string& password, const char* button) {
        std::vector<GtkWidget*> entries;
        collect(GTK_WIDGET(sheet()), GTK_TYPE_ENTRY, entries);
        std::vector<GtkWidget*> passwords;
        collect(GTK_WIDGET(sheet()), GTK_TYPE_PASSWORD_ENTRY, passwords);
        ASSERT_EQ(entries.size(), 1u);
        ASSERT_EQ(passwords.size(), 1u);
        gtk_editable_set_text(GTK_EDITABLE(entries[0]), user.c_str());
        gtk_editable_set_text(GTK_EDITABLE(passwords[0]), password.c_str());
        std::vector<GtkWidget*> buttons;
        collect(GTK_WIDGET(sheet()), GTK_TYPE_BUTTON, buttons);
        for (auto* widget : buttons) {
            const char* label = gtk_button_get_label(GTK_BUTTON(widget));
            if (label && std::string(label) == button) {
                g_signal_emit_by_name(widget, "clicked");
                return;
            }
        }
        // Reached only when no button had that label.
        ADD_FAILURE() << "no button " << button;
    }
    bool welcomed() {
        auto shown_ = evaluate(*shown.view, "document.getElementById('w') ? 'yes' : 'no'");
        return shown_.result && *shown_.result == Json("yes");
    }

    LoopbackSite site;
    SiteSignIn signIn{platform.dialogs()};
    Delegate delegate{*this};
    ShownView shown;
    int challenges = 0;
};

TEST_F(SignInSheetTest, ABasicChallengeShowsTheSheetAndAWrongPasswordTheRetryText) {
    shown.view->load(site.url("/private/"), 30);
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }, 20));
    const std::string title = "Sign in to 127.0.0.1:" + std::to_string(site.port());
    ASSERT_TRUE(waitFor([&] { return hasLabel(title); }, 5));
    // Labels are matched whole, so the sheet must show SiteSignIn's message text exactly.
    EXPECT_TRUE(hasLabel(SiteSignIn::kInsecureMessage));
    pause(0.5);
    screenshot("sitepolicy-signin-sheet.png");

    answer("ann", "wrong", Dialogs::kSignInLabel);
    // A wrong password brings a second challenge and a new sheet, and site.refused counts the one
    // rejected attempt.
    ASSERT_TRUE(waitFor([&] { return challenges == 2 && sheet() != nullptr; }, 20));
    EXPECT_TRUE(hasLabel(SiteSignIn::kRetryMessage));
    EXPECT_EQ(site.refused, 1);
    pause(0.5);
    screenshot("sitepolicy-signin-retry.png");

    answer("ann", "s3cret", Dialogs::kSignInLabel);
    ASSERT_TRUE(waitFor([&] { return welcomed(); }, 20));
    // Once the user is signed in, the sheet is gone.
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(SignInSheetTest, CancelLeavesThePageOut) {
    shown.view->load(site.url("/private/"), 30);
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }, 20));
    std::vector<GtkWidget*> buttons;
    collect(GTK_WIDGET(sheet()), GTK_TYPE_BUTTON, buttons);
    for (auto* widget : buttons) {
        const char* label = gtk_button_get_label(GTK_BUTTON(widget));
        // Clicks Cancel directly instead of through answer, leaving both fields empty.
        if (label && std::string(label) == Dialogs::kCancelLabel) {
            g_signal_emit_by_name(widget, "clicked");
            break;
        }
    }
    ASSERT_TRUE(waitFor([&] { return sheet() == nullptr; }, 10));
    pause(0.5);
    EXPECT_FALSE(welcomed());
    // Cancel must not lead to another challenge.
    EXPECT_EQ(challenges, 1);
}

// --- A remembered password in the desktop's keyring, across a restart -------------------------

// One run of the program's side under a private session bus and keyring (see below): "remember"
// signs in with "Sign In and Remember", "reuse" expects the page without a sheet.
class SignInKeyringRun : public SignInSheetTest {
protected:
    SignInKeyringRun() : SignInSheetTest(portFromEnvironment()) {}
    // Without VX_KEYRING_PORT the port is 0, as in the plain sign-in tests.
    static int portFromEnvironment() {
        const char* port = std::getenv("VX_KEYRING_PORT");
        return port ? std::atoi(port) : 0;
    }
    // The keyring of the private session, unlocked with a password of its own.
    static bool startKeyring() {
        g_autoptr(GError) error = nullptr;
        // With --unlock the daemon reads the keyring's unlock password on standard input; its
        // output is discarded.
        g_autoptr(GSubprocess) daemon = g_subprocess_new(
            GSubprocessFlags(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_SILENCE),
            &error, "gnome-keyring-daemon", "--unlock", "--components=secrets", nullptr);
        if (!daemon) return false;
        // communicate writes the password, closes the input and waits for the daemon to exit; both
        // the call and the exit status must succeed.
        return g_subprocess_communicate_utf8(daemon, "vx-keyring", nullptr, nullptr, nullptr,
                                             &error) &&
               g_subprocess_get_successful(daemon);
    }
};

TEST_F(SignInKeyringRun, Phase) {
    const char* phase = std::getenv("VX_KEYRING_PHASE");
    // Run directly, with no phase set, the test only skips.
    if (!phase) GTEST_SKIP() << "run by SignInKeyringTest only";
    ASSERT_TRUE(startKeyring());
    if (std::string(phase) == "remember") {
        ASSERT_TRUE(loadAndWaitForSheet());
        answer("ann", "s3cret", Dialogs::kSignInAndRememberLabel);
        ASSERT_TRUE(waitFor([&] { return welcomed(); }, 20));
        // The engine writes the keyring after the page is in.
        pause(1);
    } else {
        shown.view->load(site.url("/private/"), 30);
        ASSERT_TRUE(waitFor([&] { return welcomed(); }, 20));
        // Answered from the keyring: at most one challenge, and no sheet.
        EXPECT_LE(challenges, 1);
        EXPECT_EQ(sheet(), nullptr);
        EXPECT_EQ(site.refused, 0);
        // The desktop's keyring holds it, for the site's server and user.
        auto found = runTool({"secret-tool", "lookup", "server", "127.0.0.1", "user", "ann"});
        ASSERT_TRUE(found);
        // Trims the trailing newlines the tool prints: find_last_not_of gives the last other
        // character, and + 1 turns that position into a length. Output made only of newlines gives
        // npos + 1 = 0 and so an empty string.
        EXPECT_EQ(found->substr(0, found->find_last_not_of("\n") + 1), "s3cret");
    }
}

// Two runs of the program's side, each in its own session bus with the same keyring folder: the
// second finds the password the first remembered, and signs in without a sheet.
TEST(SignInKeyringTest, ARememberedPasswordSurvivesARestart) {
    // If any of the three tools is missing, the whole test skips.
    for (const char* tool : {"dbus-run-session", "gnome-keyring-daemon", "secret-tool"}) {
        if (!toolInstalled(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    // A free port, the same in both runs, so both challenges are for one protection space.
    int port = 0;
    {
        // The probe site is destroyed at the end of the block, which frees the port for the runs
        // to bind.
        LoopbackSite probe;
        port = probe.port();
    }
    ASSERT_GT(port, 0);
    const std::filesystem::path home = outputDir() / "keyring-home";
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    std::filesystem::create_directories(home / "data");
    // HOME and XDG_DATA_HOME point at one fresh folder under the output directory, so the keyring
    // files the first run writes are there for the second. Both runs inherit these variables.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("VX_KEYRING_PORT", std::to_string(port).c_str(), 1);
    // Reruns this same binary, found through /proc/self/exe, under dbus-run-session with only
    // SignInKeyringRun.Phase selected, and allows 90 s per run.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const char* phase : {"remember", "reuse"}) {
        SCOPED_TRACE(phase);
        setenv("VX_KEYRING_PHASE", phase, 1);
        auto output =
            runTool({"dbus-run-session", "--", self, "--gtest_filter=SignInKeyringRun.Phase"}, 90);
        ASSERT_TRUE(output) << "the run failed";
        // A run counts only when gtest reports one passed test; a skipped run prints a count of 0
        // instead.
        EXPECT_NE(output->find("[  PASSED  ] 1 test"), std::string::npos) << *output;
    }
    // Only the phase variable is cleared; the other variables stay set in this process.
    unsetenv("VX_KEYRING_PHASE");
}

// --- The default session's stored site data ---------------------------------------------------

TEST_F(FileDropPagesTest, TheWebsiteDataOfALoopbackSiteIsFetchedAndRemoved) {
    // The page stores local data and a cookie for the loopback host, so the default session gains
    // a record named 127.0.0.1.
    open("<script>localStorage.setItem('k', 'v'); document.cookie = 'c=1';</script>");
    auto& data = platform.websiteData();
    auto names = [&] {
        std::optional<std::vector<std::string>> got;
        // fetchNames answers through a callback. names waits up to 20 s for it and returns an
        // empty list on timeout, after the EXPECT has recorded the failure.
        data.fetchNames([&](std::vector<std::string> fetched) { got = std::move(fetched); });
        EXPECT_TRUE(waitFor([&] { return got.has_value(); }, 20));
        return got.value_or(std::vector<std::string>{});
    };
    auto has = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    std::vector<std::string> before;
    // Polls, because the record may appear only after the page's data has been written.
    ASSERT_TRUE(waitFor(
        [&] {
            before = names();
            return has(before, "127.0.0.1");
        },
        20));
    bool removed = false;
    // An unknown name beside a real one must not stop the real record from being removed.
    data.remove({"127.0.0.1", "no-such-record"}, [&] { removed = true; });
    ASSERT_TRUE(waitFor([&] { return removed; }, 20));
    EXPECT_FALSE(has(names(), "127.0.0.1"));

    // Nothing to remove still answers.
    removed = false;
    data.remove({"no-such-record"}, [&] { removed = true; });
    EXPECT_TRUE(waitFor([&] { return removed; }, 5));
}

// --- The banner over a page ----------------------------------------------------------------------

TEST_F(PageFullscreenPagesTest, TheBannerSitsAtTheBottomOfThePage) {
    GtkPanelBanner banner;
    // The window lays its page in an overlay; the banner goes over the page there, as the panel
    // lays it over its site's page.
    GtkWidget* overlay = gtk_widget_get_parent(shown.view->widget());
    ASSERT_TRUE(GTK_IS_OVERLAY(overlay));
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), banner.widget());

    int tapped = -1;
    bool closed = false;
    // Two buttons are expected below: the single action, then the one that calls the close
    // callback.
    banner.showBanner(
        "Netflix plays only in your browser or its own app, not inside other apps.",
        {"Open in your browser"}, [&](int index) { tapped = index; }, [&] { closed = true; });
    // The banner's bounds mean something only once it is mapped; the pause lets layout settle
    // first.
    ASSERT_TRUE(waitFor([&] { return gtk_widget_get_mapped(banner.widget()); }, 10));
    pause(0.5);
    graphene_rect_t bounds;
    ASSERT_TRUE(gtk_widget_compute_bounds(banner.widget(), overlay, &bounds));
    // Example: in an 800 × 600 overlay with an inset of 12, the banner starts at x 12, is 776 wide
    // and ends at y 588.
    EXPECT_EQ(bounds.origin.x, GtkPanelBanner::kInset);
    EXPECT_EQ(bounds.size.width, gtk_widget_get_width(overlay) - 2 * GtkPanelBanner::kInset);
    EXPECT_EQ(bounds.origin.y + bounds.size.height,
              gtk_widget_get_height(overlay) - GtkPanelBanner::kInset);
    screenshot("sitepolicy-banner.png");

    std::vector<GtkWidget*> buttons;
    collect(banner.widget(), GTK_TYPE_BUTTON, buttons);
    ASSERT_EQ(buttons.size(), 2u);
    // Emitting clicked runs the handlers without any input events; the first button reports action
    // index 0.
    g_signal_emit_by_name(buttons[0], "clicked");
    EXPECT_EQ(tapped, 0);
    g_signal_emit_by_name(buttons[1], "clicked");
    EXPECT_TRUE(closed);
    banner.hideBanner();
    EXPECT_FALSE(gtk_widget_get_visible(banner.widget()));
    // Removed so that the overlay holds none of the banner's widgets once the banner object goes
    // away at the end of the test.
    gtk_overlay_remove_overlay(GTK_OVERLAY(overlay), banner.widget());
}

}  // namespace
}  // namespace vx::e2e
