// A page's "pdf" of 30 slides of 1280 by 720, end to end (the page's call to its answer: each
// slide captured on its own a viewport at a time, composed as it comes, base64 back to the page),
// against the bare engine bringing each slide into view and taking a picture of the view, in the
// same run. Also measured, the other way: one bare picture of the whole document, which cutting
// every slide from one picture would cost at least. Then the same for a document of 100 pages
// printed as a layout of one slice per page (up to the print panel, which the benchmark does not
// show). With the time, the most memory the program and its web processes held while each ran.
// Prints medians and the ratios. Run under xvfb-run.
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "BenchContext.h"
#include "Version.h"
#include "core/Json.h"
#include "platform/gtk/GtkDesktopWindow.h"
#include "platform/gtk/GtkPdfEngine.h"
#include "platform/gtk/GtkPlatform.h"
#include "platform/gtk/GtkWebView.h"
#include "services/PrintService.h"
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
    vx::GtkPlatform* platform = nullptr;
    vx::WebView* view = nullptr;
    std::vector<vx::Rect> rects;  // empty: one picture of the whole document
    std::size_t next = 0;
    bool failed = false;
    bool finished = false;
};

void takeNext(Snapshots& snapshots);

void snapshotTaken(GObject* source, GAsyncResult* result, gpointer data) {
    auto* snapshots = static_cast<Snapshots*>(data);
    g_autoptr(GError) error = nullptr;
    g_autoptr(GdkTexture) texture =
        webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    snapshots->failed = snapshots->failed || !texture;
    if (texture) {
        // Into memory, as a capture must have it.
        const auto stride = static_cast<std::size_t>(gdk_texture_get_width(texture)) * 4;
        std::vector<unsigned char> pixels(stride * gdk_texture_get_height(texture));
        gdk_texture_download(texture, pixels.data(), stride);
    }
    if (snapshots->failed || snapshots->next >= snapshots->rects.size()) {
        snapshots->finished = true;
        return;
    }
    takeNext(*snapshots);
}

void takeNext(Snapshots& snapshots) {
    auto* widget = WEBKIT_WEB_VIEW(dynamic_cast<vx::GtkWebView&>(*snapshots.view).widget());
    if (snapshots.rects.empty()) {
        webkit_web_view_get_snapshot(widget, WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT,
                                     WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, snapshotTaken,
                                     &snapshots);
        return;
    }
    const auto rect = snapshots.rects[snapshots.next++];
    snapshots.view->evaluate(
        "scrollTo(" + std::to_string(rect.x) + ", " + std::to_string(rect.y) + ")", {},
        [&snapshots, widget](vx::ScriptResult) {
            webkit_web_view_get_snapshot(widget, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                         WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, snapshotTaken,
                                         &snapshots);
        });
}

// Milliseconds for bare pictures: of the view after bringing each of `rects` into view, or one
// of the whole document when there are none.
std::optional<double> bareRun(vx::GtkPlatform& platform, vx::WebView& view,
                              std::vector<vx::Rect> rects) {
    Snapshots snapshots{&platform, &view, std::move(rects)};
    const auto begin = std::chrono::steady_clock::now();
    takeNext(snapshots);
    platform.iterateUntil([&] { return snapshots.finished; }, kGiveUpSeconds);
    if (snapshots.failed || !snapshots.finished) return std::nullopt;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
        .count();
}

std::vector<vx::Rect> pageRects(vx::GtkPlatform& platform, vx::WebView& view) {
    std::vector<vx::Rect> rects;
    auto listed = evaluate(platform, view, "window.__vxRects()");
    if (!listed || !listed->is_array()) return rects;
    for (const auto& rect : *listed) {
        rects.push_back({rect["x"].get<double>(), rect["y"].get<double>(), rect["w"].get<double>(),
                         rect["h"].get<double>()});
    }
    return rects;
}

// This process and those it started (the engine's), each one's own or all of them.
std::vector<int> processTree() {
    std::vector<int> tree{getpid()};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const auto name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            std::getline(stat, line);
            const auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            std::string state;
            int parent = 0;
            rest >> state >> parent;
            if (parent == tree[i]) tree.push_back(std::stoi(name));
        }
    }
    return tree;
}

// Forgets the most memory each process of the tree held so far.
void resetPeaks() {
    for (int pid : processTree()) {
        std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
    }
}

// The most memory held since the last reset, in MiB: this process's, and the whole tree's.
std::pair<double, double> peakMiB() {
    double own = 0, all = 0;
    for (int pid : processTree()) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (!line.starts_with("VmHWM:")) continue;
            const double peak = std::stod(line.substr(6)) / 1024;
            all += peak;
            if (pid == getpid()) own = peak;
        }
    }
    return {own, all};
}

struct Measured {
    double ms = 0;
    std::pair<double, double> peak;
};

template <typename Run>
std::optional<Measured> measured(Run run) {
    resetPeaks();
    auto ms = run();
    if (!ms) return std::nullopt;
    return Measured{*ms, peakMiB()};
}

