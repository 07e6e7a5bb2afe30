#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace vx::test {

// The committed recording of a spoken phrase (tests/data/make-spoken-phrase made it): 16 kHz mono
// 16-bit, with half a second of silence before and after the words.
std::filesystem::path spokenPhraseFile();

// The samples of a WAV file of 16 kHz mono 16-bit PCM, as the recognizer reads them; none when
// the file cannot be read or holds anything else.
std::optional<std::vector<std::int16_t>> readSpeechWav(const std::filesystem::path& file);
// Writes `samples` as such a file.
bool writeSpeechWav(const std::filesystem::path& file, const std::vector<std::int16_t>& samples);

}  // namespace vx::test
