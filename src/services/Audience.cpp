/*
 * Keeps one presentation for the process and pushes it to audience screens by running scripts in
 * their pages. Pages reach handle() through the "audience" op; start, show and stop update
 * payload_ and lastState_, then send a message to every live screen through vxAudience. Screens
 * are held weakly, so a freed controller stops counting even without a disconnect, and a screen
 * that finishes loading catches up through pageDidLoad. Page windows hear whether any screen
 * exists, through vxAudienceChanged, each time a screen connects or disconnects.
 */
#include "services/Audience.h"

#include <algorithm>
#include <utility>

#include "core/ScriptCall.h"
#include "core/ThreadCheck.h"
#include "platform/Platform.h"
#include "services/AudienceViewController.h"
#include "webhost/AppContext.h"
#include "webhost/PageServices.h"
#include "webhost/WebViewController.h"

namespace vx {

namespace {

constexpr const char* kScreenFunction = "vxAudience";
constexpr const char* kPagesFunction = "vxAudienceChanged";

// With no state, the load message carries JSON null.
Json loadMessage(const std::optional<Json>& state) {
    return Json{{"cmd", "load"}, {"state", state.value_or(Json(nullptr))}};
}

const Json& idleMessage() {
    static const Json idle{{"cmd", "idle"}};
    return idle;
}

}  // namespace

void Audience::install(PageServices& services) {
    services.audience = [this](BridgeCall call) { handle(std::move(call)); };
}

void Audience::handle(BridgeCall call) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    const auto cmd = stringMember(call.body, "cmd");
    // Any other cmd, or none at all, answers with a status object.
    if (cmd == "start") {
        auto deck = stringMember(call.body, "deck");
        if (!deck) {
            call.reply.error(kNoPresentation);
            return;
        }
        start(std::move(*deck));
        // The deck is kept either way; "none" means there is neither a screen nor a second
        // monitor.
        call.reply.value(canPresent() ? "ok" : "none");
    } else if (cmd == "show") {
        // A missing state becomes the text "null", which parses to null.
        show(stringMember(call.body, "state").value_or("null"));
        call.reply.value("ok");
    } else if (cmd == "stop") {
        stop();
        call.reply.value("ok");
    } else {
        call.reply.value(Json{{"connected", connected()}, {"canPresent", canPresent()}});
    }
}

void Audience::start(std::string deck) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    payload_ = std::move(deck);
    lastState_.reset();
    // The window is asked for only when no screen is live; screens that already exist just get the
    // load message.
    if (!connected() && scenes_) scenes_->openAudienceWindow();
    sendToScreens(loadMessage(std::nullopt));
}

void Audience::show(const std::string& stateText) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // Written again by our own writer, so page text never runs as code in the audience's page.
    lastState_ = parseJson(stateText).value_or(Json(nullptr));
    sendToScreens(Json{{"cmd", "show"}, {"state", *lastState_}});
}

void Audience::stop() {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    payload_.reset();
    lastState_.reset();
    sendToScreens(idleMessage());
    // Screens get the idle message before the window is closed.
    if (scenes_) scenes_->closeAudienceWindow();
}

bool Audience::canPresent() const {
    return connected() || externalScreenFrame().has_value();
}

bool Audience::connected() const {
    return !liveScreens().empty();
}

std::optional<Rect> Audience::externalScreenFrame() const {
    // The desktop lists the primary monitor first; the audience gets the next one.
    const auto monitors = context_.platform.monitors();
    // With zero or one monitor there is no display for the audience.
    if (monitors.size() < 2) return std::nullopt;
    return monitors[1];
}

std::shared_ptr<AudienceViewController> Audience::connectScreen() {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    auto screen = std::make_shared<AudienceViewController>(context_, *this);
    screen->loadView();
    screen->viewDidLoad();
    screens_.push_back(screen);
    // Always broadcasts true, since a screen was just added.
    broadcastChanged(true);
    return screen;
}

void Audience::disconnectScreen(const AudienceViewController& screen) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    std::erase_if(screens_, [&screen](const std::weak_ptr<AudienceViewController>& held) {
        auto alive = held.lock();
        // Entries whose controllers were freed are dropped along with the departing screen.
        return !alive || alive.get() == &screen;
    });
    broadcastChanged(connected());
}

void Audience::pageDidLoad(AudienceViewController& screen) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // A screen that loads during a presentation gets the deck with the last state; otherwise it
    // gets the idle message.
    screen.runScript(
        scriptCall(kScreenFunction, {payload_ ? loadMessage(lastState_) : idleMessage()}));
}

void Audience::broadcastChanged(bool connected) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // Without scenes, no page window hears the change.
    if (!scenes_) return;
    const auto script = scriptCall(kPagesFunction, {connected});
    for (const auto& controller : scenes_->pageControllers()) controller->runScript(script);
}

std::vector<std::shared_ptr<AudienceViewController>> Audience::liveScreens() const {
    std::vector<std::shared_ptr<AudienceViewController>> live;
    for (const auto& held : screens_) {
        if (auto screen = held.lock()) live.push_back(std::move(screen));
    }
    return live;
}

void Audience::sendToScreens(const Json& message) {
    const auto script = scriptCall(kScreenFunction, {message});
    for (const auto& screen : liveScreens()) screen->runScript(script);
}

}  // namespace vx
