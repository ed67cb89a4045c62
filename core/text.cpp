/*
 * Converts text between encodings and shortens or formats it for display. Base64 works on the
 * shared tables in base64, which must be built before the first call. The UTF conversions go
 * through single code points: a decoding step yields one, an append step writes it in the other
 * encoding, and U+FFFD stands in where decoding fails.
 */
#include "core/text.hpp"

#include <iomanip>
#include <locale>
#include <sstream>

namespace bv::core {

// Every entry starts as -1 so that bytes outside the alphabet stay recognisable; then each letter
// gets its position, 'A' 0 up to '/' 63.
base64_tables::base64_tables()
    : alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/") {
    for (int& value : decode)
        value = -1;
    for (int i = 0; i < 64; ++i)
        decode[static_cast<unsigned char>(alphabet[i])] = i;
}

std::string base64_encode(const std::string& bytes) {
    std::string text;
    // Every started group of three bytes takes four characters: 2 bytes give (2 + 2) / 3 * 4 = 4.
    text.reserve((bytes.size() + 2) / 3 * 4);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // "Hi" is 72, 105 with no third byte: the indexes are 18, 6 and 36, then one '=', giving
        // "SGk=". Missing bytes count as 0 in the shifts.
        const bool has1 = i + 1 < bytes.size(), has2 = i + 2 < bytes.size();
        const unsigned b0 = data[i], b1 = has1 ? data[i + 1] : 0, b2 = has2 ? data[i + 2] : 0;
        text += base64.alphabet[b0 >> 2];
        text += base64.alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        text += has1 ? base64.alphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        text += has2 ? base64.alphabet[b2 & 63] : '=';
    }
    return text;
}

std::string base64_decode(const std::string& text) {
    auto value = [](char c) { return base64.decode[static_cast<unsigned char>(c)]; };
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const int p = value(text[i]);
        const int q = i + 1 < text.size() ? value(text[i + 1]) : base64.decode[0];
        // Masking with 255 drops the bits that already went into the byte before. "SGk=" gives 18,
        // 6, 36 and so the bytes 72 and 105.
        bytes += static_cast<char>(((p << 2) | ((q >> 4) & 3)) & 255);
        // A last group may be short. The step of four then passes the end of the text, so continue
        // ends the loop here.
        if (i + 2 >= text.size())
            continue;
        if (text[i + 2] == '=')
            break;
        const int r = value(text[i + 2]);
        bytes += static_cast<char>(((q << 4) | ((r >> 2) & 15)) & 255);
        if (i + 3 >= text.size())
            continue;
        if (text[i + 3] == '=')
            break;
        const int s = value(text[i + 3]);
        bytes += static_cast<char>(((r << 6) | s) & 255);
    }
    return bytes;
}

namespace {

constexpr char32_t replacement = 0xFFFD;

// The first byte tells the length and each later one carries six bits: U+20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void append_utf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // What is left fits in 20 bits, ten for each half: U+1F600 leaves F600, giving D83D and
        // DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (c >> 10));
        out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
}

// The code point of the UTF-8 sequence at text[i] and its length; length 0 for a malformed one.
std::size_t decode_utf8(const std::string& text, std::size_t i, char32_t& c) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return c = lead, 1;
    std::size_t length = lead >= 0xF0 && lead <= 0xF4  ? 4
                         : lead >= 0xE0                ? 3
                         : lead >= 0xC2 && lead < 0xE0 ? 2
                                                       : 0;
    // The length test keeps the loop below inside the text when a sequence is cut off at its end.
    if (length == 0 || i + length > text.size())
        return 0;
    // Keeps the lead byte's payload bits: the mask is 1F for two bytes, 0F for three and 07 for
    // four.
    c = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // A value that would fit in a shorter sequence is refused, for example E0 80 80, which yields
    // 0. Two-byte forms need no test, since leads C0 and C1 are refused above.
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

// Decodes one UTF-8 sequence at text[i], advancing i; a malformed one yields U+FFFD for its first byte.
char32_t next_utf8(const std::string& text, std::size_t& i) {
    char32_t c = 0;
    const std::size_t length = decode_utf8(text, i, c);
    // Moves on by at least one byte, so the caller's loop ends on any input. E2 82 at the end of a
    // text gives two U+FFFD.
    i += length == 0 ? 1 : length;
    return length == 0 ? replacement : c;
}

}  // namespace

std::string to_utf8(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size() && text[i] != 0; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 10000 + F400 + 200 = 1F600. The ++i inside
            // takes the second half, so the loop does not meet it again.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A half without its partner has no code point of its own.
            c = replacement;
        }
        append_utf8(out, c);
    }
    return out;
}

// The caller keeps at below text.size(); the byte there is read without a check.
std::size_t utf8_sequence_length(const std::string& text, std::size_t at) {
    char32_t ignored = 0;
    return decode_utf8(text, at, ignored);
}

bool valid_utf8(const std::string& text) {
    // An empty text is valid, and a NUL is an ordinary character here, while the conversions stop
    // at it.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8_sequence_length(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::u16string from_utf8(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size() && text[i] != 0;)
        append_utf16(out, next_utf8(text, i));
    return out;
}

std::string elide_middle(const std::string& text, unsigned max) {
    if (text.size() <= static_cast<std::size_t>(max) + 3)
        return text;
    // With max 10 a text of 20 bytes keeps its first 2 and last 8, 13 bytes with the dots. Up to
    // 13 bytes it stays whole, as cutting would save nothing.
    const std::size_t head = max / 5;
    return text.substr(0, head) + "..." + text.substr(text.size() - (max - head));
}

std::string format_size(std::int64_t bytes) {
    static const char* const units[] = {"bytes", "KB", "MB", "GB"};
    const double count = static_cast<double>(bytes);
    double divisor = 1;
    std::size_t unit = 0;
    // The comparison is strict, so exactly 1024 stays "1024 bytes" and 1025 becomes "1.00 KB". The
    // test on unit stops at the last name in the table.
    while (unit + 1 < std::size(units) && count / (divisor * 1024) > 1) {
        divisor *= 1024;
        ++unit;
    }
    std::ostringstream stream;
    // The classic locale keeps the decimal point a dot and adds no digit grouping, whatever the
    // program's global locale is.
    stream.imbue(std::locale::classic());
    if (unit == 0)
        stream << count;
    else
        stream << std::fixed << std::setprecision(2) << count / divisor;
    stream << ' ' << units[unit];
    return stream.str();
}

}  // namespace bv::core
