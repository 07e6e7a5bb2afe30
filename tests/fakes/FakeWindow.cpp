/*
 * Plays the desktop's part for a window. close notifies only once, and requestClose defers to the
 * owner's handler when one is set. release drops every callback, so later events reach no one.
 */
#include "fakes/FakeWindow.h"

namespace vx::test {

void FakeWindow::close() {
    if (closed_) return;
    closed_ = true;
    if (onClosed_) onClosed_();
}

void FakeWindow::release() {
    released_ = true;
    onClosed_ = nullptr;
    onActiveChanged_ = nullptr;
    onCloseRequest_ = nullptr;
}

void FakeWindow::setActive(bool active) {
    // Setting the same state again notifies nothing.
    if (active_ == active) return;
    active_ = active;
    if (onActiveChanged_) onActiveChanged_();
}

void FakeWindow::requestClose() {
    if (closed_) return;
    if (onCloseRequest_) {
        onCloseRequest_();
        return;
    }
    close();
}

void FakeWindow::setFrame(Rect frame) {
    frameRequests_.push_back(frame);
    frame_ = frame;
}

void FakeWindow::fullscreenOn(Rect monitor) {
    fullscreenRequests_.push_back(monitor);
    frame_ = monitor;
}

}  // namespace vx::test
