#pragma once

#include <filesystem>
#include <ostream>
#include <string_view>

namespace vx::test {

// What a path may name, for tables of cases over the real file system: a reader that opens
// anything but a regular file for a blocking read waits on a FIFO for ever.
enum class FileKind { regular, fifo, socket, linkToFifo, directory, missing };

inline constexpr FileKind kAllFileKinds[] = {FileKind::regular,   FileKind::fifo,
                                             FileKind::socket,    FileKind::linkToFifo,
                                             FileKind::directory, FileKind::missing};

// Makes a thing of `kind` at `path`, its folder made as needed: a regular file holds `bytes`; a
// socket is bound and then left without anyone listening; a link to a FIFO has its FIFO beside it
// under the name with ".fifo" appended. Throws std::system_error when the system refuses.
void makeFileOfKind(const std::filesystem::path& path, FileKind kind,
                    std::string_view bytes = "content");

std::ostream& operator<<(std::ostream& out, FileKind kind);

}  // namespace vx::test
