// How fast a downloaded file is kept (copied into the downloads folder and recorded), against
// std::filesystem::copy_file of the same file in the same run, and against copy_file followed by
// an fsync of the copy: keep must reach the disk before it answers, so that is what a safe write
// of the same bytes costs at least. Prints the medians and the ratios of the rates
// (goal: at least 0.9).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "content/DocStore.h"
#include "core/Clock.h"
#include "core/OutstandingWork.h"
#include "core/PrivateTempDir.h"
#include "core/Settings.h"
#include "fakes/ManualMainQueue.h"
#include "workspace/DownloadStore.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileBytes = 256ull * 1024 * 1024;
constexpr int kRounds = 5;
constexpr double kMiB = 1024.0 * 1024.0;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Work>
double secondsOf(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    vx::PrivateTempDir folder("vx-bench-keep-");
    const fs::path source = folder.path() / "engine" / "large.bin";
    fs::create_directories(source.parent_path());
    {
        std::ofstream out(source, std::ios::binary);
        std::string piece(1024 * 1024, '\0');
        for (std::size_t at = 0; at < piece.size(); ++at) piece[at] = static_cast<char>(at * 131);
        for (std::size_t written = 0; written < kFileBytes; written += piece.size()) out << piece;
    }

    vx::test::ManualClock queueClock;
    vx::test::ManualMainQueue main(queueClock);
    vx::Settings settings(folder.path() / "settings.json");
    vx::SystemClock clock;
    vx::OutstandingWork outstanding;
    auto docs = std::make_shared<vx::DocStore>(main, settings, folder.path() / "data",
                                               folder.path() / "www", clock, outstanding);
    // The copy runs on the thread that keeps: what is timed is the copy and its record.
    vx::test::InlineWorkQueue work;
    const auto store = std::make_shared<vx::DownloadStore>(
        folder.path() / "data" / "files" / "downloads", folder.path() / "tmp", clock);

    std::vector<double> copies;
    std::vector<double> syncedCopies;
    std::vector<double> keeps;
    for (int round = 0; round < kRounds; ++round) {
        const fs::path copy = folder.path() / "copies" / std::to_string(round);
        fs::create_directories(copy.parent_path());
        copies.push_back(secondsOf([&] { fs::copy_file(source, copy); }));
        std::error_code ignored;
        fs::remove(copy, ignored);
        // Written back before the next one starts, so that it does not slow the next one down.
        ::sync();

        bool synced = false;
        syncedCopies.push_back(secondsOf([&] {
            fs::copy_file(source, copy);
            const int file = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
            synced = file >= 0 && ::fsync(file) == 0;
            if (file >= 0) ::close(file);
        }));
        fs::remove(copy, ignored);
        if (!synced) {
            std::fprintf(stderr, "fsync of the copy failed\n");
            return 1;
        }
        ::sync();

        std::optional<vx::Json> record;
        keeps.push_back(secondsOf([&] {
            bool kept = false;
            store->keep(source, "bench", docs, work, main, [&](std::optional<vx::Json> answer) {
                record = std::move(answer);
                kept = true;
            });
            main.runUntil([&] { return kept; });
        }));
        if (!record) {
            std::fprintf(stderr, "keep failed\n");
            return 1;
        }
        if (auto kept = store->fileURL((*record)["id"].get<std::string>())) fs::remove(*kept);
        ::sync();
    }
    const double copyRate = kFileBytes / kMiB / median(copies);
    const double syncedRate = kFileBytes / kMiB / median(syncedCopies);
    const double keepRate = kFileBytes / kMiB / median(keeps);
    std::printf("copy_file:         %.1f MiB/s (median of %d)\n", copyRate, kRounds);
    std::printf("copy_file + fsync: %.1f MiB/s (median of %d)\n", syncedRate, kRounds);
    std::printf("keep:              %.1f MiB/s (median of %d)\n", keepRate, kRounds);
    std::printf("ratio keep/copy_file:         %.2f (goal >= 0.9: %s)\n", keepRate / copyRate,
                keepRate / copyRate >= 0.9 ? "holds" : "missed");
    std::printf("ratio keep/(copy_file+fsync): %.2f (goal >= 0.9: %s)\n", keepRate / syncedRate,
                keepRate / syncedRate >= 0.9 ? "holds" : "missed");
    return 0;
}
