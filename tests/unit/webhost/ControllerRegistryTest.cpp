/*
 * Checks that the context's controller registry lists live controllers in creation order and stops
 * listing one once the test releases its shared pointer, so dropping the handle alone removes it
 * from later snapshots.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ControllerFixture.h"
#include "webhost/ControllerRegistry.h"

namespace vx::test {
namespace {

using ::testing::ElementsAre;

class ControllerRegistryTest : public ControllerFixture {};

TEST_F(ControllerRegistryTest, ListsLiveControllersInCreationOrderAndDropsFreedOnes) {
    auto first = WebViewController::create(context_, std::nullopt);
    auto second = WebViewController::create(context_, std::nullopt);
    auto third = WebViewController::create(context_, std::nullopt);

    second.reset();
    EXPECT_THAT(context_.controllers.snapshot(), ElementsAre(first, third));

    auto fourth = WebViewController::create(context_, std::nullopt);
    EXPECT_THAT(context_.controllers.snapshot(), ElementsAre(first, third, fourth));
}

}  // namespace
}  // namespace vx::test
