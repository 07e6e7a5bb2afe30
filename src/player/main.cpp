// VX Player: the program VX Office starts to show streaming and social sites in windows of their
// own, driven over its standard input and output, one JSON object per line.
#include <gio/gio.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/Paths.h"
#include "core/PrivateTempDir.h"
#include "core/Settings.h"
#include "platform/gtk/GtkPlatform.h"
#include "platform/gtk/GtkPlayerSurfaces.h"
#include "player/Player.h"
#include "player/PlayerLine.h"
#include "shared/LineProtocol.h"

namespace {

constexpr const char* kApplicationId = "com.corbanix.vxoffice.player";

std::filesystem::path privateFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ignored);
    return folder;
}

// Everything that lives while the application runs; made when it starts.
struct Running {
    Running(vx::GtkPlatform& platform, vx::PlayerLine& line, const std::filesystem::path& tempDir)
        : settings(privateFolder(vx::Paths::forThisUser(tempDir).configDir) / "vx-player.json"),
          surfaces(platform, platform.application(), vx::Player::userAgent(),
                   privateFolder(std::filesystem::path(g_get_user_data_dir()) / "vx-player"),
                   privateFolder(std::filesystem::path(g_get_user_cache_dir()) / "vx-player")),
          context{platform, surfaces, settings,
                  [&line](const vx::Json& event) { line.emit(event); }, tempDir},
          player(context, [&platform] { platform.quit(); }) {}

    vx::Settings settings;
    vx::GtkPlayerSurfaces surfaces;
    vx::PlayerContext context;
    vx::Player player;
};

}  // namespace

int main(int argc, char** argv) {
    // A write to VX Office after it has gone fails instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    auto line = vx::PlayerLine::takeStandardStreams();
    if (!line) return 1;
    // Never removed: VX Office copies the downloads out of it after reading their events.
    const std::filesystem::path tempDir = vx::makePrivateTempDir("vx-player-");

    vx::GtkPlatform platform(kApplicationId, /*unique=*/false);
    std::unique_ptr<Running> running;
    const int status = platform.run(
        argc, argv,
        [&] {
            if (running) return;
            // No window is needed to keep running: VX Office's commands make them.
            g_application_hold(G_APPLICATION(platform.application()));
            running = std::make_unique<Running>(platform, *line, tempDir);
            line->listen(
                platform.mainQueue(),
                [&running](vx::Json command) {
                    if (running) running->player.handle(command);
                },
                [&platform] { platform.quit(); });
            line->emit({{vx::line_protocol::kEvent, vx::line_protocol::kReady}});
        },
        nullptr);
    if (running) running->player.saveFrames();
    running.reset();
    line.reset();
    return status;
}
