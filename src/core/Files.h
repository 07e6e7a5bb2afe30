#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/Result.h"

namespace vx {

namespace fs = std::filesystem;

// Writes `bytes` to a hidden temporary file in the same folder (a name starting with ".vxtmp-"
// that folder listings never take for a record), syncs it, renames it over `path` and syncs the
// folder: a reader sees the old file or the new one, never a part, and a crash loses neither.
// The new file gets `mode` (less the umask). On failure the old file is untouched and no
// temporary file is left behind; the error is the system's sentence for what went wrong.
Result<void> writeFileAtomically(const fs::path& path, std::string_view bytes, int mode = 0666);

class FileDescriptor;

// The same, with the temporary file's content written by `fill`; a failure of `fill` ends the
// write with its error and leaves the old file whole.
Result<void> writeFileAtomically(const fs::path& path,
                                 const std::function<Result<void>(const FileDescriptor&)>& fill,
                                 int mode = 0666);

// Copies the regular file `from` (or what a link there leads to) over `path` as
// writeFileAtomically writes, piece by piece, so a file of any size costs little memory. Anything
// but a regular file is refused without waiting on it ("Not a regular file", "Is a directory").
Result<void> copyFileAtomically(const fs::path& from, const fs::path& path, int mode = 0666);

enum class CopyEnd { copied, abandoned };

// The size of a piece of copyContents unless told otherwise: the kernel copies this much per
// call, and each piece starts being written to the disk while the next is copied.
inline constexpr std::size_t kKernelCopyPieceBytes = 8 * 1024 * 1024;

// Copies what is left of `source` from its offset onto the end of `target`, piece by piece: the
// kernel copies what it can without the bytes passing through this process, and from where it
// stops (other file systems on older kernels, files of /proc that report no size) the rest is
// read and written through one buffer of at most 1 MiB. `abandoned`, when given, is asked before
// each piece, and the copy stops where it is once it holds. Nothing is synced; the error is the
// system's sentence.
Result<CopyEnd> copyContents(const FileDescriptor& source, const FileDescriptor& target,
                             const std::function<bool()>& abandoned = {},
                             std::size_t pieceBytes = kKernelCopyPieceBytes);

// Removes the hidden temporary files of writeFileAtomically anywhere under `folder` (links to
// folders are not followed) that were last changed more than `age` ago: the leftovers of a process
// killed in the middle of a write or a copy. A running instance's writes change their file all
// along, so a file it is still writing is never that old. Only regular files with the temporary
// name are removed, never through a link; errors are ignored. Gives the number removed.
int removeLeftoverTemporaryFiles(const fs::path& folder, std::chrono::seconds age);

// Renames `from` to `to` unless something is at `to` already (errno EEXIST then). File systems
// without the kernel's no-replace rename get a hard link and an unlink, which never replaces
// either.
bool renameWithoutReplacing(const fs::path& from, const fs::path& to);

// What a file set aside by setAsideDamagedFile ends with.
inline constexpr std::string_view kDamagedExtension = ".damaged";

// Moves a state file that could not be read out of the way, into the same folder under its name
// followed by the UTC time it was last written and ".damaged", as in
// "settings.json.20261217T225012Z.damaged" ("-2" and on go before ".damaged" when that is taken),
// so that writing the defaults never loses what it held. Gives the new path, or nothing when there
// was no file or it could not be moved.
std::optional<fs::path> setAsideDamagedFile(const fs::path& file);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readWholeFile(const fs::path& path);

// True when `file`, with symbolic links and "." and ".." resolved, lies inside `folder` (also
// resolved), compared component by component. `file` need not exist yet. False when either cannot
// be resolved, for `folder` itself, and when the path runs through a link that leads nowhere.
bool isInsideFolder(const fs::path& file, const fs::path& folder);

// The lower-cased extension without the dot ("" when there is none).
std::string lowerExtension(const fs::path& path);

// `name` within `maxBytes` bytes: what does not fit is taken off the end of its stem, by whole
// user-perceived characters, and its extension stays when it takes at most a quarter of them.
// Bytes that are not UTF-8 are cut where no sequence is split.
std::string fitFileName(std::string_view name, std::size_t maxBytes);

// ASCII lower-casing; other bytes are kept.
std::string asciiLower(std::string_view text);

}  // namespace vx
