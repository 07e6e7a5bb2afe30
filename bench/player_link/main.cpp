// Runs under xvfb-run: one command to a stub player and its event back through PlayerHelper and the
// main loop, against the same round trip over bare pipes to the same stub, in the same run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchContext.h"
#include "platform/PipeChildProcess.h"
#include "platform/gtk/GtkAppActivity.h"
#include "workspace/PlayerHelper.h"

// Passed to posix_spawn, so the bare stub gets the same environment as the helper's child,
// including the earlier removal of VX_STUB_PLAYER_LOG.
extern char** environ;

namespace {

// The link side keeps 299 of these rounds because round 0 is dropped; the bare side keeps up to
// 300.
constexpr int kRounds = 300;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Builds the same emit command that main sends through the helper, so both sides ask the stub for
// the same line; round 7 asks for {"event":"shown","kind":"k7"} and a line feed.
std::string emitLine(int round) {
    const std::string event = "{\"event\":\"shown\",\"kind\":\"k" + std::to_string(round) + "\"}\n";
    return *vx::line_protocol::messageLine({{"cmd", "emit"}, {"bytes", event}});
}

// The same stub over two plain pipes: a blocking write, then reads until the line feed.
std::vector<double> bareRoundTrips() {
    int in[2];
    int out[2];
    // An empty result here is what main reports as the bare stub not running.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string path = VX_STUB_PLAYER;
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    // If the spawn fails, the loop never runs and no waitpid is made, so the vector comes back
    // empty.
    const bool started = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    std::vector<double> times;
    for (int round = 0; started && round < kRounds; ++round) {
        const std::string line = emitLine(round);
        const auto start = std::chrono::steady_clock::now();
        // A short write ends the rounds early and leaves fewer times.
        if (write(in[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
        char c = 0;
        // Reads one byte at a time until the line feed, consuming exactly one reply line per round
        // so that no bytes carry into the next round.
        while (read(out[0], &c, 1) == 1 && c != '\n') {
        }
        times.push_back(msSince(start));
    }
    // Closing the stub's input gives it end of file, which lets the waitpid below return.
    close(in[1]);
    close(out[0]);
    if (started) waitpid(pid, nullptr, 0);
    return times;
}

}  // namespace

int main() {
    // Removed before either stub starts, so both sides start the stub under the same environment
    // without this variable.
    unsetenv("VX_STUB_PLAYER_LOG");
    vx::bench::BenchContext bench("vx-bench-player-link-", std::filesystem::temp_directory_path());
    if (!bench.platform.startWithoutApplication()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    vx::GtkAppActivity activity;
    // The helper starts the stub through this factory, and its events come back on the platform's
    // main queue, which is why each round must spin the main loop to see them.
    auto helper = std::make_shared<vx::PlayerHelper>(
        bench.context, activity, VX_STUB_PLAYER,
        [&bench](const std::filesystem::path& program, vx::ChildProcess::Events events) {
            return vx::PipeChildProcess::start(bench.platform.mainQueue(), program,
                                               std::move(events));
        });
    std::vector<double> linkMs;
    for (int round = 0; round < kRounds; ++round) {
        // Each round uses its own kind, so the shown() check cannot be met by an event left over
        // from an earlier round.
        const std::string kind = "k" + std::to_string(round);
        const std::string event = "{\"event\":\"shown\",\"kind\":\"" + kind + "\"}\n";
        const auto start = std::chrono::steady_clock::now();
        if (!helper->send({{"cmd", "emit"}, {"bytes", event}})) {
            std::fprintf(stderr, "the stub took no command\n");
            return 1;
        }
        // Spins the main loop until the helper has recorded this round's kind, or gives up after
        // the time passed and ends with status 1.
        if (!bench.platform.iterateUntil([&] { return helper->shown().count(kind) != 0; }, 10)) {
            std::fprintf(stderr, "no event after round %d\n", round);
            return 1;
        }
        // The first round includes the start.
        if (round > 0) linkMs.push_back(msSince(start));
    }
    const auto bareMs = bareRoundTrips();
    if (bareMs.empty()) {
        std::fprintf(stderr, "the bare stub did not run\n");
        return 1;
    }
    const double link = median(linkMs);
    const double bare = median(bareMs);
    std::printf("command -> event through PlayerHelper and the main loop: median %.3f ms\n", link);
    std::printf("the same round trip over bare pipes: median %.3f ms\n", bare);
    std::printf("ratio: %.1fx (goal: within 5x)\n", link / bare);
    return 0;
}
