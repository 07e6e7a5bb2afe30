/*
 * Drives OrderedDelivery with a fake main queue and a work queue whose items run only when the
 * test says, so the test picks when each preparation ends. Pieces added with `elsewhere` are
 * prepared through the work queue, and the others are prepared at once. Handlers must still run in
 * the order the pieces were added. That order must hold across thrown preparations and pieces
 * added during a delivery, and the tests also check what happens when the owner is destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/OrderedDelivery.h"
#include "fakes/ManualClock.h"
#include "fakes/ManualMainQueue.h"

namespace vx {
namespace {

// Work items that run only when the test runs them, in the order it chooses.
class HeldWorkQueue final : public WorkQueue {
public:
    void async(std::function<void()> work) override { held.push_back(std::move(work)); }
    // The slot is cleared to nullptr before the call, so the indexes of other held items stay
    // valid.
    void run(std::size_t index) { std::exchange(held.at(index), nullptr)(); }

    std::vector<std::function<void()>> held;
};

class OrderedDeliveryTest : public ::testing::Test {
protected:
    // Adds a piece named `name` whose preparation and delivery are logged.
    void add(const std::string& name, bool elsewhere) {
        delivery->add([this, name] { prepared.push_back(name); },
                      [this, name] { delivered.push_back(name); }, elsewhere);
    }

    test::ManualClock clock;
    test::ManualMainQueue main{clock};
    HeldWorkQueue work;
    // Held in an optional so a test can destroy the owner with reset while the queues it uses stay
    // alive. It is declared after them, so it is destroyed first.
    std::optional<OrderedDelivery> delivery{std::in_place, main, work};
    std::vector<std::string> prepared;
    std::vector<std::string> delivered;
};

TEST_F(OrderedDeliveryTest, PieceWithNothingBeforeItIsDeliveredAtOnce) {
    add("small", false);
    EXPECT_EQ(delivered, std::vector<std::string>{"small"});
    // Nothing was posted to the main queue for a piece delivered at once.
    EXPECT_EQ(main.drain(), 0);
    EXPECT_EQ(delivery->waiting(), 0u);
}

// The handlers see the pieces in the order they came, whichever preparation ends first.
TEST_F(OrderedDeliveryTest, PiecesAreDeliveredInTheOrderAdded) {
    add("large", true);
    add("larger", true);
    add("small", false);
    EXPECT_EQ(prepared, std::vector<std::string>{"small"});
    EXPECT_TRUE(delivered.empty());

    // Finishing the second preparation first must not let it out ahead of the first piece.
    work.run(1);
    main.drain();
    EXPECT_TRUE(delivered.empty()) << "delivered before the piece added first";
    // All three pieces still count as waiting, because none has been delivered.
    EXPECT_EQ(delivery->waiting(), 3u);

    work.run(0);
    main.drain();
    EXPECT_EQ(delivered, (std::vector<std::string>{"large", "larger", "small"}));
    EXPECT_EQ(delivery->waiting(), 0u);

    add("after", false);
    EXPECT_EQ(delivered.back(), "after");
}

TEST_F(OrderedDeliveryTest, FailedPreparationStillDeliversAndLetsOthersThrough) {
    // One preparation throws on the worker and the other inline, and each piece is still delivered
    // in turn.
    delivery->add([] { throw std::runtime_error("no"); }, [this] { delivered.push_back("first"); },
                  true);
    delivery->add([] { throw std::runtime_error("no"); }, [this] { delivered.push_back("second"); },
                  false);
    add("third", false);
    work.run(0);
    main.drain();
    EXPECT_EQ(delivered, (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(OrderedDeliveryTest, PieceAddedWhileDeliveringWaitsItsTurn) {
    add("large", true);
    delivery->add([] {},
                  [this] {
                      delivered.push_back("adds");
                      add("added", false);
                  },
                  false);
    add("small", false);
    work.run(0);
    main.drain();
    // "added" comes after "small" because it was added during the delivery of "adds", when "small"
    // was already queued.
    EXPECT_EQ(delivered, (std::vector<std::string>{"large", "adds", "small", "added"}));
}

TEST_F(OrderedDeliveryTest, DeliveryThatEndsTheOwnerEndsTheRest) {
    add("large", true);
    delivery->add([] {},
                  [this] {
                      delivered.push_back("ends");
                      delivery.reset();
                  },
                  false);
    add("never", false);
    work.run(0);
    main.drain();
    // Destroying the owner inside a handler stops the pieces still queued behind it.
    EXPECT_EQ(delivered, (std::vector<std::string>{"large", "ends"}));
}

// What a piece holds (a page's reply, say) is let go on the main thread, also when its owner is
// gone before its preparation ends on a worker.
TEST_F(OrderedDeliveryTest, PieceOfAnOwnerGoneIsDroppedOnTheMainThread) {
    struct Held {
        std::thread::id* releasedOn = nullptr;
        ~Held() { *releasedOn = std::this_thread::get_id(); }
    };
    std::thread::id releasedOn;
    auto held = std::make_shared<Held>();
    held->releasedOn = &releasedOn;
    delivery->add([held] {}, [this, held] { delivered.push_back("never"); }, true);
    held.reset();
    // After these resets, the only owners of Held left are the copies captured by the two
    // functions, wherever the work queue or the main queue keeps them.
    delivery.reset();

    // A real thread gives a different thread id, which shows where Held was let go.
    std::thread worker([this] { work.run(0); });
    worker.join();
    // A default id means Held was not destroyed while the worker ran.
    EXPECT_EQ(releasedOn, std::thread::id()) << "let go on the worker";
    main.drain();
    // Held is destroyed once the main queue is drained, on the test's own thread.
    EXPECT_EQ(releasedOn, std::this_thread::get_id());
    EXPECT_TRUE(delivered.empty());
}

}  // namespace
}  // namespace vx
