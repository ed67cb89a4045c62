/*
 * Builds history record names from a bitwise CRC, run through a compile-time table; changing the
 * polynomial, start value or padding changes the names, so sets saved under the old ones are no
 * longer found.
 */
#include "sync/history.hpp"

#include <array>
#include <cstdio>

namespace bv::sync {

namespace {

constexpr std::uint32_t polynomial = 0x1021;

constexpr std::array<std::uint32_t, 256> make_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t reg = i << 24;
        // For i = 1 the bit leaves the top only on the eighth shift, so the entry is the
        // polynomial itself.
        for (int step = 0; step < 8; ++step)
            reg = (reg & 0x80000000u) ? (reg << 1) ^ polynomial : reg << 1;
        table[i] = reg;
    }
    return table;
}

constexpr auto table = make_table();
static_assert(table[1] == 0x1021 && table[255] == 0xFEF1F);

}  // namespace

std::uint32_t history_checksum(std::string_view text) {
    // Empty text returns this start value unchanged.
    std::uint32_t reg = 0xFFFF;
    for (const char c : text)
        reg = (reg << 8) ^ table[((reg >> 24) ^ static_cast<unsigned char>(c)) & 0xFF];
    return reg;
}

std::string history_hex(std::uint32_t checksum) {
    char digits[16];
    // 32 bits fill at most eight digits, so two zeros always lead: 0xFFFF gives "000000ffff".
    std::snprintf(digits, sizeof digits, "%010x", checksum);
    return digits;
}

// Swapping two differing checksums gives another name, which keeps the two sides' records apart.
std::string history_record_name(const std::string& project_name, std::uint32_t own, std::uint32_t other) {
    return project_name + "." + history_hex(own) + "." + history_hex(other);
}

}  // namespace bv::sync
