// Round trip of "hide" to "hidden" through the real vx-player, against a bare echo child (cat)
// over the same kind of pipes, measured in the same run. Runs under xvfb-run.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "PlayerProcess.h"

// The process environment, passed unchanged to posix_spawnp so that cat inherits the same
// variables, including the PATH that posix_spawnp uses to find it.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// Each side runs this many rounds, and each round adds one time to that side's median.
constexpr int kRounds = 300;

// Sorts its own copy and takes the element at size / 2, so with 300 values it returns index 150
// rather than averaging the two middle values.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// `cat` between two pipes: the line comes back as it went.
class EchoChild {
public:
    // If either pipe2 fails, the constructor returns with both descriptors at -1, so the first
    // write in roundTrip fails and roundTrip returns false instead of blocking.
    EchoChild() {
        int in[2];
        int out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // dup2 puts the pipe ends on the child's stdin and stdout; the duplicates lose O_CLOEXEC,
        // so only these two descriptors survive into cat.
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::string program = "cat";
        char* argv[] = {program.data(), nullptr};
        posix_spawnp(&pid_, "cat", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops the child's ends so that it holds no write end of out; when cat exits,
        // read on output_ then returns 0 instead of blocking.
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    // Closing input_ first gives cat end of input, so it exits; waitpid then reaps it, whereas
    // waiting before the close would hang.
    ~EchoChild() {
        close(input_);
        close(output_);
        waitpid(pid_, nullptr, 0);
    }
    // Sends the whole line in one write, then reads until buffer_ returns at least one complete
    // line; a short write, end of file or read error gives false. The returned lines are
    // discarded, and any bytes past them stay in buffer_ for the next round.
    bool roundTrip(const std::string& line) {
        if (write(input_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return false;
        std::vector<std::string> lines;
        char bytes[4096];
        while (lines.empty()) {
            const ssize_t count = read(output_, bytes, sizeof bytes);
            if (count <= 0) return false;
            lines = buffer_.append(std::string_view(bytes, static_cast<std::size_t>(count)));
        }
        return true;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    vx::LineBuffer buffer_;
};

}  // namespace

int main() {
    const vx::Json hide = {{"cmd", "hide"}, {"kind", "watch"}};
    // Encoded once, so the timed loops carry identical bytes to both children and the encoding
    // cost stays out of the timings.
    const std::string line = *vx::line_protocol::messageLine(hide);

    vx::e2e::PlayerProcess player;
    if (!player.start() || !player.nextEvent(30)) {
        std::fprintf(stderr, "vx-player did not start\n");
        return 1;
    }
    // The first command makes the window; that is not what is measured.
    player.send(hide);
    // The reply to the window-making command is waited for but not checked, so only the timed
    // rounds can stop the run.
    player.nextEvent(30);
    std::vector<double> playerMs;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = Clock::now();
        player.write(line);
        const auto event = player.nextEvent(10);
        // No event within the wait, or any event other than "hidden", ends the run with status 1.
        if (!event || (*event)["event"] != "hidden") {
            std::fprintf(stderr, "no \"hidden\" after round %d\n", i);
            return 1;
        }
        playerMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }

    // The echo child starts only after the player rounds are done, so the two measurements never
    // share the machine at the same moment.
    EchoChild echo;
    std::vector<double> echoMs;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = Clock::now();
        if (!echo.roundTrip(line)) {
            std::fprintf(stderr, "the echo child stopped\n");
            return 1;
        }
        echoMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }

    const double playerMedian = median(playerMs);
    const double echoMedian = median(echoMs);
    std::printf("hide -> hidden through vx-player: median %.3f ms over %d rounds\n", playerMedian,
                kRounds);
    std::printf("the same line through a bare echo child: median %.3f ms\n", echoMedian);
    std::printf("ratio: %.1fx (goal: within 10x)\n", playerMedian / echoMedian);
    return 0;
}
