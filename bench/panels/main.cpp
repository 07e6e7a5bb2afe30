// Time from a panel request to the finished load of the panel's site, against a bare engine view
// loading the same page in a window of its own, both from a loopback server in the same run; and
// the hand-over of a dropped 20 MiB suite file to the site page, against the site page fetching
// the same bytes from the loopback server. Prints the medians and their ratios. Run under
// xvfb-run.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchContext.h"
#include "BenchScene.h"
#include "platform/gtk/GtkDesktopWindow.h"
#include "platform/gtk/GtkPanelView.h"
#include "webhost/WebViewController.h"
#include "webhost/WindowScene.h"
#include "workspace/FileDrop.h"
#include "workspace/PanelRouter.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 11;
constexpr double kSettleSeconds = 3;
constexpr double kGiveUpSeconds = 60;
constexpr const char* kPage =
    "<!doctype html><title>Site</title><body><h1>A site</h1><p>On the loopback.</p></body>";

constexpr int kDropRuns = 7;
// 20 MiB and a byte, as "ABC" over and over (base64 "QUJD").
constexpr std::size_t kDropRepeats = 20 * 1024 * 1024 / 3 + 1;

// The site's pages: "/big" the bytes a drop hands over, "/got" the page's word that a file of
// them arrived (it sets the flag in `data`), anything else the site page.
// When the server last saw a request for the site page.
Clock::time_point pageAsked;

void serve(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
    static const std::string big = [] {
        std::string bytes;
        bytes.reserve(kDropRepeats * 3);
        for (std::size_t i = 0; i < kDropRepeats; ++i) bytes += "ABC";
        return bytes;
    }();
    soup_server_message_set_status(message, 200, nullptr);
    const std::string_view at(path);
    if (at == "/big") {
        soup_server_message_set_response(message, "application/octet-stream", SOUP_MEMORY_STATIC,
                                         big.data(), big.size());
    } else if (at == "/got") {
        const char* query = g_uri_get_query(soup_server_message_get_uri(message));
        if (query && std::string_view(query) == "size=" + std::to_string(big.size())) {
            *static_cast<bool*>(data) = true;
        }
    } else {
        pageAsked = Clock::now();
        soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, kPage,
                                         std::char_traits<char>::length(kPage));
    }
}

// Runs the main loop until `done` holds or the time is up; false then.
bool spinUntil(const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::duration<double>(kGiveUpSeconds);
    while (!done() && Clock::now() < end) g_main_context_iteration(nullptr, TRUE);
    return done();
}

bool spinUntil(const bool& done) {
    return spinUntil([&done] { return done; });
}

// After each load the engine starts a web process for the next one; a load that comes before
// that process is up waits for it (seconds on a busy machine), so which side met a ready process
// decided the ratio. Each timed load waits until the engine has settled.
void settle() {
    bool settled = false;
    g_timeout_add_once(
        static_cast<guint>(kSettleSeconds * 1000),
        [](gpointer flag) { *static_cast<bool*>(flag) = true; }, &settled);
    spinUntil(settled);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Notes when the site page it is the delegate of has finished loading.
struct LoadWatch final : vx::WebViewDelegate {
    void didCommitNavigation() override { committed = Clock::now(); }
    void didFinishNavigation() override { finished = true; }
    bool finished = false;
    Clock::time_point committed;
};

// One load's times, from its start: the server saw the request, the page committed, finished.
struct Phases {
    double asked = 0, committed = 0, finished = 0;
};

double msSince(Clock::time_point start, Clock::time_point at) {
    return std::chrono::duration<double, std::milli>(at - start).count();
}

void printPhases(const char* what, int run, const Phases& phases) {
    std::printf("  %s %2d: asked %6.1f  committed %6.1f  finished %6.1f ms\n", what, run,
                phases.asked, phases.committed, phases.finished);
}

struct BareWatch {
    bool done = false;
    Clock::time_point committed;
};

void bareChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* watch = static_cast<BareWatch*>(data);
    if (event == WEBKIT_LOAD_COMMITTED) watch->committed = Clock::now();
    if (event == WEBKIT_LOAD_FINISHED) watch->done = true;
}

