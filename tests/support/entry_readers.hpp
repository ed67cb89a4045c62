// Test helpers: the lines of the files that the desktop and the service manager read, decoded by
// those readers' own rules, so a test sees the argument list the started program would get. A value
// the reader would refuse or read otherwise decodes as nothing. Pure.
#pragma once

#include <cctype>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace bv::testing {

// The lines of a file's text; a text that does not end in a line feed gives a last line "<no LF>".
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back("<no LF>" + line);
    return lines;
}

// The value of the first line that begins with key + "=".
inline std::optional<std::string> value_of(const std::string& text, const std::string& key) {
    for (const std::string& line : lines_of(text))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return std::nullopt;
}

// Desktop Entry: the value escapes, then Exec='s quoting and its field code %%.
inline std::optional<std::vector<std::string>> desktop_exec(const std::string& value) {
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            unescaped += value[i];
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        static const std::map<char, char> escapes = {
            {'s', ' '}, {'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'\\', '\\'}};
        const auto it = escapes.find(value[i]);
        if (it == escapes.end())
            return std::nullopt;
        unescaped += it->second;
    }
    std::vector<std::string> words;
    for (std::size_t i = 0; i < unescaped.size();) {
        if (unescaped[i] == ' ') {
            ++i;
            continue;
        }
        if (unescaped[i] != '"')
            return std::nullopt;  // every word is quoted
        std::string word;
        for (++i;; ++i) {
            if (i == unescaped.size())
                return std::nullopt;
            const char c = unescaped[i];
            if (c == '"')
                break;
            if (c == '\\') {
                const char next = i + 1 < unescaped.size() ? unescaped[i + 1] : '\0';
                if (next != '"' && next != '`' && next != '$' && next != '\\')
                    return std::nullopt;
                word += next;
                ++i;
            } else if (c == '`' || c == '$') {
                return std::nullopt;  // reserved characters must be escaped inside quotes
            } else if (c == '%') {
                if (i + 1 == unescaped.size() || unescaped[i + 1] != '%')
                    return std::nullopt;
                word += '%';
                ++i;
            } else {
                word += c;
            }
        }
        ++i;
        words.push_back(word);
    }
    return words;
}

// systemd: specifiers over the raw value (only %% here), then the words unquoted and C-unescaped,
// then in every word after the first $$ for $ (a lone $ would name a variable).
inline std::optional<std::vector<std::string>> systemd_exec(const std::string& value) {
    std::string raw;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%') {
            if (i + 1 == value.size() || value[i + 1] != '%')
                return std::nullopt;
            ++i;
        }
        raw += value[i];
    }
    std::vector<std::string> words;
    for (std::size_t i = 0; i < raw.size();) {
        if (raw[i] == ' ') {
            ++i;
            continue;
        }
        if (raw[i] != '"')
            return std::nullopt;
        std::string word;
        for (++i;; ++i) {
            if (i == raw.size())
                return std::nullopt;
            const char c = raw[i];
            if (c == '"')
                break;
            if (c != '\\') {
                word += c;
                continue;
            }
            if (++i == raw.size())
                return std::nullopt;
            switch (raw[i]) {
                case '\\':
                case '"':
                    word += raw[i];
                    break;
                case 'n':
                    word += '\n';
                    break;
                case 't':
                    word += '\t';
                    break;
                case 'r':
                    word += '\r';
                    break;
                case 'x': {
                    if (i + 2 >= raw.size() || !std::isxdigit(static_cast<unsigned char>(raw[i + 1])) ||
                        !std::isxdigit(static_cast<unsigned char>(raw[i + 2])))
                        return std::nullopt;
                    word += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
        ++i;
        if (!words.empty()) {
            std::string expanded;
            for (std::size_t k = 0; k < word.size(); ++k) {
                if (word[k] == '$') {
                    if (k + 1 == word.size() || word[k + 1] != '$')
                        return std::nullopt;
                    ++k;
                }
                expanded += word[k];
            }
            word = expanded;
        }
        words.push_back(word);
    }
    return words;
}

// Whether every line of the file is one of the allowed lines, in their order, each key at most once.
// An allowed line that ends in '=' stands for that key with any value.
inline bool only_lines(const std::string& text, const std::vector<std::string>& allowed) {
    std::size_t next = 0;
    for (const std::string& line : lines_of(text)) {
        while (next < allowed.size() &&
               !(allowed[next].back() == '=' ? line.rfind(allowed[next], 0) == 0 : line == allowed[next]))
            ++next;
        if (next == allowed.size())
            return false;
        ++next;
    }
    return true;
}

}  // namespace bv::testing
