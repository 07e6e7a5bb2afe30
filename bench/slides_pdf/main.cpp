// A page's "pdf" of 30 slides of 1280 by 720, end to end (the page's call to its answer: the
// picture of the page, the slides cut from it and composed, base64 back to the page), against
// the bare engine taking a picture of the same document once per slide, as capturing each
// rectangle on its own would, in the same run. Also shown: one bare picture, the least any
// capture costs. Then the memory the program holds at most for a document of 100 pages printed
// as slices, whose one picture is all of those pages. Prints medians and the ratio. Run under
// xvfb-run.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchContext.h"
#include "Version.h"
#include "core/Json.h"
#include "platform/gtk/GtkDesktopWindow.h"
#include "platform/gtk/GtkPdfEngine.h"
#include "platform/gtk/GtkPlatform.h"
#include "platform/gtk/GtkWebView.h"
#include "services/SlidesPdf.h"
#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSlides = 30;
constexpr int kRuns = 5;
constexpr double kGiveUpSeconds = 600;

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

std::optional<vx::Json> evaluate(vx::GtkPlatform& platform, vx::WebView& view,
                                 const std::string& script) {
    std::optional<vx::Json> value;
    bool answered = false;
    view.evaluate(script, {}, [&](vx::ScriptResult result) {
        if (result.ok() && result.value()) value = std::move(result).value();
        answered = true;
    });
    platform.iterateUntil([&] { return answered; }, 30);
    return value;
}

// Milliseconds the page waited for its "pdf".
std::optional<double> pageRun(vx::GtkPlatform& platform, vx::WebView& view) {
    evaluate(platform, view, "window.__vxBenchRun(), true");
    std::optional<vx::Json> result;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(kGiveUpSeconds * 1000));
    while (std::chrono::steady_clock::now() < deadline) {
        result = evaluate(platform, view, "window.__vxBenchResult ?? null");
        if (result && !result->is_null()) break;
        platform.iterateUntil([] { return false; }, 0.02);
    }
    if (!result || result->is_null() || result->contains("error")) {
        std::fprintf(stderr, "the page got no PDF: %s\n", result ? result->dump().c_str() : "");
        return std::nullopt;
    }
    return result->at("ms").get<double>();
}

struct Snapshots {
    int left = 0;
    bool failed = false;
};

void snapshotTaken(GObject* source, GAsyncResult* result, gpointer data) {
    auto* snapshots = static_cast<Snapshots*>(data);
    g_autoptr(GError) error = nullptr;
    g_autoptr(GdkTexture) texture =
        webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    snapshots->failed = snapshots->failed || !texture;
    if (--snapshots->left > 0 && !snapshots->failed) {
        webkit_web_view_get_snapshot(WEBKIT_WEB_VIEW(source), WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT,
                                     WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, snapshotTaken, data);
    }
}

// Milliseconds for `count` bare pictures of the whole document, one after another.
std::optional<double> bareRun(vx::GtkPlatform& platform, vx::WebView& view, int count) {
    auto* widget = WEBKIT_WEB_VIEW(dynamic_cast<vx::GtkWebView&>(view).widget());
    Snapshots snapshots{count};
    const auto begin = std::chrono::steady_clock::now();
    webkit_web_view_get_snapshot(widget, WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT,
                                 WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, snapshotTaken, &snapshots);
    platform.iterateUntil([&] { return snapshots.left <= 0 || snapshots.failed; }, kGiveUpSeconds);
    if (snapshots.failed || snapshots.left > 0) return std::nullopt;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
        .count();
}

// The process's resident memory now and at most so far, in MiB.
std::pair<double, double> residentMiB() {
    std::ifstream status("/proc/self/status");
    double now = 0, peak = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) now = std::stod(line.substr(6)) / 1024;
        if (line.starts_with("VmHWM:")) peak = std::stod(line.substr(6)) / 1024;
    }
    return {now, peak};
}

bool loadBenchPage(vx::GtkPlatform& platform, vx::WebView& view, const std::string& path) {
    view.load("vxoffice://app/" + path, 60);
    return platform.iterateUntil(
        [&] {
            auto ready = evaluate(platform, view,
                                  "document.readyState === 'complete' && !!window.__vxBenchRun");
            return ready && *ready == vx::Json(true);
        },
        60);
}

}  // namespace

int main() {
    vx::bench::BenchContext bench("vx-bench-slides-", VX_BENCH_WWW);
    auto& platform = bench.platform;
    auto& context = bench.context;
    if (!platform.startWithoutApplication()) {
        std::fprintf(stderr, "no X display: run under xvfb-run -a\n");
        return 1;
    }
    vx::SlidesPdf slides(platform, std::make_shared<vx::GtkPdfEngine>(), vx::kProgramName);
    slides.install(context.pageServices);

    auto host = vx::WebViewController::create(context, std::nullopt);
    host->loadView();
    vx::GtkDesktopWindow window(nullptr, platform.mainQueue());
    window.setDefaultSize({1300, 800});
    window.setContent(*host->webView());
    window.present();
    auto& view = *host->webView();
    loadBenchPage(platform, view, "bench/slides.html");

    std::vector<double> page, bare, once;
    for (int run = 0; run < kRuns; ++run) {
        auto pageMs = pageRun(platform, view);
        auto bareMs = bareRun(platform, view, kSlides);
        auto onceMs = bareRun(platform, view, 1);
        if (!pageMs || !bareMs || !onceMs) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        std::fprintf(stderr, "run %d: page %.0f ms, %d pictures %.0f ms, one %.0f ms\n", run + 1,
                     *pageMs, kSlides, *bareMs, *onceMs);
        page.push_back(*pageMs);
        bare.push_back(*bareMs);
        once.push_back(*onceMs);
    }

    loadBenchPage(platform, view, "bench/slides.html?pages=100");
    const auto before = residentMiB();
    auto hundred = pageRun(platform, view);
    const auto after = residentMiB();
    host.reset();

    std::printf("%d slides of 1280x720 on pages of 960x540, median of %d runs\n", kSlides, kRuns);
    std::printf("%-52s %9.1f ms\n", "page's \"pdf\", end to end", median(page));
    std::printf("%-52s %9.1f ms\n", "bare engine pictures, one per slide (baseline)", median(bare));
    std::printf("%-52s %9.1f ms\n", "one bare engine picture", median(once));
    std::printf("%-52s %9.2f   (goal <= 1.5)\n", "ratio to the baseline",
                median(page) / median(bare));
    std::printf("%-52s %9.2f\n", "ratio to one picture", median(page) / median(once));
    if (hundred) {
        std::printf(
            "\n100 pages of a 640x1060 column: %.1f ms; resident %.0f MiB before, at most "
            "%.0f MiB (%.0f MiB before that), %.0f MiB after\n",
            *hundred, before.first, after.second, before.second, after.first);
    } else {
        std::printf("\n100 pages of a 640x1060 column: no PDF\n");
    }
    return 0;
}
