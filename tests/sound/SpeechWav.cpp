/*
 * Reads and writes WAV files of 16 kHz mono 16-bit PCM. The reader checks the 12-byte RIFF/WAVE
 * header, then walks the chunks. It accepts a data chunk only after an fmt chunk with that exact
 * format, and returns the samples of the first data chunk. The writer emits the fixed 44-byte
 * header followed by the samples. Two helpers read and append little-endian integers of 2 or 4
 * bytes.
 */
#include "SpeechWav.h"

#include <string>
#include <string_view>

#include "core/Files.h"

namespace vx::test {

namespace {

// Byte i is shifted left by 8*i. For example, bytes 0x80 0x3E give 0x3E80, which is 16000.
std::uint32_t littleEndian(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

// Appends the low byte first and keeps only `size` bytes of `value`.
void appendLittleEndian(std::string& bytes, std::uint32_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}

}  // namespace

std::filesystem::path spokenPhraseFile() {
    // VX_TEST_DATA must be defined when this file is compiled.
    return std::filesystem::path(VX_TEST_DATA) / "spoken-phrase.wav";
}

std::optional<std::vector<std::int16_t>> readSpeechWav(const std::filesystem::path& file) {
    auto read = readWholeFile(file);
    if (!read) return std::nullopt;
    const std::string_view bytes = *read;
    // The RIFF size field at offset 4 is not checked; the chunk walk relies on the real length
    // instead.
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
        return std::nullopt;
    }
    bool speechFormat = false;
    // Chunks: a four-letter id, a 32-bit size, the body padded to an even size.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string_view id = bytes.substr(at, 4);
        const std::size_t size = littleEndian(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        // Comparing with the bytes left, rather than adding body + size, avoids overflow when the
        // size is huge.
        if (size > bytes.size() - body) return std::nullopt;
        // The fmt body holds the format at offset 0, the channels at 2, the rate at 4 and the bits
        // per sample at 14. A shorter fmt chunk leaves the format unaccepted.
        if (id == "fmt " && size >= 16) {
            speechFormat = littleEndian(bytes, body, 2) == 1 &&      // PCM
                           littleEndian(bytes, body + 2, 2) == 1 &&  // mono
                           littleEndian(bytes, body + 4, 4) == 16000 &&
                           littleEndian(bytes, body + 14, 2) == 16;
        } else if (id == "data") {
            // A data chunk before the fmt chunk, or after an fmt chunk of another format, rejects
            // the file.
            if (!speechFormat) return std::nullopt;
            // A trailing odd byte is dropped: a size of 7 gives 3 samples.
            std::vector<std::int16_t> samples(size / 2);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                samples[i] = static_cast<std::int16_t>(littleEndian(bytes, body + 2 * i, 2));
            }
            return samples;
        }
        // Skips the pad byte after an odd body: a size of 7 moves on by 8 bytes.
        at = body + size + size % 2;
    }
    // A file with no data chunk yields nothing.
    return std::nullopt;
}

bool writeSpeechWav(const std::filesystem::path& file, const std::vector<std::int16_t>& samples) {
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    std::string bytes = "RIFF";
    // The RIFF size counts everything after this field: 4 bytes for "WAVE", 24 for the fmt chunk
    // and 8 for the data header, plus the data.
    appendLittleEndian(bytes, 36 + dataSize, 4);
    bytes += "WAVEfmt ";
    appendLittleEndian(bytes, 16, 4);
    appendLittleEndian(bytes, 1, 2);          // PCM
    appendLittleEndian(bytes, 1, 2);          // mono
    appendLittleEndian(bytes, 16000, 4);      // samples per second
    appendLittleEndian(bytes, 16000 * 2, 4);  // bytes per second
    appendLittleEndian(bytes, 2, 2);          // bytes per frame
    appendLittleEndian(bytes, 16, 2);         // bits per sample
    bytes += "data";
    appendLittleEndian(bytes, dataSize, 4);
    for (std::int16_t sample : samples) {
        // The unsigned cast keeps the two's-complement bits, so -1 is written as FF FF.
        appendLittleEndian(bytes, static_cast<std::uint16_t>(sample), 2);
    }
    return writeFileAtomically(file, bytes).ok();
}

}  // namespace vx::test
