/*
 * Builds small MPEG-4 test videos by running gst-launch-1.0 and, for portrait cases, rewrites the
 * picture track's header in place. makeVideo puts together one launch line: a test video chain
 * that ends in a muxer named mux and a file sink, plus an optional audio chain linked into that
 * muxer by its name. Only when the tool gives a value and the file exists does turnPictureTrack
 * read the whole file into memory. It then walks the moov, trak and tkhd boxes with forEachBox,
 * overwrites the matrix and writes all the bytes back.
 */
#include "VideoFiles.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "ToolRun.h"

namespace vx::e2e {

namespace {

using Bytes = std::vector<unsigned char>;

// Big-endian read of four bytes; for example, bytes 00 00 01 00 give 256. The caller must keep at
// + 3 inside the buffer.
std::uint32_t readU32(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 |
           static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// Big-endian write, the inverse of readU32: the most significant byte goes first, at `at`.
void writeU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// The boxes of one level between `begin` and `end`, each as (type, start, size); small 32-bit
// sizes only, as the tool writes for small files.
template <typename Visit>
void forEachBox(const Bytes& bytes, std::size_t begin, std::size_t end, Visit visit) {
    for (std::size_t at = begin; at + 8 <= end;) {
        const std::uint32_t size = readU32(bytes, at);
        // A size below the 8-byte header, or one running past `end`, ends the walk of this level.
        // A 64-bit or to-the-end size therefore hides the box and everything after it.
        if (size < 8 || at + size > end) return;
        visit(std::string_view(reinterpret_cast<const char*>(&bytes[at + 4]), 4), at, size);
        at += size;
    }
}

// Writes a quarter turn clockwise into the matrix of the picture track's header (the track
// with a width), as a phone does for a recording held upright.
bool turnPictureTrack(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The whole file is read at once. If it cannot be opened, the buffer is empty, no box is
    // visited, and the function returns false without writing.
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the same path is opened again, truncated, for writing.
    in.close();
    bool turned = false;
    forEachBox(
        bytes, 0, bytes.size(), [&](std::string_view type, std::size_t at, std::size_t size) {
            if (type != "moov") return;
            forEachBox(bytes, at + 8, at + size,
                       [&](std::string_view type, std::size_t at, std::size_t size) {
                           if (type != "trak") return;
                           forEachBox(
                               bytes, at + 8, at + size,
                               [&](std::string_view type, std::size_t at, std::size_t size) {
                                   // The header's version byte sits at at + 8, just after the size
                                   // and type. The matrix comes 40 bytes later in version 0
                                   // (32-bit times) and 52 bytes later in version 1.
                                   if (type != "tkhd") return;
                                   // Version 1 headers carry 64-bit times and length.
                                   const std::size_t matrix =
                                       at + 8 + (bytes[at + 8] == 1 ? 52 : 40);
                                   // The nine matrix words take 36 bytes, and the width and height
                                   // follow, so the box must hold 44 bytes from the matrix on. A
                                   // zero width marks a track with no picture, which is left
                                   // alone.
                                   if (matrix + 44 > at + size || readU32(bytes, matrix + 36) == 0)
                                       return;
                                   constexpr std::array<std::uint32_t, 9> kQuarterTurn = {
                                       0, 0x00010000, 0, 0xFFFF0000, 0, 0, 0, 0, 0x40000000};
                                   for (std::size_t i = 0; i < kQuarterTurn.size(); ++i) {
                                       writeU32(bytes, matrix + 4 * i, kQuarterTurn[i]);
                                   }
                                   turned = true;
                               });
                       });
        });
    // With no picture track found, the file is left untouched and false is returned.
    if (!turned) return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Reports false when opening or writing the output stream failed.
    return static_cast<bool>(out);
}

}  // namespace

bool makeVideo(const std::filesystem::path& file, const VideoSpec& spec) {
    constexpr int kFramesPerSecond = 30;
    // AAC frames of 1024 samples at 44.1 kHz.
    constexpr double kAudioBuffersPerSecond = 44100.0 / 1024.0;
    // Frame count is seconds times 30, cut to an int: the default 4 seconds gives 120 frames.
    std::vector<std::string> arguments = {
        "gst-launch-1.0",
        "-q",
        "videotestsrc",
        "pattern=ball",
        "num-buffers=" + std::to_string(static_cast<int>(spec.seconds * kFramesPerSecond)),
        "!",
        "video/x-raw,width=" + std::to_string(spec.width) +
            ",height=" + std::to_string(spec.height) + ",framerate=30/1",
        "!",
        "x264enc",
        "!"};
    for (const char* piece : {"h264parse", "!", "mp4mux", "name=mux", "!", "filesink"}) {
        arguments.emplace_back(piece);
    }
    // The sink's location ends the video chain. The audio elements after it start a second chain
    // in the same launch line.
    arguments.push_back("location=" + file.string());
    if (spec.audio) {
        // Buffer count is seconds times 44100 / 1024, cut to an int: 4 seconds gives 172 buffers.
        // The trailing "mux." links this chain into the muxer named earlier.
        arguments.insert(
            arguments.end(),
            {"audiotestsrc",
             "num-buffers=" +
                 std::to_string(static_cast<int>(spec.seconds * kAudioBuffersPerSecond)),
             "samplesperbuffer=1024", "!", "audioconvert", "!", "avenc_aac", "!", "mux."});
    }
    // Both a failed run and a run that left no file count as failure.
    if (!runTool(arguments, 60).has_value() || !std::filesystem::exists(file)) return false;
    // The turn is written only into a file the tool has finished.
    return !spec.turned || turnPictureTrack(file);
}

}  // namespace vx::e2e
