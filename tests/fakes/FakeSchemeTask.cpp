/*
 * Records one server's answer to a scheme request so a test can inspect it. Every server call goes
 * through acceptCall, which drops the call and counts it once the task is stopped. The room gate
 * is kept under roomMutex_, so sizes may be asked from any thread. While the gate is held it parks
 * one continuation, and makeRoom or stop runs it outside the lock.
 */
#include "fakes/FakeSchemeTask.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace vx::test {

namespace {

// The four-iterator std::equal also compares lengths, so "Host" and "hostname" differ. Each char
// goes through unsigned char because std::tolower on a negative value is undefined.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

FakeSchemeTask::FakeSchemeTask(std::string url, HeaderFields requestHeaders)
    : url_(std::move(url)), requestHeaders_(std::move(requestHeaders)) {}

std::optional<std::string> FakeSchemeTask::header(std::string_view name) const {
    for (const auto& [field, value] : requestHeaders_) {
        // The first matching field wins, so for a name that appears twice, only the earlier value
        // is ever returned.
        if (sameIgnoringCase(field, name)) return value;
    }
    return std::nullopt;
}

bool FakeSchemeTask::acceptCall() {
    if (!stopped()) return true;
    ++callsAfterStop;
    return false;
}

void FakeSchemeTask::respond(int answerStatus, const HeaderFields& headers) {
    if (!acceptCall()) return;
    status = answerStatus;
    responseHeaders = headers;
    if (afterRespond) afterRespond(*this);
}

void FakeSchemeTask::send(std::string_view bytes) {
    if (!acceptCall()) return;
    pieces.emplace_back(bytes);
    if (afterPiece) afterPiece(*this);
}

void FakeSchemeTask::sendShared(std::string_view bytes, std::shared_ptr<const void> owner) {
    // Only pieces accepted before stop are kept with their owner; send then records the piece, or
    // counts the late call.
    if (!stopped()) shared_.emplace_back(bytes, std::move(owner));
    send(bytes);
}

void FakeSchemeTask::finish() {
    if (acceptCall()) finished = true;
}

void FakeSchemeTask::fail(SchemeError error) {
    if (acceptCall()) failure = error;
}

void FakeSchemeTask::whenRoom(std::size_t bytes, std::function<void()> then) {
    {
        std::lock_guard lock(roomMutex_);
        roomAsked_.push_back(bytes);
        // A stopped task never parks the sender, so `then` runs at once and can see stopped().
        if (roomHeld_ && !stopped()) {
            waiting_ = std::move(then);
            return;
        }
    }
    // This runs outside the lock, so `then` may call whenRoom or makeRoom again without
    // deadlocking.
    then();
}

void FakeSchemeTask::stop() {
    // The flag is set before the waiter is released, so that waiter already sees stopped() as
    // true.
    stopped_ = true;
    makeRoom();
}

void FakeSchemeTask::holdRoom() {
    std::lock_guard lock(roomMutex_);
    roomHeld_ = true;
}

void FakeSchemeTask::makeRoom() {
    std::function<void()> waiting;
    {
        std::lock_guard lock(roomMutex_);
        roomHeld_ = false;
        // exchange empties waiting_ under the lock, so a parked sender runs at most once even when
        // stop and makeRoom both call this.
        waiting = std::exchange(waiting_, nullptr);
    }
    if (waiting) waiting();
}

bool FakeSchemeTask::waitingForRoom() const {
    std::lock_guard lock(roomMutex_);
    return static_cast<bool>(waiting_);
}

std::vector<std::size_t> FakeSchemeTask::roomAsked() const {
    std::lock_guard lock(roomMutex_);
    return roomAsked_;
}

std::string FakeSchemeTask::body() const {
    std::string joined;
    for (const std::string& piece : pieces) joined += piece;
    return joined;
}

std::string FakeSchemeTask::sharedBody() const {
    std::string joined;
    for (const auto& [bytes, owner] : shared_) joined += bytes;
    return joined;
}

}  // namespace vx::test
