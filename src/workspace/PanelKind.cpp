/*
 * Maps each panel kind to its raw name, and back by scanning kAllPanelKinds in order.
 */
#include "workspace/PanelKind.h"

namespace vx {

std::string_view rawValue(PanelKind kind) {
    switch (kind) {
        case PanelKind::ai:
            return "ai";
        case PanelKind::social:
            return "social";
        case PanelKind::watch:
            return "watch";
        case PanelKind::mail:
            return "mail";
    }
    // Reached only for a value outside the four enumerators; it falls back to the ai name.
    return "ai";
}

std::optional<PanelKind> panelKindFromRaw(std::string_view raw) {
    for (auto kind : kAllPanelKinds) {
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

}  // namespace vx
