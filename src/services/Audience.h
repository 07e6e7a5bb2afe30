#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/ContentSources.h"
#include "core/Json.h"
#include "platform/Rect.h"
#include "webhost/BridgeCall.h"

namespace vx {

struct AppContext;
struct PageServices;
class AudienceViewController;
class WebViewController;

// What the presenter asks of the windows; the application's scenes give it.
class AudienceScenes {
public:
    virtual ~AudienceScenes() = default;
    // Brings the audience window forward, or asks for a new one when there is none.
    virtual void openAudienceWindow() = 0;
    // Closes the audience window, when there is one; external displays keep theirs.
    virtual void closeAudienceWindow() = 0;
    // The controllers of the page windows, which hear whether an audience screen exists.
    virtual std::vector<std::shared_ptr<WebViewController>> pageControllers() const = 0;
};

// The process's presentation: the deck a page presents, the last state it showed, and the
// audience screens that show them. Serves the "audience" op and is the deck the scheme route
// answers. Main thread only.
class Audience final : public DeckSource {
public:
    static constexpr const char* kNoPresentation = "No presentation";

    explicit Audience(AppContext& context) : context_(context) {}

    // Puts the "audience" op in the services; the audience must outlive every window.
    void install(PageServices& services);
    void handle(BridgeCall call);

    // Who opens and closes the audience window; none while no scenes exist.
    void setScenes(AudienceScenes* scenes) { scenes_ = scenes; }

    // A new deck (its text as the page sent it): forgets the last state, asks for the audience
    // window when no screen exists and has every screen load it.
    void start(std::string deck);
    // The state as the page wrote it; text that is not JSON is shown as null.
    void show(const std::string& stateText);
    // Back to idle: every screen shows the idle page and the audience window closes.
    void stop();

    // A screen exists, or the desktop has a second monitor to put one on.
    bool canPresent() const;
    // Whether any audience screen exists.
    bool connected() const;
    // The second monitor's geometry, where the audience window goes; none with one monitor.
    std::optional<Rect> externalScreenFrame() const;

    std::optional<std::string> payload() const override { return payload_; }
    // The last state shown since the deck came; none after "start" and "stop".
    const std::optional<Json>& lastState() const { return lastState_; }

    // Makes a screen and starts its page; it counts as a screen until `disconnectScreen` or
    // until it is freed. The page windows hear that a screen exists.
    std::shared_ptr<AudienceViewController> connectScreen();
    // The screen's window has gone; the page windows hear whether any screen is left.
    void disconnectScreen(const AudienceViewController& screen);
    // The screen's page has loaded: it catches up with the deck and the last state.
    void pageDidLoad(AudienceViewController& screen);
    // Tells every page window whether an audience screen exists.
    void broadcastChanged(bool connected);

private:
    std::vector<std::shared_ptr<AudienceViewController>> liveScreens() const;
    void sendToScreens(const Json& message);

    AppContext& context_;
    AudienceScenes* scenes_ = nullptr;
    std::optional<std::string> payload_;
    std::optional<Json> lastState_;
    std::vector<std::weak_ptr<AudienceViewController>> screens_;
};

}  // namespace vx
