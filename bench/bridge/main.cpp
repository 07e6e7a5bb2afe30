// Round trips of a page's "db" get and put through the real page bridge (page shim, frame relay,
// dispatcher, documents store), against a bare engine reply handler that answers at once and
// against IndexedDB in the same engine, measured in one run. Then a second window's "db" round
// trips while a first window puts large records and lists a large store, against the same
// window's round trips while the first is idle. Prints medians, 99th percentiles and their
// ratios. Run under xvfb-run.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchContext.h"
#include "content/LocalScheme.h"
#include "core/Json.h"
#include "core/Paths.h"
#include "core/PrivateTempDir.h"
#include "core/Settings.h"
#include "platform/gtk/GtkDesktopWindow.h"
#include "platform/gtk/GtkPlatform.h"
#include "platform/gtk/GtkWebView.h"
#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 2000;
constexpr double kGiveUpSeconds = 600;
constexpr const char* kBareHandler = "vxBare";
// What the first of two windows does while the second probes.
constexpr int kPutMiB = 100;
constexpr int kPuts = 2;
constexpr int kListMiB = 20;
constexpr int kLists = 20;

struct Stats {
    double median = 0;
    double p99 = 0;
    double max = 0;
};

// Nearest-rank percentiles.
Stats statsOf(std::vector<double> samples) {
    if (samples.empty()) return {};
    std::sort(samples.begin(), samples.end());
    auto rank = [&](double percent) {
        auto index = static_cast<std::size_t>(percent / 100.0 * samples.size() + 0.999999) - 1;
        return samples[std::min(index, samples.size() - 1)];
    };
    return {rank(50), rank(99), samples.back()};
}

// The engine's own reply handler, with nothing of ours in between: answers "ok" at once.
gboolean answerAtOnce(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                      gpointer) {
    g_autoptr(JSCValue) ok = jsc_value_new_string(jsc_value_get_context(message), "ok");
    webkit_script_message_reply_return_value(reply, ok);
    return TRUE;
}

void addBareHandler(vx::WebView& view) {
    auto* widget = dynamic_cast<vx::GtkWebView&>(view).widget();
    WebKitUserContentManager* manager =
        webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(widget));
    std::string signal = std::string("script-message-with-reply-received::") + kBareHandler;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(answerAtOnce), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBareHandler,
                                                                           nullptr);
}

void loadPage(vx::WebView& view, const std::string& path) {
    view.load("vxoffice://app/" + path, 60);
}

// Loads `path` and waits for the page's samples.
std::optional<vx::Json> measure(vx::GtkPlatform& platform, vx::WebView& view,
                                const std::string& path) {
    loadPage(view, path);
    return vx::bench::pageBenchResult(platform, view, kGiveUpSeconds, 0.2);
}

bool finished(const std::optional<vx::Json>& result) {
    if (result && !result->contains("error")) return true;
    std::fprintf(stderr, "the page did not finish: %s\n",
                 result ? result->dump().c_str() : "no answer");
    return false;
}

// A window with a page host of its own, as the program makes one per document.
struct HostWindow {
    std::shared_ptr<vx::WebViewController> host;
    std::unique_ptr<vx::GtkDesktopWindow> window;
};

HostWindow openHostWindow(vx::AppContext& context) {
    HostWindow opened{
        vx::WebViewController::create(context, std::nullopt),
        std::make_unique<vx::GtkDesktopWindow>(nullptr, context.platform.mainQueue())};
    opened.host->loadView();
    opened.window->setDefaultSize({800, 600});
    opened.window->setContent(*opened.host->webView());
    opened.window->present();
    return opened;
}

// The second window's round trips by what the first window was doing while each ran: a sample
// that overlaps a busy phase counts for it, one that lies inside an idle phase counts as idle.
struct TwoWindowSamples {
    std::vector<double> idle;
    std::vector<double> put;
    std::vector<double> list;
};

TwoWindowSamples sortByPhase(const vx::Json& probe, const vx::Json& load) {
    TwoWindowSamples sorted;
    for (const auto& sample : probe.at("samples")) {
        const double from = sample.at(0).get<double>();
        const double ms = sample.at(1).get<double>();
        const double to = from + ms;
        bool put = false;
        bool list = false;
        bool idle = false;
        for (const auto& phase : load.at("phases")) {
            const double phaseFrom = phase.at("from").get<double>();
            const double phaseTo = phase.at("to").get<double>();
            const std::string name = phase.at("name").get<std::string>();
            if (name == "idle") {
                idle = idle || (from >= phaseFrom && to <= phaseTo);
            } else if (from < phaseTo && to > phaseFrom) {
                (name == "put" ? put : list) = true;
            }
        }
        if (put) {
            sorted.put.push_back(ms);
        } else if (list) {
            sorted.list.push_back(ms);
        } else if (idle) {
            sorted.idle.push_back(ms);
        }
    }
    return sorted;
}

double phaseSeconds(const vx::Json& load, const std::string& name) {
    double total = 0;
    for (const auto& phase : load.at("phases")) {
        if (phase.at("name") == name) {
            total += (phase.at("to").get<double>() - phase.at("from").get<double>()) / 1000;
        }
    }
    return total;
}

void printLine(const char* name, const Stats& stats) {
    std::printf("%-44s median %8.3f ms   p99 %8.3f ms   max %9.3f ms\n", name, stats.median,
                stats.p99, stats.max);
}

