// The Orb's paste acts type into the field that has the focus, as the Paste command would: they
// need the display's keyboard focus for their window.
#include <gtest/gtest.h>

#include <string>

#include "OrbFixture.h"

namespace vx::e2e {
namespace {

struct PasteCase {
    const char* name;
    Json copied;  // the "copy" act run first; null: none
    Json pasting;
    std::string typed;  // what the field holds afterwards
};

void PrintTo(const PasteCase& paste, std::ostream* out) {
    *out << paste.name;
}

class OrbPasteKeyboardFocusTest : public OrbFixture,
                                  public ::testing::WithParamInterface<PasteCase> {};

TEST_P(OrbPasteKeyboardFocusTest, FillsTheFocusedField) {
    ASSERT_TRUE(waitFor([&] { return window->isActive(); }))
        << "the window never had the keyboard focus";
    evaluate(*controller->webView(), "document.getElementById('field').focus(); true");
    ASSERT_TRUE(waitForScript("document.activeElement === document.getElementById('field')"));
    if (!GetParam().copied.is_null()) {
        ASSERT_EQ(act(GetParam().copied), Json({{"value", "ok"}}));
    }

    ASSERT_EQ(act(GetParam().pasting), Json({{"value", "ok"}}));

    const auto expected = Json(GetParam().typed).dump();
    EXPECT_TRUE(waitForScript("document.getElementById('field').value === " + expected))
        << "the field holds "
        << evaluate(*controller->webView(), "document.getElementById('field').value")
               .result->dump();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrbPasteKeyboardFocusTest,
    ::testing::Values(
        PasteCase{"PasteClipboardAfterACopy", Json{{"act", "copy"}, {"text", "from the Orb"}},
                  Json{{"act", "pasteClipboard"}}, "from the Orb"},
        PasteCase{"PasteCopiesThenPastes", nullptr,
                  Json{{"act", "paste"}, {"text", "Dear team,\nthe plan"}}, "Dear team,\nthe plan"},
        PasteCase{"PasteOfALink", nullptr,
                  Json{{"act", "paste"}, {"kind", "link"}, {"url", "https://example.com/x"}},
                  "https://example.com/x"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx::e2e
