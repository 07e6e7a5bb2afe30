// Safe file names of incoming files: whatever the name, the result is valid UTF-8 text that no
// desktop refuses, never empty.

#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "core/Utf8.h"
#include "webhost/SafeFileName.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx;
    const std::string name(reinterpret_cast<const char*>(data), size);
    const std::string safe = safeFileName(name, "Document.docx");
    VX_FUZZ_CHECK(!safe.empty());
    VX_FUZZ_CHECK(isValidUtf8(safe));
    for (const char c : safe) {
        const auto byte = static_cast<unsigned char>(c);
        VX_FUZZ_CHECK(byte >= 0x20 && byte != 0x7f);
        VX_FUZZ_CHECK(std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos);
    }
    VX_FUZZ_CHECK(safe.front() != ' ' && safe.back() != ' ');
    // Already safe names stay as they are.
    VX_FUZZ_CHECK(safeFileName(safe, "Document.docx") == safe);
    return 0;
}
