#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "../core/TempFolder.h"
#include "core/Settings.h"
#include "fakes/FakePlatform.h"
#include "fakes/FakePlayerSurface.h"
#include "player/Player.h"
#include "player/PlayerWindow.h"

namespace vx::test {

// The visible frame of the screen most cases run on: a 1440 x 900 screen below a 25-point bar.
inline constexpr Rect kVisibleFrame{0, 25, 1440, 875};

inline Screen screenWithVisibleFrame(const Rect& visible) {
    return Screen{Rect{0, 0, visible.width, visible.maxY()},
                  Rect{0, 0, visible.width, visible.maxY()}, visible};
}

// VX Player's components over fakes: one screen, settings in a private folder, the events
// written kept in order.
class PlayerFixture : public ::testing::Test {
protected:
    explicit PlayerFixture(std::optional<Screen> screen = screenWithVisibleFrame(kVisibleFrame))
        : surfaces(std::move(screen)) {}

    // The settings file as a fresh start of the program would read it.
    Settings& settings() { return *settings_; }
    void reopenSettings() { settings_ = std::make_unique<Settings>(folder / "vx-player.json"); }

    PlayerContext& context() {
        if (!context_) {
            context_ = std::make_unique<PlayerContext>(PlayerContext{
                platform, surfaces, *settings_,
                [this](const Json& event) { events.push_back(event); }, folder.path()});
        }
        return *context_;
    }
    Player& player() {
        if (!player_) player_ = std::make_unique<Player>(context(), [this] { ++quits; });
        return *player_;
    }
    FakePlayerSurface& surfaceOf(PlayerWindow& window) {
        return static_cast<FakePlayerSurface&>(window.surface());
    }
    std::vector<Json> takeEvents() { return std::exchange(events, {}); }

    TempFolder folder;
    FakePlatform platform;
    FakePlayerSurfaces surfaces;
    std::unique_ptr<Settings> settings_ = std::make_unique<Settings>(folder / "vx-player.json");
    std::vector<Json> events;
    int quits = 0;

private:
    std::unique_ptr<PlayerContext> context_;
    std::unique_ptr<Player> player_;
};

}  // namespace vx::test