void printRatio(const char* name, const Stats& over, const Stats& under) {
    std::printf("%-44s median %8.2f      p99 %8.2f\n", name, over.median / under.median,
                over.p99 / under.p99);
}

}  // namespace

int main() {
    vx::bench::BenchContext bench("vx-bench-bridge-", VX_BENCH_WWW);
    auto& platform = bench.platform;
    auto& context = bench.context;
    if (!platform.startWithoutApplication()) {
        std::fprintf(stderr, "no X display: run under xvfb-run -a\n");
        return 1;
    }

    auto host = vx::WebViewController::create(context, std::nullopt);
    host->loadView();
    addBareHandler(*host->webView());
    vx::GtkDesktopWindow window(nullptr, platform.mainQueue());
    window.setDefaultSize({800, 600});
    window.setContent(*host->webView());
    window.present();

    const std::string rounds = "rounds=" + std::to_string(kRounds);
    auto samples = measure(platform, *host->webView(), "bench/bridge.html?mode=all&" + rounds);

    // A twin view on the same scheme whose page-world "vx" handler answers at once: the relay's
    // share of the bridge's time.
    vx::WebViewConfiguration twinConfiguration;
    twinConfiguration.schemeHandler = host->scheme();
    twinConfiguration.messageHandlers.push_back(
        {"vx", {}, [](vx::ScriptMessage, vx::Reply reply) { reply.value(vx::Json("ok")); }});
    auto twin = platform.makeWebView(std::move(twinConfiguration));
    window.setContent(*twin);
    auto echo = measure(platform, *twin, "bench/bridge.html?mode=echo&" + rounds);

    twin.reset();
    host.reset();

    // Two windows: the second probes with small gets from before the first starts its work until
    // after it has ended.
    auto busy = openHostWindow(context);
    auto probing = openHostWindow(context);
    loadPage(*probing.host->webView(), "bench/bridge.html?mode=probe");
    const std::string load = "bench/bridge.html?mode=load&putMiB=" + std::to_string(kPutMiB) +
                             "&puts=" + std::to_string(kPuts) +
                             "&listMiB=" + std::to_string(kListMiB) +
                             "&lists=" + std::to_string(kLists);
    auto loadResult = measure(platform, *busy.host->webView(), load);
    probing.host->webView()->evaluate("window.__vxBenchStop = true");
    auto probeResult =
        vx::bench::pageBenchResult(platform, *probing.host->webView(), kGiveUpSeconds, 0.2);
    busy = {};
    probing = {};

    for (const auto* result : {&samples, &echo, &loadResult, &probeResult}) {
        if (!finished(*result)) return 1;
    }
    auto stats = [&](const vx::Json& from, const char* kind) {
        return statsOf(from.at("samples").at(kind).get<std::vector<double>>());
    };
    const Stats bridgePut = stats(*samples, "bridgePut");
    const Stats bridgeGet = stats(*samples, "bridgeGet");
    const Stats bare = stats(*samples, "bare");
    const Stats idbPut = stats(*samples, "idbPut");
    const Stats idbGet = stats(*samples, "idbGet");
    const Stats relayEcho = stats(*echo, "relayEcho");

    std::printf("Round trips of %d sequential calls each (1 KiB records, 64 keys)\n", kRounds);
    // The page reads sub-millisecond times by spinning to the engine's next millisecond tick.
    const double spinsPerMs = samples->value("spinsPerMs", 0.0);
    if (spinsPerMs > 0) std::printf("timing resolution about %.0f ns\n", 1e6 / spinsPerMs);
    printLine("bridge db put", bridgePut);
    printLine("bridge db get", bridgeGet);
    printLine("bare engine reply handler", bare);
    printLine("relayed handler answering at once (twin)", relayEcho);
    printLine("IndexedDB put", idbPut);
    printLine("IndexedDB get", idbGet);
    std::printf("Ratios\n");
    printRatio("bridge get / bare handler", bridgeGet, bare);
    printRatio("bridge put / bare handler", bridgePut, bare);
    printRatio("relayed echo / bare handler", relayEcho, bare);
    printRatio("bridge get / IndexedDB get", bridgeGet, idbGet);
    printRatio("bridge put / IndexedDB put", bridgePut, idbPut);

    const TwoWindowSamples second = sortByPhase(*probeResult, *loadResult);
    const Stats idle = statsOf(second.idle);
    const Stats duringPut = statsOf(second.put);
    const Stats duringList = statsOf(second.list);
    std::printf("\nA second window's db get while the first window works\n");
    std::printf(
        "first window: %d puts of %d MiB in %.1f s; %d listings of a %d MiB store in %.1f s\n",
        kPuts, kPutMiB, phaseSeconds(*loadResult, "put"), kLists, kListMiB,
        phaseSeconds(*loadResult, "list"));
    std::printf("samples: idle %zu, during puts %zu, during listings %zu\n", second.idle.size(),
                second.put.size(), second.list.size());
    printLine("second window, first idle", idle);
    printLine("second window, first putting", duringPut);
    printLine("second window, first listing", duringList);
    std::printf("Ratios\n");
    printRatio("second window: first putting / first idle", duringPut, idle);
    printRatio("second window: first listing / first idle", duringList, idle);
    return 0;
}
