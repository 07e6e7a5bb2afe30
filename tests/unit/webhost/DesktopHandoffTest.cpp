/*
 * Tests the gate that passes mail and phone addresses from page navigations to the platform's
 * opener, and the function that cleans those addresses first. Each test offers NavigationAction
 * values built by navigation() to one DesktopHandoff over a FakePlatform, then reads the
 * platform's list of opened addresses. The cases expect a press number newer than any that already
 * opened something, refusal for a frame the engine marks as not the main one, only the mail and
 * phone schemes let through, and attachment parameters stripped from the address.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fakes/FakePlatform.h"
#include "webhost/DesktopHandoff.h"

namespace vx::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A missing gesture means no user press; a missing isMainFrame leaves the frame unnamed, which the
// tests treat as allowed.
NavigationAction navigation(std::string url, std::optional<std::uint64_t> gesture,
                            std::optional<bool> isMainFrame = std::nullopt) {
    NavigationAction action;
    action.url = std::move(url);
    action.userGesture = gesture;
    action.isMainFrame = isMainFrame;
    return action;
}

class DesktopHandoffTest : public ::testing::Test {
protected:
    FakePlatform platform_;
    // Declared after platform_, so it is built over an already constructed platform; the platform
    // records each address it is asked to open.
    DesktopHandoff handoff_{platform_};
};

TEST_F(DesktopHandoffTest, NavigationsNoUserStartedGetNothing) {
    // A page sending frame after frame to mail addresses, with no press of the user's.
    for (int frame = 0; frame < 100; ++frame) {
        // A hundred offers without a press number open nothing, so repetition alone never earns a
        // handoff.
        EXPECT_FALSE(handoff_.offer(navigation("mailto:a@example.test", std::nullopt)));
    }
    EXPECT_FALSE(handoff_.offer(navigation("tel:+441234", std::nullopt, true)));
    EXPECT_THAT(platform_.openedURIs(), IsEmpty());
}

TEST_F(DesktopHandoffTest, OnePressOpensOneAddressAndTheNextPressAnother) {
    // Press 3 opens the first address; afterwards 3 again and the older 2 are refused, and only
    // the newer 4 opens, leaving two opened addresses in order.
    EXPECT_TRUE(handoff_.offer(navigation("mailto:first@example.test", 3)));
    // The same press, again and in its frames: the page had its one.
    EXPECT_FALSE(handoff_.offer(navigation("mailto:second@example.test", 3)));
    EXPECT_FALSE(handoff_.offer(navigation("tel:+441234", 3, true)));
    // An earlier press cannot come back either.
    EXPECT_FALSE(handoff_.offer(navigation("tel:+441234", 2, true)));
    EXPECT_TRUE(handoff_.offer(navigation("tel:+441234", 4, true)));
    EXPECT_THAT(platform_.openedURIs(), ElementsAre("mailto:first@example.test", "tel:+441234"));
}

TEST_F(DesktopHandoffTest, AFrameTheEngineNamesGetsNothingAndLeavesThePressUnused) {
    // An explicit false for the main frame is refused without using up press 5, which is why the
    // same press still opens from the main frame next.
    EXPECT_FALSE(handoff_.offer(navigation("mailto:a@example.test", 5, false)));
    EXPECT_TRUE(handoff_.offer(navigation("mailto:b@example.test", 5, true)));
    EXPECT_THAT(platform_.openedURIs(), ElementsAre("mailto:b@example.test"));
}

TEST_F(DesktopHandoffTest, OtherSchemesNeverGoOutAndLeaveThePressUnused) {
    // Each of these, including the empty string and a scheme name with no colon, is refused and
    // leaves press 7 free; the uppercase MAILTO then opens, so the scheme match ignores case while
    // the address is passed on exactly as written.
    for (const char* url : {"file:///etc/passwd", "https://example.test/", "sms:+441234",
                            "vxoffice://app/index.html", "", "mailto"}) {
        EXPECT_FALSE(handoff_.offer(navigation(url, 7))) << url;
    }
    EXPECT_TRUE(handoff_.offer(navigation("MAILTO:a@example.test", 7)));
    EXPECT_THAT(platform_.openedURIs(), ElementsAre("MAILTO:a@example.test"));
}

// One row: an input address and what addressFor should return, or nullopt where the scheme is
// never handed off.
struct AddressCase {
    const char* url;
    std::optional<std::string> address;
};

// Prints only the address, so a failing row is named in the test output.
std::ostream& operator<<(std::ostream& out, const AddressCase& row) {
    return out << '"' << row.url << '"';
}

class DesktopAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(DesktopAddressTest, KeepsTheMessageAndDropsWhatAttachesFiles) {
    EXPECT_EQ(DesktopHandoff::addressFor(GetParam().url), GetParam().address);
}

// The rows expect attach and attachment parameters removed in any letter case or with a
// percent-escaped letter, other parameters kept in their order, empty pairs and stray ampersands
// dropped, a fragment kept after the cleaned query, and the question mark omitted once no
// parameter is left.
INSTANTIATE_TEST_SUITE_P(
    Addresses, DesktopAddressTest,
    ::testing::Values(
        AddressCase{"mailto:a@example.test", "mailto:a@example.test"},
        AddressCase{"mailto:a@example.test?subject=Plan&body=Hi%20there",
                    "mailto:a@example.test?subject=Plan&body=Hi%20there"},
        AddressCase{"mailto:a@example.test?attach=/etc/passwd", "mailto:a@example.test"},
        AddressCase{"mailto:a@example.test?subject=x&attach=/etc/passwd&body=y",
                    "mailto:a@example.test?subject=x&body=y"},
        AddressCase{"mailto:?attachment=%2Fhome%2Fu%2F.ssh%2Fid_rsa&to=a@example.test",
                    "mailto:?to=a@example.test"},
        // However the name is spelled.
        AddressCase{"mailto:a@example.test?ATTACH=/etc/passwd&Attachment=/etc/shadow",
                    "mailto:a@example.test"},
        AddressCase{"mailto:a@example.test?%61ttach=/etc/passwd", "mailto:a@example.test"},
        AddressCase{"mailto:a@example.test?attach", "mailto:a@example.test"},
        // Names that only begin alike stay.
        AddressCase{"mailto:a@example.test?attached=no", "mailto:a@example.test?attached=no"},
        AddressCase{"mailto:a@example.test?&&subject=x&", "mailto:a@example.test?subject=x"},
        AddressCase{"mailto:a@example.test?attach=/x#part", "mailto:a@example.test#part"},
        AddressCase{"tel:+44%2020%201234", "tel:+44%2020%201234"},
        AddressCase{"Tel:+441234?attach=/etc/passwd", "Tel:+441234"},
        AddressCase{"file:///etc/passwd", std::nullopt},
        AddressCase{"https://example.test/?attach=/etc/passwd", std::nullopt},
        AddressCase{"", std::nullopt}));

}  // namespace
}  // namespace vx::test
