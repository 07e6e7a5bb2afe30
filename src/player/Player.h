#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/Json.h"
#include "core/MainQueue.h"
#include "player/PlayerKind.h"
#include "player/PlayerWindow.h"

namespace vx {

// VX Player's commands and windows: one window per kind, made on the first command of its kind
// and kept for the program's life; the windows float while VX Office or VX Player is active.
// Main thread only.
class Player {
public:
    // `quit` ends the program.
    Player(PlayerContext& context, std::function<void()> quit);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // The user agent of every site view: the desktop browser the sites serve their full pages to.
    static std::string userAgent();

    // Acts on one command read from VX Office.
    void handle(const Json& command);
    // Sets every window's level: floating while VX Office or VX Player is active.
    void levels();
    // The kind's window, made the first time.
    PlayerWindow& window(PlayerKind kind);
    // The kind's window when it has been made.
    PlayerWindow* existingWindow(PlayerKind kind);
    // Brings the window to the front, active, and reports it shown.
    void show(PlayerWindow& window);
    // Saves the frames of the windows on screen; called when the program ends.
    void saveFrames();

    bool parentActive() const { return parentActive_; }
    // Whether one of VX Player's windows is the active window.
    bool isActive() const;

private:
    void activeChanged(bool active);

    PlayerContext& context_;
    std::function<void()> quit_;
    std::map<PlayerKind, std::unique_ptr<PlayerWindow>> windows_;
    bool parentActive_ = true;
    MainQueue::TimerId resignTimer_ = 0;
};

}  // namespace vx
