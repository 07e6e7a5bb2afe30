// Percent-encoding and record keys with their file names: every file name made from a key is one
// path component within the file system's limit, and the encodings decode back to their text.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "content/RecordKey.h"
#include "core/PercentEncoding.h"
#include "core/Utf8.h"

namespace {

// Any byte of a key outside these ASCII letters, digits, '-', '_', '%' and '.' must come out
// percent-encoded in its file name.
bool isKeyFileNameByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '%' || c == '.';
}

// Together these rules make the name a single path component: it has no separator, is not "." or
// "..", is not hidden by a leading dot, and stays within the byte limit.
void checkFileName(const std::string& name) {
    VX_FUZZ_CHECK(!name.empty());
    VX_FUZZ_CHECK(name.size() <= vx::RecordKey::kMaxFileNameBytes);
    VX_FUZZ_CHECK(name != "." && name != "..");
    VX_FUZZ_CHECK(name.front() != '.');
    for (const char c : name) VX_FUZZ_CHECK(isKeyFileNameByte(c));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool utf8 = isValidUtf8(text);

    for (const auto encode :
         {percentEncodeAlphanumerics, percentEncodeRecordKey, percentEncodeQueryValue}) {
        const std::optional<std::string> encoded = encode(text);
        // Each encoder gives a result exactly when the input is valid UTF-8.
        VX_FUZZ_CHECK(encoded.has_value() == utf8);
        if (!encoded) continue;
        VX_FUZZ_CHECK(percentDecode(*encoded) == text);
        VX_FUZZ_CHECK(percentDecodeUtf8(*encoded) == text);
    }
    // Plain decoding runs on any bytes; the UTF-8 variant, when it answers, must agree with it and
    // give valid UTF-8.
    const std::string decoded = percentDecode(text);
    const std::optional<std::string> decodedUtf8 = percentDecodeUtf8(text);
    if (decodedUtf8) {
        VX_FUZZ_CHECK(*decodedUtf8 == decoded);
        VX_FUZZ_CHECK(isValidUtf8(*decodedUtf8));
    }

    const std::optional<RecordKey> key = RecordKey::make(text);
    if (key) {
        // A key can only be made from non-empty, valid UTF-8 text.
        VX_FUZZ_CHECK(utf8 && !text.empty());
        VX_FUZZ_CHECK(key->text() == text);
        VX_FUZZ_CHECK(percentDecode(key->encoded()) == text);
        checkFileName(key->fileName());
        // A store token of full length is used, so even the longest part file name must still fit
        // the same rules.
        checkFileName(key->partFileName(std::string(RecordKey::kStoreTokenLength, 'a')));
    }
    return 0;
}
