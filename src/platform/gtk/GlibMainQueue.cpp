/*
 * Runs work on the thread that made the queue, from any thread. Posted work collects under a mutex
 * and runs in posting order from one idle source; each timer is its own timeout source recorded by
 * id so that it can be cancelled; runSync posts its work and blocks until it has run. Every source
 * holds the shared State, and shutDown drops what is pending and releases blocked runSync callers.
 */
#include "platform/gtk/GlibMainQueue.h"

#include <glib.h>

#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "core/ThreadCheck.h"
#include "platform/gtk/GlibBoundary.h"

namespace vx {

namespace {

// Work comes from outside GLib; an exception must never unwind into the main loop.
void runGuarded(const std::function<void()>& work) {
    guardGlibCallback("main-queue work", work);
}

}  // namespace

struct GlibMainQueue::State {
    std::mutex mutex;
    std::condition_variable syncDone;
    bool shutDown = false;

    // Posted work runs in posting order from one idle source, scheduled while work waits.
    std::deque<std::function<void()>> posted;
    // True while an idle source is attached; post creates a new one only when this is false.
    bool drainScheduled = false;

    struct Timer {
        GSource* source = nullptr;
        std::function<void()> work;
    };
    std::map<TimerId, Timer> timers;
    // Ids start at 1 and keep counting after a shut-down, so each call gets its own id.
    TimerId nextTimer = 1;

    // Calls of runSync still waiting, released all at once by a shut-down.
    struct SyncCall {
        // Set by the posted work or by a shut-down; the waiting thread's wake condition.
        bool done = false;
    };
    std::set<std::shared_ptr<SyncCall>> waiting;
};

namespace {

using State = GlibMainQueue::State;

// Owned by its GSource and freed through freeSourceData when the source goes.
struct SourceData {
    std::shared_ptr<State> state;
    MainQueue::TimerId timer = 0;
};

void freeSourceData(gpointer data) {
    delete static_cast<SourceData*>(data);
}

// The flag is cleared before the swap, so work that posts while the batch runs schedules a fresh
// source behind it; the batch runs outside the lock, so work may post or cancel freely.
gboolean drainPosted(gpointer data) {
    auto& state = static_cast<SourceData*>(data)->state;
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(state->mutex);
        state->drainScheduled = false;
        if (state->shutDown) return G_SOURCE_REMOVE;
        batch.swap(state->posted);
    }
    for (auto& work : batch) {
        {
            std::lock_guard lock(state->mutex);
            // A shut-down by an earlier item of the batch drops the rest.
            if (state->shutDown) break;
        }
        runGuarded(work);
    }
    return G_SOURCE_REMOVE;
}

// No record means the timer was cancelled or taken by a shut-down. Taking the work and erasing the
// record under the lock means a later cancel finds nothing; the unref drops only the queue's
// reference, while the context keeps its own until the source is removed.
gboolean fireTimer(gpointer data) {
    auto* source = static_cast<SourceData*>(data);
    std::function<void()> work;
    {
        std::lock_guard lock(source->state->mutex);
        auto found = source->state->timers.find(source->timer);
        if (found == source->state->timers.end()) return G_SOURCE_REMOVE;
        work = std::move(found->second.work);
        g_source_unref(found->second.source);
        source->state->timers.erase(found);
        if (source->state->shutDown) return G_SOURCE_REMOVE;
    }
    runGuarded(work);
    return G_SOURCE_REMOVE;
}

}  // namespace

GlibMainQueue::GlibMainQueue()
    : state_(std::make_shared<State>()), mainThread_(std::this_thread::get_id()) {}

GlibMainQueue::~GlibMainQueue() {
    shutDown();
}

void GlibMainQueue::post(std::function<void()> work) {
    std::function<void()> dropped;  // destroyed outside the lock
    {
        std::lock_guard lock(state_->mutex);
        if (state_->shutDown) {
            dropped = std::move(work);
            return;
        }
        state_->posted.push_back(std::move(work));
        if (state_->drainScheduled) return;
        state_->drainScheduled = true;
    }
    GSource* source = g_idle_source_new();
    // Idle sources default to the lower idle priority; this keeps posted work from waiting behind
    // every default-priority event.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, drainPosted, new SourceData{state_, 0}, freeSourceData);
    g_source_attach(source, g_main_context_default());
    // The context holds its own reference once attached.
    g_source_unref(source);
}

MainQueue::TimerId GlibMainQueue::postAfter(double seconds, std::function<void()> work) {
    // Negative times become 0; 1.2345 s becomes 1235 ms.
    auto milliseconds = static_cast<guint>(std::lround(std::max(0.0, seconds) * 1000));
    std::lock_guard lock(state_->mutex);
    TimerId id = state_->nextTimer++;
    // After a shut-down no timer is made; cancelling this id finds nothing.
    if (state_->shutDown) return id;
    GSource* source = g_timeout_source_new(milliseconds);
    g_source_set_callback(source, fireTimer, new SourceData{state_, id}, freeSourceData);
    state_->timers.emplace(id, State::Timer{source, std::move(work)});
    // Attached under the lock so that the timer can't fire before it is recorded.
    g_source_attach(source, g_main_context_default());
    return id;
}

void GlibMainQueue::cancel(TimerId timer) {
    // Declared before the lock, so the work is destroyed after the lock is released.
    std::function<void()> dropped;
    std::lock_guard lock(state_->mutex);
    auto found = state_->timers.find(timer);
    if (found == state_->timers.end()) return;
    g_source_destroy(found->second.source);
    g_source_unref(found->second.source);
    dropped = std::move(found->second.work);
    state_->timers.erase(found);
}

void GlibMainQueue::runSync(std::function<void()> work) {
    // On the main thread the work runs inline, since waiting for the loop here would wait forever.
    if (isMainThread()) {
        if (!isShutDown()) runGuarded(work);
        return;
    }
    auto call = std::make_shared<State::SyncCall>();
    {
        std::lock_guard lock(state_->mutex);
        if (state_->shutDown) return;
        state_->waiting.insert(call);
    }
    // The captured State outlives the queue object if need be.
    post([state = state_, call, work = std::move(work)] {
        runGuarded(work);
        std::lock_guard lock(state->mutex);
        call->done = true;
        state->waiting.erase(call);
        state->syncDone.notify_all();
    });
    std::unique_lock lock(state_->mutex);
    state_->syncDone.wait(lock, [&] { return call->done || state_->shutDown; });
    state_->waiting.erase(call);
}

bool GlibMainQueue::isMainThread() const {
    return std::this_thread::get_id() == mainThread_;
}

// Sources are destroyed and dropped work is freed outside the lock; a drain source still attached
// finds shutDown set and ends.
void GlibMainQueue::shutDown() {
    VX_MAIN_THREAD_ONLY(*this);
    std::deque<std::function<void()>> dropped;
    std::map<TimerId, State::Timer> timers;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->shutDown) return;
        state_->shutDown = true;
        dropped.swap(state_->posted);
        timers.swap(state_->timers);
        // Released callers return; their work may sit in `dropped` and never run.
        for (auto& call : state_->waiting) call->done = true;
        state_->waiting.clear();
        state_->syncDone.notify_all();
    }
    for (auto& [id, timer] : timers) {
        g_source_destroy(timer.source);
        g_source_unref(timer.source);
    }
}

bool GlibMainQueue::isShutDown() const {
    std::lock_guard lock(state_->mutex);
    return state_->shutDown;
}

}  // namespace vx
