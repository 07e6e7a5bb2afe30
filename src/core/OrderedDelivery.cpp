#include "core/OrderedDelivery.h"

#include <deque>
#include <utility>

#include "core/MainQueue.h"
#include "core/ThreadCheck.h"
#include "core/WorkQueue.h"

namespace vx {

namespace {

struct Piece {
    std::function<void()> deliver;
    bool ready = false;
};

// A piece is delivered whatever its preparation did, or the pieces after it would wait for ever:
// telling a failed preparation is for its delivery.
void runPreparation(const std::function<void()>& prepare) {
    try {
        prepare();
    } catch (...) {
    }
}

}  // namespace

struct OrderedDelivery::State : std::enable_shared_from_this<State> {
    State(MainQueue& main, WorkQueue& work) : main(main), work(work) {}

    void deliverReady() {
        // A piece's delivery may add pieces, or end the owner: the loop that runs goes on.
        if (delivering) return;
        auto self = shared_from_this();
        delivering = true;
        while (!closed && !pieces.empty() && pieces.front()->ready) {
            std::shared_ptr<Piece> piece = std::move(pieces.front());
            pieces.pop_front();
            piece->deliver();
        }
        delivering = false;
    }

    MainQueue& main;
    WorkQueue& work;
    std::deque<std::shared_ptr<Piece>> pieces;
    bool delivering = false;
    bool closed = false;
};

OrderedDelivery::OrderedDelivery(MainQueue& main, WorkQueue& work)
    : state_(std::make_shared<State>(main, work)) {}

OrderedDelivery::~OrderedDelivery() {
    state_->closed = true;
    state_->pieces.clear();
}

void OrderedDelivery::add(std::function<void()> prepare, std::function<void()> deliver,
                          bool elsewhere) {
    VX_MAIN_THREAD_ONLY(state_->main);
    auto piece = std::make_shared<Piece>(Piece{std::move(deliver)});
    state_->pieces.push_back(piece);
    if (!elsewhere) {
        runPreparation(prepare);
        piece->ready = true;
        state_->deliverReady();
        return;
    }
    std::weak_ptr<State> weak = state_;
    MainQueue& main = state_->main;
    state_->work.async([weak, &main, piece, prepare = std::move(prepare)]() mutable {
        runPreparation(prepare);
        // What the piece holds is let go on the main thread, not here.
        main.post([weak, piece = std::move(piece), prepare = std::move(prepare)] {
            auto state = weak.lock();
            if (!state) return;
            piece->ready = true;
            state->deliverReady();
        });
    });
}

std::size_t OrderedDelivery::waiting() const {
    return state_->pieces.size();
}

}  // namespace vx