// One bare engine view in a window of its own loading `url`; the times of its load. Like the
// panel's, the window is shown and settled first, and the view is made when the load starts.
Phases bareLoad(const std::string& url) {
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
    gtk_window_present(GTK_WINDOW(window));
    settle();
    BareWatch watch;
    const auto start = Clock::now();
    GtkWidget* view = webkit_web_view_new();
    gtk_window_set_child(GTK_WINDOW(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(bareChanged), &watch);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
    spinUntil(watch.done);
    const Phases phases{msSince(start, pageAsked), msSince(start, watch.committed),
                        msSince(start, Clock::now())};
    g_signal_handlers_disconnect_by_data(view, &watch);
    gtk_window_destroy(GTK_WINDOW(window));
    return phases;
}

// A window of its own with a controller in it.
struct ControllerWindow {
    explicit ControllerWindow(vx::bench::BenchContext& bench)
        : window(nullptr, bench.platform.mainQueue()),
          scene(std::make_shared<vx::bench::BenchScene>(window)),
          controller(vx::WebViewController::create(bench.context, std::nullopt)) {
        window.setDefaultSize({1200, 800});
        window.present();
        controller->setScene(scene);
    }

    vx::GtkDesktopWindow window;
    std::shared_ptr<vx::bench::BenchScene> scene;
    std::shared_ptr<vx::WebViewController> controller;
};

}  // namespace