// Answers no print panel: the layout's pages are made, and the page hears "cancelled".
class NoPrinting final : public vx::Printing {
public:
    bool isAvailable() override { return true; }
    void showPanel(vx::Window&, vx::PrintPanelRequest,
                   std::function<void(std::shared_ptr<vx::PrintJobSetup>)> done) override {
        done(nullptr);
    }
    void printWebView(vx::WebView&, const vx::PrintJobSetup&, vx::Insets,
                      vx::PrintDone done) override {
        done(vx::Result<bool>::success(false));
    }
    void printPdf(std::shared_ptr<const vx::PdfDocument>, const vx::PrintJobSetup&,
                  const std::string&, vx::PrintDone done) override {
        done(vx::Result<bool>::success(false));
    }
};

// Loads the page and waits until it is the new page that is ready: until then the page before
// still answers, and a run started there would be answered to a page that is gone.
bool loadBenchPage(vx::GtkPlatform& platform, vx::WebView& view, const std::string& path) {
    const std::string url = "vxoffice://app/" + path;
    view.load(url, 60);
    const std::string ready = "location.href === " + vx::Json(url).dump() +
                              " && document.readyState === 'complete' && !!window.__vxBenchRun";
    return platform.iterateUntil(
        [&] {
            auto answer = evaluate(platform, view, ready);
            return answer && *answer == vx::Json(true);
        },
        60);
}

}  // namespace

void printMeasured(const char* what, const std::optional<Measured>& run) {
    if (!run) {
        std::printf("%-52s failed\n", what);
        return;
    }
    std::printf("%-52s %9.1f ms, at most %5.0f MiB here, %5.0f MiB with the engine\n", what,
                run->ms, run->peak.first, run->peak.second);
}

int main() {
    vx::bench::BenchContext bench("vx-bench-slides-", VX_BENCH_WWW);
    auto& platform = bench.platform;
    auto& context = bench.context;
    if (!platform.startWithoutApplication()) {
        std::fprintf(stderr, "no X display: run under xvfb-run -a\n");
        return 1;
    }
    auto pdf = std::make_shared<vx::GtkPdfEngine>();
    vx::SlidesPdf slides(platform, pdf, vx::kProgramName);
    slides.install(context.pageServices);
    vx::PrintService printing(platform, std::make_shared<NoPrinting>(), pdf);
    printing.install(context.pageServices);

    auto host = vx::WebViewController::create(context, std::nullopt);
    host->loadView();
    vx::GtkDesktopWindow window(nullptr, platform.mainQueue());
    window.setDefaultSize({1300, 800});
    window.setContent(*host->webView());
    window.present();
    auto& view = *host->webView();
    loadBenchPage(platform, view, "bench/slides.html");
    const auto rects = pageRects(platform, view);

    std::vector<double> page, bare, once;
    std::optional<Measured> pagePeak, bareOncePeak;
    for (int run = 0; run < kRuns; ++run) {
        auto pageMs = measured([&] { return pageRun(platform, view); });
        auto bareMs = bareRun(platform, view, rects);
        auto onceMs = measured([&] { return bareRun(platform, view, {}); });
        if (!pageMs || !bareMs || !onceMs) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        std::fprintf(stderr, "run %d: page %.0f ms, %zu views %.0f ms, whole document %.0f ms\n",
                     run + 1, pageMs->ms, rects.size(), *bareMs, onceMs->ms);
        page.push_back(pageMs->ms);
        bare.push_back(*bareMs);
        once.push_back(onceMs->ms);
        pagePeak = pageMs;
        bareOncePeak = onceMs;
    }

    std::printf("%zu slides of 1280x720 on pages of 960x540, median of %d runs\n", rects.size(),
                kRuns);
    std::printf("%-52s %9.1f ms\n", "page's \"pdf\", end to end", median(page));
    std::printf("%-52s %9.1f ms\n", "bare engine views, one per slide (baseline)", median(bare));
    std::printf("%-52s %9.1f ms\n", "one bare picture of the whole document", median(once));
    std::printf("%-52s %9.2f   (goal <= 1.5)\n", "ratio to the baseline",
                median(page) / median(bare));
    std::printf("%-52s %9.2f\n", "ratio to one picture of the document",
                median(page) / median(once));
    printMeasured("last page's \"pdf\"", pagePeak);
    printMeasured("last picture of the whole document", bareOncePeak);
    std::fflush(stdout);

    loadBenchPage(platform, view, "bench/slides.html?pages=100&layout=1");
    auto layout = measured([&] { return pageRun(platform, view); });
    auto layoutOnce = measured([&] { return bareRun(platform, view, {}); });
    host.reset();

    std::printf("\n100 pages of a 640x1060 column printed as a layout, up to the panel\n");
    printMeasured("page's \"print\", end to end", layout);
    printMeasured("one bare picture of the whole document", layoutOnce);
    return 0;
}
