/*
 * Tests a store that keeps long answers under tokens so they can be pulled back one part at a
 * time, and that gathers incoming bodies part by part under tokens until the last part arrives.
 * The fixture builds the store on a manual main queue driven by a manual clock, so idle expiry
 * happens only when a test advances time. The store is held in an optional, so a test can destroy
 * it and check that its timers go with it. The helpers turn the store's returned parts into plain
 * strings for comparison.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/PartedTexts.h"
#include "core/Utf8.h"
#include "fakes/ManualClock.h"
#include "fakes/ManualMainQueue.h"

namespace vx {
namespace {

constexpr std::size_t kPart = PartedTexts::kPartBytes;

class PartedTextsTest : public ::testing::Test {
protected:
    // Pulls every part of the answer kept under `token`.
    std::vector<std::string> pullAll(const PartedTexts::Kept& kept) {
        // Stops at the kept part count or at the first missing part, whichever comes first. A
        // token dropped too early therefore shows up as a shorter vector rather than as a
        // dereferenced empty optional.
        std::vector<std::string> parts;
        for (std::size_t i = 0; i < kept.parts; ++i) {
            auto part = pulled(kept.token);
            if (!part) break;
            parts.push_back(std::move(*part));
        }
        return parts;
    }

    // Copies the part's text into a string. An unknown, finished or expired token gives nullopt.
    std::optional<std::string> pulled(const std::string& token) {
        auto part = texts->pull(token);
        if (!part) return std::nullopt;
        return std::string(part->text);
    }

    std::optional<std::vector<std::string>> gathered(const std::string& token, std::string part,
                                                     bool last) {
        // Per the first test, this returns nothing until `last` is true. It then returns every
        // part gathered under the token, in arrival order.
        auto parts = texts->gather(token, PartedTexts::Part::of(std::move(part)), last);
        if (!parts) return std::nullopt;
        std::vector<std::string> out;
        for (const auto& each : *parts) out.emplace_back(each.text);
        return out;
    }

    // Declaration order is construction order: the clock, then the queue that reads it, then the
    // store that schedules on the queue. Destruction runs in reverse, so the store goes before the
    // queue it uses.
    test::ManualClock clock;
    test::ManualMainQueue main{clock};
    std::optional<PartedTexts> texts{std::in_place, main};
};

TEST_F(PartedTextsTest, BodiesAreGatheredPartByPartUnderTheirTokens) {
    // Parts for tokens a and b arrive interleaved and stay apart. Each call before its token's
    // last part returns nullopt.
    EXPECT_EQ(gathered("a", "[1,", false), std::nullopt);
    EXPECT_EQ(gathered("b", "\"x", false), std::nullopt);
    EXPECT_EQ(gathered("a", "2", false), std::nullopt);
    EXPECT_EQ(gathered("b", "\"", true), (std::vector<std::string>{"\"x", "\""}));
    EXPECT_EQ(gathered("a", "]", true), (std::vector<std::string>{"[1,", "2", "]"}));
    // Finished bodies leave nothing behind in the store.
    EXPECT_EQ(texts->size(), 0u);
    // A token that is done starts afresh.
    EXPECT_EQ(gathered("a", "{}", true), std::vector<std::string>{"{}"});
}

// Every part is whole UTF-8, even where a character straddles the part size.
TEST_F(PartedTextsTest, AnswersArePulledInPartsOfWholeCharacters) {
    const std::string emoji = "\xF0\x9F\x98\x80";
    // The four-byte character begins one, two or three bytes before a part boundary, so it
    // straddles it. It begins exactly on the boundary at kPart, and ends exactly on it at kPart -
    // 4. For kPart - 2, the first part stops after the x's, and the second part starts with the
    // whole character.
    for (std::size_t before : {kPart - 1, kPart - 2, kPart - 3, kPart, kPart - 4}) {
        SCOPED_TRACE(before);
        const std::string text = std::string(before, 'x') + emoji + std::string(kPart + 7, 'y');
        PartedTexts::Kept kept = texts->keep(text);
        // The text runs from 2*kPart + 7 to 2*kPart + 11 bytes, so it never fits in two parts of
        // at most kPart bytes.
        EXPECT_EQ(kept.parts, 3u);
        std::vector<std::string> parts = pullAll(kept);
        ASSERT_EQ(parts.size(), kept.parts);
        std::string joined;
        for (const auto& part : parts) {
            EXPECT_LE(part.size(), kPart);
            EXPECT_TRUE(isValidUtf8(part));
            joined += part;
        }
        EXPECT_EQ(joined, text);
        EXPECT_EQ(pulled(kept.token), std::nullopt) << "kept after its last part";
    }
    EXPECT_EQ(texts->size(), 0u);
    EXPECT_EQ(pulled("never kept"), std::nullopt);
}

TEST_F(PartedTextsTest, TextsLeftAloneAreDroppedAndTouchedOnesKept) {
    PartedTexts::Kept busy = texts->keep(std::string(3 * kPart, 'x'));
    PartedTexts::Kept idle = texts->keep(std::string(2 * kPart, 'y'));
    gathered("gathered", "[", false);
    gathered("idle", "[", false);

    // One second short of the idle limit, both kept texts and both gatherings are still there. The
    // test then touches only "busy" and "gathered" before two more seconds pass.
    main.advance(PartedTexts::kIdleSeconds - 1);
    ASSERT_TRUE(pulled(busy.token));
    gathered("gathered", "1", false);
    main.advance(2);

    EXPECT_EQ(pulled(idle.token), std::nullopt);
    // "idle" was dropped along with its "[". A last part for it now starts a new body of one part.
    EXPECT_EQ(gathered("idle", "]", true), std::vector<std::string>{"]"});
    EXPECT_EQ(gathered("gathered", "]", true), (std::vector<std::string>{"[", "1", "]"}));
    // The earlier pull took the first part, so this one is the second.
    EXPECT_EQ(pulled(busy.token), std::string(kPart, 'x'));

    // A full idle span with no touch drops the last kept text and leaves no timer pending.
    main.advance(PartedTexts::kIdleSeconds);
    EXPECT_EQ(pulled(busy.token), std::nullopt);
    EXPECT_EQ(texts->size(), 0u);
    EXPECT_EQ(main.pendingTimers(), 0u);
}

TEST_F(PartedTextsTest, NoWaitOutlivesTheTexts) {
    texts->keep(std::string(2 * kPart, 'x'));
    gathered("a", "[", false);
    // There is one pending timer for the kept text and one for the open gathering. Destroying the
    // store must cancel both.
    EXPECT_EQ(main.pendingTimers(), 2u);
    texts.reset();
    EXPECT_EQ(main.pendingTimers(), 0u);
}

}  // namespace
}  // namespace vx
