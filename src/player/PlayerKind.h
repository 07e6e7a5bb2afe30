#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vx {

// The two kinds of player window: the streaming sites and the social sites.
enum class PlayerKind { watch, social };
inline constexpr std::array<PlayerKind, 2> kAllPlayerKinds{PlayerKind::watch, PlayerKind::social};

// "watch" or "social": the kind's name in commands, events and settings.
std::string_view rawValue(PlayerKind kind);
// Exactly one of the two raw values (case and all); nothing for any other text.
std::optional<PlayerKind> playerKindFromRaw(std::string_view raw);
// The window's title: "Films & TV" or "Social".
std::string_view windowTitle(PlayerKind kind);

}  // namespace vx
