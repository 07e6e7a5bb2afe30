/*
 * Gives each path the end-to-end tests need by turning the VX_E2E_* and VX_SOURCE_DIR macros into
 * a std::filesystem::path on each call, so only this file is compiled with those build-specific
 * values.
 */
#include "BuildPaths.h"

namespace vx::e2e {

std::filesystem::path wwwRoot() {
    return VX_E2E_WWW;
}
std::filesystem::path outputDir() {
    return VX_E2E_OUTPUT;
}
std::filesystem::path sourceDir() {
    return VX_SOURCE_DIR;
}
std::filesystem::path officeProgram() {
    return VX_E2E_OFFICE;
}
std::filesystem::path playerProgram() {
    return VX_E2E_PLAYER;
}
std::filesystem::path stubPlayerProgram() {
    return VX_E2E_STUB_PLAYER;
}
std::filesystem::path appProbeProgram() {
    return VX_E2E_APP_PROBE;
}
std::filesystem::path clipboardProbeProgram() {
    return VX_E2E_CLIPBOARD_PROBE;
}

}  // namespace vx::e2e
