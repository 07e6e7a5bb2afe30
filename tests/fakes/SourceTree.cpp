/*
 * Resolves the suite's www folder from the VX_SOURCE_DIR build definition.
 */
#include "fakes/SourceTree.h"

namespace vx::test {

std::filesystem::path sourceTreeWww() {
    return std::filesystem::path(VX_SOURCE_DIR) / "www";
}

}  // namespace vx::test
