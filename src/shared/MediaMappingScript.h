#pragma once

#include <string>

#include "core/PageScripts.h"

namespace vx {

// Sends media sources and large fetches of the suite's pages to the media server at `base`
// (see src/pagescripts/media-map.js); empty when there is no server.
inline std::string mediaMappingScript(const std::string& base) {
    if (base.empty()) return {};
    return composePageScript(page_scripts::kMediaMap, Json{{"base", base}});
}

}  // namespace vx
