/*
 * Renders a Desktop Entry as text and puts it on disk. Text passes through two layers of escaping:
 * desktop_exec_word quotes each argument, then escaped_value treats the joined command like any
 * other value. The text is complete before the file is touched, so a refused value leaves the old
 * file as it was.
 */
#include "core/desktop_entry.hpp"

#include <boost/filesystem/operations.hpp>

#include <cerrno>

#include "core/text.hpp"
#include "platform/replace_file.hpp"

namespace bv::core {

namespace {

// The byte is taken as unsigned because UTF-8 bytes from 0x80 up would be negative in a signed
// char and count as below 0x20.
bool control(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// The value as the file holds it, or nothing when it cannot be written.
std::optional<std::string> escaped_value(const std::string& value) {
    if (!valid_utf8(value))
        return std::nullopt;
    std::string out;
    for (const char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (control(static_cast<unsigned char>(c)))
                    return std::nullopt;
                out += c;
        }
    }
    // Readers ignore blanks after the equals sign, so a leading one must be written as \s; once it
    // is, the blanks behind it are kept too.
    if (!out.empty() && out.front() == ' ')
        out.replace(0, 1, "\\s");
    return out;
}

}  // namespace

desktop_entry program_entry(const std::string& name, const std::string& comment, const std::string& program,
                            const std::vector<std::string>& arguments, const std::string& path) {
    desktop_entry entry{name, comment, {program}, path, {}};
    entry.exec.insert(entry.exec.end(), arguments.begin(), arguments.end());
    return entry;
}

// The argument a$b 5% becomes "a\$b 5%%" here; escaped_value later doubles the backslash, so the
// file holds "a\\$b 5%%".
std::string desktop_exec_word(const std::string& argument) {
    std::string word = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            word += '\\';
        word += c;
        if (c == '%')
            word += '%';
    }
    return word + "\"";
}

std::optional<std::string> desktop_entry_text(const desktop_entry& entry) {
    std::string exec;
    for (const std::string& argument : entry.exec)
        exec += (exec.empty() ? "" : " ") + desktop_exec_word(argument);

    std::string text = "[Desktop Entry]\nType=Application\n";
    // Answers true for a value that is written or left out because it is empty, and false only for
    // one that cannot be written.
    const auto line = [&text](const char* key, const std::string& value, bool always) {
        if (value.empty() && !always)
            return true;
        const auto written = escaped_value(value);
        if (written)
            text += std::string(key) + "=" + *written + "\n";
        return written.has_value();
    };
    // The order of the calls is the order of the keys in the file, and the first refused value
    // ends the chain.
    if (!line("Name", entry.name, true) || !line("Comment", entry.comment, false) ||
        !line("Exec", exec, true) || !line("Path", entry.path, false) || !line("Icon", entry.icon, false))
        return std::nullopt;
    return text + "Terminal=false\n";
}

int write_desktop_entry(const std::string& file, const desktop_entry& entry, unsigned mode) {
    const auto text = desktop_entry_text(entry);
    if (!text)
        return EINVAL;
    // errno is read right after the failed call, before anything else can change it; EIO stands in
    // for 0, which would read as success.
    if (platform::replace_file(file, *text) != platform::replace_result::replaced)
        return errno != 0 ? errno : EIO;
    boost::system::error_code failed;
    boost::filesystem::permissions(file, static_cast<boost::filesystem::perms>(mode), failed);
    // When only setting the mode fails, the new content is already in place although the answer is
    // not 0.
    return failed ? failed.value() : 0;
}

}  // namespace bv::core
