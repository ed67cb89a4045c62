// Text helpers shared by the whole program: Base64, UTF-8 <-> UTF-16, shortening a text in its
// middle and writing a byte count with its unit. Pure functions, callable from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace bv::core {

// The Base64 tables, built before the main routine with the other process-wide objects.
struct base64_tables {
    base64_tables();
    const char* alphabet;
    int decode[256];
};
extern const base64_tables base64;

std::string base64_encode(const std::string& bytes);
// Never rejects input: a byte outside the alphabet counts as -1; an '=' in the third or fourth place
// of a group ends the decoding.
std::string base64_decode(const std::string& text);

// Whole-text conversions; each result ends at the first NUL character. Invalid sequences become
// U+FFFD.
std::string to_utf8(const std::u16string& text);
std::u16string from_utf8(const std::string& text);
// The length of the well-formed UTF-8 sequence that starts at text[at]; 0 when none starts there.
std::size_t utf8_sequence_length(const std::string& text, std::size_t at);
bool valid_utf8(const std::string& text);

// The text, or when longer than max + 3 bytes its first max / 5 bytes, "..." and its last
// max - max / 5 bytes.
std::string elide_middle(const std::string& text, unsigned max);

// "0 bytes", "1024 bytes", "1.00 KB", "1.50 MB"...; counts beyond 1024 GB stay in "GB".
std::string format_size(std::int64_t bytes);

}  // namespace bv::core
