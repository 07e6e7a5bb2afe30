/*
 * Builds a private temporary folder and points HOME and XDG_RUNTIME_DIR into it through the scoped
 * environment. It writes a pulseaudio script there that creates the two null sinks and opens a
 * Unix socket in the folder, then starts pulseaudio on that script alone (-n skips the default
 * script). Setup then waits for the socket to appear and finally sets PULSE_SERVER to it. The
 * destructor ends the server before it deletes the folder.
 */
#include "PrivateSoundServer.h"

#include <chrono>
#include <thread>
#include <vector>

#include "core/Files.h"
#include "core/PrivateTempDir.h"

namespace vx::test {

PrivateSoundServer::PrivateSoundServer() : folder_(makePrivateTempDir("vx-sound-")) {
    std::filesystem::create_directories(folder_ / "run");
    // The runtime folder is made accessible to its owner alone.
    std::filesystem::permissions(folder_ / "run", std::filesystem::perms::owner_all);
    // The server's own files go in the private folder, never the user's.
    environment_.set("HOME", folder_.string());
    environment_.set("XDG_RUNTIME_DIR", (folder_ / "run").string());
    const std::filesystem::path script = folder_ / "server.pa";
    const bool written =
        writeFileAtomically(script,
                            // The socket comes last: once it exists, the sinks are there.
                            "load-module module-null-sink sink_name=microphone\n"
                            "load-module module-null-sink sink_name=speakers\n"
                            "set-default-sink speakers\n"
                            "set-default-source microphone.monitor\n"
                            "load-module module-native-protocol-unix socket=" +
                                socket().string() + " auth-anonymous=1\n")
            .ok();
    if (written) {
        server_ = std::make_unique<ChildProcess>(std::vector<std::string>{
            "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
            "--log-target=stderr", "--log-level=error", "-F", script.string()});
        // Stops as soon as the socket exists or the spawn failed; otherwise it waits at most 100
        // times 50 ms, about five seconds.
        for (int wait = 0; wait < 100 && server_->started() && !std::filesystem::exists(socket());
             ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // This is set even when the server did not start, so clients are still directed at the private
    // socket.
    environment_.set("PULSE_SERVER", address());
}

PrivateSoundServer::~PrivateSoundServer() {
    // The server is terminated and waited for first, so its socket and files are gone only once it
    // has stopped.
    server_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

bool PrivateSoundServer::running() const {
    // The socket must still exist; a started server that never created it does not count as
    // running.
    return server_ && server_->started() && std::filesystem::exists(socket());
}

}  // namespace vx::test
