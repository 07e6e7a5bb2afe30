// How fast the scheme server delivers a large library file, against plain read() of the same file
// in the same pieces. Prints both rates and their ratio.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "content/LocalScheme.h"
#include "core/PrivateTempDir.h"
#include "core/ThreadPool.h"
#include "fakes/ManualMainQueue.h"

namespace {

namespace fs = std::filesystem;

// The file must be a whole number of pieces: writeTestFile writes whole pieces until it reaches
// this size, so any remainder would make the file longer and every size check against kFileBytes
// would fail.
constexpr std::size_t kFileBytes = 256ull * 1024 * 1024;
constexpr std::size_t kPieceBytes = vx::LocalScheme::kFilePieceBytes;
constexpr int kRounds = 3;
constexpr double kMiB = 1024.0 * 1024.0;

// Counts what it is sent; nothing is kept.
class CountingTask final : public vx::SchemeTask {
public:
    explicit CountingTask(std::string url) : url_(std::move(url)) {}
    std::string url() const override { return url_; }
    std::optional<std::string> header(std::string_view) const override { return std::nullopt; }
    void respond(int status, const vx::HeaderFields&) override { status_ = status; }
    void send(std::string_view bytes) override { bytes_ += bytes.size(); }
    void finish() override { ended_ = true; }
    void fail(vx::SchemeError) override { ended_ = true; }
    bool stopped() const override { return false; }
    void whenRoom(std::size_t, std::function<void()> then) override { then(); }

    bool ended() const { return ended_; }
    int status() const { return status_; }
    std::size_t bytes() const { return bytes_; }

private:
    std::string url_;
    int status_ = 0;
    std::size_t bytes_ = 0;
    std::atomic<bool> ended_ = false;
};

// Only the id "bench" resolves, to the test file; every other id gets nullopt.
class OneFile final : public vx::FileLookup {
public:
    explicit OneFile(fs::path file) : file_(std::move(file)) {}
    std::optional<fs::path> fileURL(const std::string& id) const override {
        if (id != "bench") return std::nullopt;
        return file_;
    }

private:
    fs::path file_;
};

bool writeTestFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::vector<char> block(kPieceBytes);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131);
    bool ok = true;
    // Stops at the first short or failed write, but the descriptor is still closed before
    // reporting failure.
    for (std::size_t written = 0; ok && written < kFileBytes; written += block.size()) {
        ok = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
    }
    return ::close(fd) == 0 && ok;
}

std::size_t readWithSyscalls(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::vector<char> buffer(kPieceBytes);
    std::size_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        // Both end of file (0) and an error (-1) end the loop, so an error shows up as a short
        // total rather than as a separate failure.
        if (got <= 0) break;
        total += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return total;
}

template <typename Work>
double bestSeconds(Work work) {
    // Starts far above any real time so the first round always wins the min.
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const auto begin = std::chrono::steady_clock::now();
        // One failed round makes the whole measurement -1, which main treats as a failure through
        // its <= 0 check.
        if (!work()) return -1;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
        best = std::min(best, took.count());
    }
    return best;
}

}  // namespace

int main() {
    const fs::path folder = vx::makePrivateTempDir("vx-bench-scheme-");
    const fs::path file = folder / "bench.mp4";
    if (!writeTestFile(file)) {
        std::fprintf(stderr, "could not write %s\n", file.c_str());
        return 1;
    }
    readWithSyscalls(file);  // Both sides then read from the page cache.

    const double readSeconds = bestSeconds([&] { return readWithSyscalls(file) == kFileBytes; });

    vx::test::ManualClock clock;
    vx::test::ManualMainQueue main(clock);
    vx::ThreadPool pool;
    const auto scheme = std::make_shared<vx::LocalScheme>(
        main, pool, folder / "www", folder / "incoming", std::make_shared<OneFile>(file),
        std::make_shared<vx::NoFiles>(), std::make_shared<vx::NoDeck>());
    const double schemeSeconds = bestSeconds([&] {
        // A fresh task each round, so byte counts and the ended flag never carry over from the
        // previous round.
        const auto task = std::make_shared<CountingTask>("vxoffice://app/__vx/video/bench");
        scheme->start(task);
        // Pumps the manual main queue until the task ends or the limit of 60 passes; a round
        // counts only if it ended with status 200 and exactly the whole file.
        return main.runUntil([&] { return task->ended(); }, 60) && task->status() == 200 &&
               task->bytes() == kFileBytes;
    });

    std::error_code ignored;
    // Removed before the results are checked, so failed runs clean up too.
    fs::remove_all(folder, ignored);
    if (readSeconds <= 0 || schemeSeconds <= 0) {
        std::fprintf(stderr, "a run did not deliver the whole file\n");
        return 1;
    }
    // Rates in MiB/s: for example, 256 MiB in 0.5 s gives 512 MiB/s.
    const double readRate = kFileBytes / kMiB / readSeconds;
    const double schemeRate = kFileBytes / kMiB / schemeSeconds;
    std::printf("read() in 8 MiB pieces: %.0f MiB/s\n", readRate);
    std::printf("scheme server:          %.0f MiB/s\n", schemeRate);
    // Above 1 the scheme server delivered faster than plain read(); below 1 it was slower.
    std::printf("ratio scheme/read: %.2f\n", schemeRate / readRate);
    return 0;
}