int main() {
    vx::bench::BenchContext bench("vx-bench-panels-", VX_BENCH_WWW);
    if (!bench.platform.startWithoutApplication()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    SoupServer* server = soup_server_new(nullptr, nullptr);
    bool got = false;
    soup_server_add_handler(server, nullptr, serve, &got, nullptr);
    g_autoptr(GError) error = nullptr;
    if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        std::fprintf(stderr, "no loopback server: %s\n", error->message);
        return 1;
    }
    GSList* uris = soup_server_get_uris(server);
    const std::string origin =
        "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    bench.settings.set("vx.panel.ai.origin.Claude", origin);

    LoadWatch watch;
    vx::FloatingPanel::Parts parts{
        [](const vx::PanelViewConfiguration& configuration,
           vx::PanelViewDelegate& delegate) -> std::unique_ptr<vx::PanelView> {
            return std::make_unique<vx::GtkPanelView>(configuration, delegate);
        },
        [&bench](vx::WebViewConfiguration configuration) {
            return bench.platform.makeWebView(std::move(configuration));
        },
        [&watch](vx::WebViewConfiguration& configuration, const std::weak_ptr<vx::FloatingPanel>&) {
            configuration.delegate = &watch;
        }};
    auto router = std::make_shared<vx::PanelRouter>(bench.platform, bench.settings,
                                                    std::make_shared<vx::NoPlayerLink>(), parts);
    bench.context.panels = router;

    // The network process starts with the first load; neither side pays for it.
    bareLoad(origin + "/new");

    std::vector<double> bare, panel;
    for (int run = 0; run < kRuns; ++run) {
        const Phases bareRun = bareLoad(origin + "/new");
        printPhases("bare ", run, bareRun);
        bare.push_back(bareRun.finished / 1000);

        // A window of its own each time, so that the request makes its panel and page anew.
        ControllerWindow shownIn(bench);
        auto& controller = shownIn.controller;
        bool shown = false;
        g_idle_add_once([](gpointer flag) { *static_cast<bool*>(flag) = true; }, &shown);
        spinUntil(shown);
        settle();
        watch.finished = false;
        const auto start = Clock::now();
        router->handlePanel(*controller, vx::Json{{"kind", "ai"}});
        if (!spinUntil(watch.finished)) {
            std::fprintf(stderr, "the panel's site never finished loading\n");
            return 1;
        }
        const Phases panelRun{msSince(start, pageAsked), msSince(start, watch.committed),
                              msSince(start, Clock::now())};
        printPhases("panel", run, panelRun);
        panel.push_back(panelRun.finished / 1000);
        router->controllerClosed(*controller);
        shownIn.window.close();
    }
    const double bareMedian = median(bare);
    const double panelMedian = median(panel);
    std::printf("panel request to finished load: median %.1f ms\n", panelMedian * 1000);
    std::printf("bare engine view, same page:    median %.1f ms\n", bareMedian * 1000);
    std::printf("ratio %.2fx (goal <= 1.2x)\n", panelMedian / bareMedian);

    // The drop: a window's suite page offers a 20 MiB file for a drag it started; the panel's
    // site page tells the server when the file has arrived as a drop.
    ControllerWindow dropIn(bench);
    auto& controller = dropIn.controller;
    // The suite's start page, which the program's scene would load.
    controller->loadView();
    controller->viewDidLoad();
    watch.finished = false;
    router->handlePanel(*controller, vx::Json{{"kind", "ai"}});
    auto suitePage = [&] { return controller->webView(); };
    if (!spinUntil(watch.finished) || !spinUntil([&] {
            return !suitePage()->pageState().loading && !suitePage()->url().empty();
        })) {
        std::fprintf(stderr, "the pages never finished loading\n");
        return 1;
    }
    auto panelOfWindow = router->panel(*controller, vx::PanelKind::ai);
    vx::WebView& sitePage = panelOfWindow->web(panelOfWindow->current());
    bool defined = false, ready = false;
    suitePage()->evaluate(
        "window.__vxBig = {name: 'big.bin', mime: 'application/octet-stream',"
        " b64: 'QUJD'.repeat(" +
            std::to_string(kDropRepeats) +
            ")};"
            "window.vxFilesExport = async (keys) => [window.__vxBig]; true",
        {}, [&defined](vx::ScriptResult) { defined = true; });
    sitePage.evaluate(
        "document.addEventListener('drop', (event) => { event.preventDefault();"
        " const file = event.dataTransfer.files[0];"
        " fetch('/got?size=' + (file ? file.size : 0)); }); true",
        {}, [&ready](vx::ScriptResult) { ready = true; });
    if (!spinUntil(defined) || !spinUntil(ready)) {
        std::fprintf(stderr, "the pages never took their scripts\n");
        return 1;
    }

    // One hand-over step by step first: it says why a hand-over cannot work here, and where its
    // time goes.
    bool exported = false;
    std::optional<vx::Json> files;
    auto step = Clock::now();
    suitePage()->callAsync(vx::FloatingPanel::kFilesExportCall, vx::Json{{"keys", {"big"}}},
                           [&](vx::ScriptResult result) {
                               if (!result.ok()) {
                                   std::fprintf(stderr, "the suite page's export failed: %s\n",
                                                result.error().c_str());
                               } else if (!result.value() || !result.value()->is_array()) {
                                   std::fprintf(stderr, "the suite page's export is no list\n");
                               } else {
                                   files = std::move(result).value();
                               }
                               exported = true;
                           });
    if (!spinUntil(exported) || !files) {
        std::fprintf(stderr, "the suite page never answered\n");
        return 1;
    }
    std::printf("  drop steps: export %.1f ms", msSince(step, Clock::now()));
    step = Clock::now();
    const std::string put = vx::FileDrop::putFilesScript(*files, 100, 100);
    std::printf(", call text %.1f ms", msSince(step, Clock::now()));
    got = false;
    step = Clock::now();
    sitePage.evaluate(put, vx::FileDrop::kWorld);
    if (!spinUntil(got)) {
        std::fprintf(stderr, "the dropped file never reached the site page\n");
        return 1;
    }
    std::printf(", site page %.1f ms\n", msSince(step, Clock::now()));

    std::vector<double> fetched, handed;
    for (int run = 0; run < kDropRuns; ++run) {
        got = false;
        auto start = Clock::now();
        sitePage.evaluate(
            "fetch('/big').then((r) => r.blob()).then((b) =>"
            " fetch('/got?size=' + b.size)); true");
        if (!spinUntil(got)) {
            std::fprintf(stderr, "the site page never fetched the file\n");
            return 1;
        }
        fetched.push_back(std::chrono::duration<double>(Clock::now() - start).count());

        got = false;
        start = Clock::now();
        panelOfWindow->requestFiles(panelOfWindow->current(), {"big"}, 100, 100);
        if (!spinUntil(got)) {
            std::fprintf(stderr, "the dropped file never reached the site page\n");
            return 1;
        }
        handed.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        std::printf("  drop  %2d: fetch %6.1f  hand-over %6.1f ms\n", run, fetched.back() * 1000,
                    handed.back() * 1000);
    }
    const double fetchedMedian = median(fetched);
    const double handedMedian = median(handed);
    std::printf("20 MiB drop hand-over to the site: median %.1f ms\n", handedMedian * 1000);
    std::printf("site fetching the same bytes:      median %.1f ms\n", fetchedMedian * 1000);
    std::printf("ratio %.2fx\n", handedMedian / fetchedMedian);
    router->controllerClosed(*controller);
    dropIn.window.close();
    soup_server_disconnect(server);
    g_object_unref(server);
    return 0;
}
