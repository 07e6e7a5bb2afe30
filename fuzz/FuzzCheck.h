#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>

#include "core/PrivateTempDir.h"

namespace vx::fuzz {

// A broken promise of the code under test: reported and fatal, so libFuzzer keeps the input.
#define VX_FUZZ_CHECK(condition)                                                               \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

// A private folder for the whole run, removed when the process ends normally.
class RunFolder {
public:
    explicit RunFolder(const char* prefix) : path_(makePrivateTempDir(prefix)) {}
    ~RunFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// One of the usual texts, or (for the one choice past them) any text up to `maxLength` bytes.
inline std::string pickText(FuzzedDataProvider& input, std::initializer_list<const char*> usual,
                            std::size_t maxLength) {
    const auto index = input.ConsumeIntegralInRange<std::size_t>(0, usual.size());
    if (index < usual.size()) return usual.begin()[index];
    return input.ConsumeRandomLengthString(maxLength);
}

// The entries directly in `folder`, by count.
inline std::size_t entryCount(const std::filesystem::path& folder) {
    std::size_t count = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(folder, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        ++count;
    }
    return count;
}

}  // namespace vx::fuzz
