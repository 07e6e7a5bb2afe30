#pragma once

#include <memory>

namespace vx {

// Work that goes on after its owner has let go of it, such as the writes a closed window's store
// had begun. Each piece keeps a hold until it is done; before the program ends it waits, for a
// bounded time, until no hold is left. Holds may go on any thread, also after this object.
// Copies share one count, so that a part that keeps a copy never depends on the original.
class OutstandingWork {
public:
    using Hold = std::shared_ptr<const void>;

    OutstandingWork();

    Hold hold();
    // Waits until no hold is left or `seconds` have passed; true when none is left.
    bool waitUntilDone(double seconds) const;

    // Shared with the holds, which may outlive this object.
    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace vx
