/*
 * Fills 16 bytes from std::random_device and stamps the version and variant bits. Each byte is
 * then printed as two upper-case hex digits, high nibble first.
 */
#include "core/Uuid.h"

#include <array>
#include <cstdint>
#include <random>

namespace vx {

std::string randomUuid() {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::random_device device;
    std::uniform_int_distribution<int> pick(0, 255);
    std::array<std::uint8_t, 16> bytes{};
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(pick(device));
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens here group the bytes as 0–3, 4–5, 6–7, 8–9 and 10–15, which gives the 8-4-4-4-12
        // text form.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kHex[bytes[i] >> 4]);
        text.push_back(kHex[bytes[i] & 0x0F]);
    }
    return text;
}

}  // namespace vx
