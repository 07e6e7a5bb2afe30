// How long a loopback page takes to load in a browser tab (the tab's whole configuration, its
// observations and the browser's bar) against a bare WebKitWebView in its own window, in the same
// run, alternating. Run under xvfb-run.
#include <gtk/gtk.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchContext.h"
#include "BenchScene.h"
#include "browser/BrowserTab.h"
#include "browser/BrowserViewController.h"
#include "platform/gtk/GtkDesktopWindow.h"
#include "platform/gtk/GtkWebView.h"
#include "webhost/BrowserOpener.h"
#include "webhost/WebViewController.h"
#include "webhost/WindowScene.h"

namespace {

// Forty measured rounds; the loop below also runs three warm-up rounds before them, so each view
// loads 43 pages in all.
constexpr int kRounds = 40;

// Every path gets the same page of 200 paragraphs titled "Bench", and timeLoad waits for that
// title. SOUP_MEMORY_COPY is needed because `page` is a local string that is gone when the handler
// returns.
void serve(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
    std::string page = "<!doctype html><meta charset=utf-8><title>Bench</title><body>";
    for (int i = 0; i < 200; ++i) page += "<p>Paragraph " + std::to_string(i) + " of the page.</p>";
    page += "</body>";
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, page.data(),
                                     page.size());
}

// The upper middle value for an even count: with 40 loads it is index 20, the 21st smallest. The
// vector must not be empty; kRounds above 0 makes sure of that.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    vx::bench::BenchContext bench("vx-bench-browser-", VX_BENCH_WWW);
    auto& platform = bench.platform;
    if (!platform.startWithoutApplication()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, serve, nullptr, nullptr);
    GError* error = nullptr;
    // Port 0 lets the system pick a free loopback port, so the URL is known only once the server
    // is listening.
    if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        std::fprintf(stderr, "no loopback server: %s\n", error->message);
        return 1;
    }
    // The first listening URI becomes the base of every page URL; the URI list is freed once its
    // text is copied into `root`.
    GSList* uris = soup_server_get_uris(server);
    char* base = g_uri_to_string(static_cast<GUri*>(uris->data));
    const std::string root = base;
    g_free(base);
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

    auto& context = bench.context;
    // The opener has to be in the context before openBrowser below, because it is what builds the
    // BrowserViewController, holding only a weak reference to the opening host.
    context.browser = std::make_shared<vx::BrowserOpener>([&context](vx::WebViewController& host) {
        return vx::BrowserViewController::create(context, host.weak_from_this(), {});
    });
    auto host = vx::WebViewController::create(context, std::nullopt);
    host->loadView();
    vx::GtkDesktopWindow hostWindow(nullptr, platform.mainQueue());
    hostWindow.setDefaultSize({1000, 760});
    hostWindow.setContent(*host->webView());
    hostWindow.present();
    auto scene = std::make_shared<vx::bench::BenchScene>(hostWindow);
    host->setScene(scene);
    host->openBrowser({}, std::nullopt, false);
    // The static_cast holds only because the opener set above makes a BrowserViewController.
    auto& browser = *static_cast<vx::BrowserViewController*>(host->browser());

    vx::GtkDesktopWindow bareWindow(nullptr, platform.mainQueue());
    bareWindow.setDefaultSize({1000, 700});
    auto bare = platform.makeWebView(vx::WebViewConfiguration{});
    bareWindow.setContent(*bare);
    bareWindow.present();

    // The clock starts before the load. It stops once the page state shows this exact URL,
    // finished and titled "Bench", so the previous page's finished state cannot end the wait
    // early. After 60 s it gives up, and the time then includes the whole wait.
    auto timeLoad = [&](vx::WebView& view, const std::string& url) {
        const auto start = std::chrono::steady_clock::now();
        view.load(url, 60);
        platform.iterateUntil(
            [&] {
                const auto state = view.pageState();
                return state.url == url && !state.loading && state.title == "Bench";
            },
            60);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };

    std::vector<double> tabTimes;
    std::vector<double> bareTimes;
    // Rounds run from -3 to 39 and pages are numbered from 0 to 42, so no load asks for a URL
    // already shown. The tab loads first and the bare view second in each round, so drift over the
    // run touches both alike.
    for (int round = -3; round < kRounds; ++round) {
        const std::string url = root + "page" + std::to_string(round + 3);
        const double tab = timeLoad(*browser.currentTabWebView(), url + "?tab");
        const double plain = timeLoad(*bare, url + "?bare");
        // The first rounds warm the engine's processes up.
        if (round < 0) continue;
        tabTimes.push_back(tab);
        bareTimes.push_back(plain);
    }
    const double tabMedian = median(tabTimes);
    const double bareMedian = median(bareTimes);
    std::printf("browser tab load: median %.2f ms over %d loads\n", tabMedian, kRounds);
    std::printf("bare web view load: median %.2f ms over %d loads\n", bareMedian, kRounds);
    // A ratio above 1 means the tab loads more slowly than the bare view.
    std::printf("ratio tab / bare: %.3fx (goal <= 1.15x)\n", tabMedian / bareMedian);
    // The host, and with it the browser, goes before the server it has been loading from.
    host.reset();
    g_object_unref(server);
    return 0;
}
