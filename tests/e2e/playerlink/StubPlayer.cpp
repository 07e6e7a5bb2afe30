// A stand-in for vx-player in the tests of the player link. It appends every line it reads, after
// its process id, to the file named by VX_STUB_PLAYER_LOG, and acts on a few commands of its own:
//   {"cmd":"emit","bytes":TEXT}    writes TEXT to its output as it is (events, joined or split)
//   {"cmd":"echo"}                 writes {"event":"echo"} and a line feed
//   {"cmd":"close-output"}         closes its output and goes on reading
// It ends at the end of its input.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/Json.h"
#include "shared/LineProtocol.h"

namespace {

void writeAll(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(1, bytes.data() + done, bytes.size() - done);
        if (count <= 0) return;
        done += static_cast<std::size_t>(count);
    }
}

}  // namespace

int main() {
    const char* logPath = std::getenv("VX_STUB_PLAYER_LOG");
    std::ofstream log;
    if (logPath) log.open(logPath, std::ios::app);
    vx::LineBuffer buffer;
    char chunk[4096];
    for (;;) {
        const ssize_t count = ::read(0, chunk, sizeof chunk);
        if (count <= 0) break;
        for (const auto& line : buffer.append(std::string_view(chunk, count))) {
            log << ::getpid() << ' ' << line << '\n' << std::flush;
            const auto command = vx::line_protocol::parseMessageLine(line);
            if (!command) continue;
            const auto cmd = vx::stringMember(*command, "cmd");
            if (cmd == "emit") {
                if (auto bytes = vx::stringMember(*command, "bytes")) writeAll(*bytes);
            } else if (cmd == "echo") {
                writeAll("{\"event\":\"echo\"}\n");
            } else if (cmd == "close-output") {
                ::close(1);
            }
        }
    }
    return 0;
}
