#pragma once

#include <filesystem>
#include <optional>

#include "content/OfficeApp.h"
#include "core/Json.h"

namespace vx {

struct PageServices;

// Files a page hands to the user: it sends the bytes as base64 ("b64") with an optional "name";
// they are staged in the folder "out" of the private temporary folder, which only ever holds
// the latest file, and then shared or saved by the sending window.
inline constexpr const char* kExportFolderName = "out";
inline constexpr const char* kPrepareError = "Could not prepare the file";
// What a page of no app gets as a name when its own has nothing left.
inline constexpr const char* kNoAppFileName = "File";

// Writes the staging file for `body` and gives its path; nothing when "b64" is missing, not text
// or not strict base64 (the folder is then left as it was), or when the write fails. The name is
// "name" made safe, else the default name of `app`; a name that would stand for a folder ("."
// or "..") counts as none.
std::optional<std::filesystem::path> prepareExportFile(const std::filesystem::path& tempDir,
                                                       const Json& body,
                                                       std::optional<OfficeApp> app);

// Serves the ops "share" and "save": stages the file, then has the sending window share it or
// save it; "Could not prepare the file" when there is nothing to stage.
void addExportOps(PageServices& services);

}  // namespace vx
