#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vx {

// The four kinds of floating panel a window can show, in their fixed order.
enum class PanelKind { ai, social, watch, mail };

inline constexpr std::array<PanelKind, 4> kAllPanelKinds{PanelKind::ai, PanelKind::social,
                                                         PanelKind::watch, PanelKind::mail};

// "ai", "social", "watch" or "mail": the kind's name in requests, settings and player commands.
std::string_view rawValue(PanelKind kind);
// Exactly one of the four raw values (case-sensitive); nothing for any other text.
std::optional<PanelKind> panelKindFromRaw(std::string_view raw);

}  // namespace vx
