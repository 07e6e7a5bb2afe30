/*
 * Keeps the list of windows this shell opened and serves the context's window requests. Opening a
 * window makes a ShellScene, gives its window a close callback and appends it to scenes_. That
 * callback defers the scene's removal to a posted task. Each posted task holds only a weak copy of
 * self_, which dies with the shell, so queued work does nothing once the shell is destroyed.
 */
#include "app/OfficeShell.h"

#include <algorithm>
#include <utility>

#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"

namespace vx {

OfficeShell::OfficeShell(AppContext& context)
    : context_(context), self_(std::make_shared<OfficeShell*>(this)) {
    context_.windows = this;
}

OfficeShell::~OfficeShell() {
    // Cleared only while the context still points here, so a window-requests object registered
    // later is left in place.
    if (context_.windows == this) context_.windows = nullptr;
}

void OfficeShell::start() {
    openScene(WebViewController::kStartPage);
}

void OfficeShell::activate(std::weak_ptr<HostScene> scene) {
    // The scene is held weakly, so one closed before the task runs is skipped.
    context_.platform.mainQueue().post([scene = std::move(scene)] {
        if (auto alive = scene.lock()) alive->activate();
    });
}

void OfficeShell::requestScene(UserActivity activity, std::weak_ptr<HostScene> /*requester*/) {
    // Only an ordinary window's activity names a page; any other opens the start page.
    std::optional<std::string> path;
    if (activity.type == UserActivity::kWindowType) path = activity.path();
    // Deferred to the main queue, so the new window opens after the requesting page's call has
    // returned.
    context_.platform.mainQueue().post([shell = std::weak_ptr<OfficeShell*>(self_), path] {
        if (auto alive = shell.lock()) (*alive)->openScene(path);
    });
}

void OfficeShell::openScene(const std::optional<std::string>& path) {
    auto scene = ShellScene::open(context_, path);
    scene->window().setOnClosed(
        [shell = std::weak_ptr<OfficeShell*>(self_), closing = std::weak_ptr<ShellScene>(scene)] {
            auto alive = shell.lock();
            if (!alive) return;
            // Not inside the window's own close notification: the window goes with the scene.
            (*alive)->context_.platform.mainQueue().post([shell, closing] {
                if (auto stillAlive = shell.lock()) (*stillAlive)->forget(closing);
            });
        });
    scenes_.push_back(std::move(scene));
}

void OfficeShell::forget(const std::weak_ptr<ShellScene>& scene) {
    auto closed = scene.lock();
    // scenes_ holds the scene while it is listed, so the lock succeeds; a second forget for the
    // same scene removes nothing.
    std::erase_if(scenes_, [&closed](const auto& open) { return open == closed; });
}

}  // namespace vx
