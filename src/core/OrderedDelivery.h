#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace vx {

class MainQueue;
class WorkQueue;

// Delivers work on the main thread in the order it was added, while the slow part of each piece
// (parsing a large text, say) runs on a work queue: a piece prepared early waits for the pieces
// before it. Main thread only; only `prepare` runs elsewhere.
class OrderedDelivery {
public:
    OrderedDelivery(MainQueue& main, WorkQueue& work);
    // Pieces not delivered yet are dropped; a `prepare` still running finishes on its own.
    ~OrderedDelivery();
    OrderedDelivery(const OrderedDelivery&) = delete;
    OrderedDelivery& operator=(const OrderedDelivery&) = delete;

    // `prepare` runs on the work queue when `elsewhere`, else now; `deliver` runs on the main
    // thread once its own `prepare` has run and every piece added before has been delivered.
    // When nothing waits and `prepare` runs now, `deliver` runs before `add` returns.
    void add(std::function<void()> prepare, std::function<void()> deliver, bool elsewhere);

    // Pieces added and not delivered yet.
    std::size_t waiting() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace vx
