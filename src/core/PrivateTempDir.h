#pragma once

#include <filesystem>

namespace vx {

// Makes a new folder only this user can enter (mode 0700), with a random name under the system's
// temporary folder ($TMPDIR or /tmp), and returns it. Never a fixed name in a shared folder.
// Throws std::filesystem::filesystem_error when no folder can be made.
std::filesystem::path makePrivateTempDir(const char* prefix = "vxoffice-");

}  // namespace vx
