#pragma once

#include <filesystem>

namespace vx {

// What the user keeps (records, settings, window state) is for this user only: files are written
// with kPrivateFileMode into folders of kPrivateFolderMode.
inline constexpr int kPrivateFileMode = 0600;
inline constexpr int kPrivateFolderMode = 0700;

// Makes `folder`, and any missing folder above it, with kPrivateFolderMode; a folder of this user
// that is already there is narrowed to that mode, so what an earlier version left open is closed.
// False when the folder is not there afterwards.
bool makePrivateFolder(const std::filesystem::path& folder);

}  // namespace vx
