#include <gtest/gtest.h>

#include <fstream>

#include "BridgeFixture.h"
#include "core/Files.h"

namespace vx::e2e {
namespace {

class BridgeDuringTransferTest : public BridgeFixture {};

// Large answers over the scheme must not hold back the page's bridge calls until they end.
TEST_F(BridgeDuringTransferTest, CallsAreAnsweredWhileALargeFileFlows) {
    // Sparse: its reading costs no disk, and it takes far longer to serve than the calls.
    constexpr std::uintmax_t kSize = 1ull << 30;
    const auto file = folder / "long.mp4";
    { std::ofstream(file, std::ios::binary); }
    std::filesystem::resize_file(file, kSize);
    videos->files["long"] = file;

    open("test/bridge-transfer.html?path=/__vx/video/long");
    auto result = pageResult(*controller->webView(), 90);
    ASSERT_TRUE(result) << "the page never reported";
    ASSERT_FALSE(result->contains("error")) << result->dump();
    EXPECT_EQ((*result)["status"], 200);
    const Json& answers = (*result)["answers"];
    ASSERT_EQ(answers.size(), 5u);
    for (const auto& answer : answers) {
        EXPECT_EQ(answer.value("value", ""), "ok") << answer.dump();
        EXPECT_EQ(answer["ended"], false) << "answered only after the transfer: " << answer.dump();
        EXPECT_LT(answer["receivedAtAnswer"].get<std::uintmax_t>(), kSize) << answer.dump();
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(readWholeFile(storeFolder("", "kv") / ("during-" + std::to_string(i) + ".json")),
                  std::to_string(i));
    }
}

}  // namespace
}  // namespace vx::e2e
