/*
 * Fills the process-wide options record from the command line. Both public parse functions end in
 * one private parse, which builds the option table, lets Boost match the arguments against it and
 * passes the resulting map to store_options. Two arrays of member pointers link option names to
 * fields, so a new option needs a field, a table entry and an array entry. An answer of false
 * means the program should not go on.
 */
#include "app/options.hpp"

#include <boost/program_options/parsers.hpp>

#include <sstream>

#include "core/log_channel.hpp"

namespace po = boost::program_options;

namespace bv::core::application {

namespace {

// Each text option with the field it fills, in table order.
struct text_field {
    const char* name;
    std::string options::*field;
};
struct switch_field {
    const char* name;
    bool options::*field;
};

// Each name must be spelled as in build_option_table and declared there with text(), because
// store_options reads the value as a std::string. A name that matches no option would leave its
// field at the default without an error.
const text_field text_fields[] = {
    {"profile", &options::profile},
    {"project", &options::project},
    {"proj-left", &options::proj_left},
    {"proj-right", &options::proj_right},
    {"proj-type", &options::proj_type},
    {"proj-file-include", &options::proj_file_include},
    {"proj-file-exclude", &options::proj_file_exclude},
    {"proj-dir-include", &options::proj_dir_include},
    {"proj-dir-exclude", &options::proj_dir_exclude},
    {"proj-element", &options::proj_element},
    {"proj-out", &options::proj_out},
};
const switch_field switch_fields[] = {
    {"nogui", &options::nogui},       {"proj-recursive", &options::proj_recursive},
    {"proj-vss", &options::proj_vss}, {"proj_nosync", &options::proj_nosync},
    {"verbose", &options::verbose},   {"debug", &options::debug},
};

// An unknown option or a missing value makes Boost throw; the catch turns that into false, and
// entry then returns -1 without starting the main routine.
bool parse(const std::vector<std::string>& arguments) {
    try {
        build_option_table();
        po::variables_map variables;
        po::store(po::command_line_parser(arguments).options(allowed_options).run(), variables);
        po::notify(variables);
        return store_options(variables);
    } catch (const std::exception& failure) {
        debug << failure.what() << "\n";
        return false;
    }
}

}  // namespace

void build_option_table() {
    // A second call must not add the options again, since duplicate names would make the table
    // ambiguous.
    if (!allowed_options.options().empty())
        return;
    // Each option needs its own value object, because the table takes ownership of the pointer;
    // hence a function and not one shared value.
    const auto text = [] { return po::value<std::string>(); };
    // clang-format off
    allowed_options.add_options()
        ("help", "produce this help message.")
        ("profile", text(), "profile name, (default is \"default\").")
        ("nogui", "run in command line mode.")
        ("project", text(), "project to be loaded. ")
        ("proj-left", text(), "Sync left path.")
        ("proj-right", text(), "Sync right path.")
        ("proj-type", text(), "Possible values:\n  LTR = Left To Right\n  RTL = Right To Left.\n"
                              "If this option was not specified, bidirectional sync is assumed.")
        ("proj-recursive", "Scan subfolders recursively.")
        ("proj-file-include", text(), "Filename mask to include, colin seperated i.e \"*.mp3:*.obj\"")
        ("proj-file-exclude", text(), "Filename mask to exclude, colin seperated i.e \"*.mp3:*.obj\"")
        ("proj-dir-include", text(), "Directory name mask to include, colin seperated i.e \"music : .gnome*\"")
        ("proj-dir-exclude", text(), "Directory name mask to exclude, colin seperated i.e \"music : .gnome*\"")
        ("proj-vss", "enable volume shadow copy service to open locked files.")
        ("proj-element", text(), "Process only the following element. Must be a relative path to the "
                                 "requested element.")
        ("proj_nosync", "do not perform the actual sync. Useful with --verbose to view comparisons.")
        ("proj-out", text(), "Output project file.")
        ("verbose", "verbose mode output.")
        ("debug", "debug mode output.");
    // clang-format on
}

bool store_options(const po::variables_map& variables) {
    // Help is tested first, so it wins over all other options and no field is changed.
    if (variables.count("help")) {
        std::ostringstream table;
        table << allowed_options;
        out << table.str() << "\n";
        return false;
    }
    // Only options that were given overwrite their field, so without --profile the name stays
    // "default".
    for (const auto& [name, field] : text_fields)
        if (variables.count(name))
            program_options.*field = variables[name].as<std::string>();
    // A switch has no value: its presence sets the field, and no option sets it back to false.
    for (const auto& [name, field] : switch_fields)
        if (variables.count(name))
            program_options.*field = true;
    if (program_options.verbose)
        verbose.echo = true;
    if (program_options.debug)
        debug.echo = true;
    return true;
}

// Backslashes are only counted until the next character shows what they mean. With a\"b the single
// backslash makes the quote literal and gives a"b; with a\\"b c" the pair becomes one backslash
// and the quote opens a group, giving the single argument a\b c.
std::vector<std::string> split_windows_command_line(const std::string& line) {
    std::vector<std::string> arguments;
    std::string current;
    bool in_argument = false, quoted = false;
    std::size_t backslashes = 0;
    for (const char c : line) {
        if (c == '\\') {
            ++backslashes;
            in_argument = true;
            continue;
        }
        if (c == '"') {
            // 2n backslashes before a quote stand for n and the quote groups; 2n+1 for n and a quote.
            current.append(backslashes / 2, '\\');
            if (backslashes % 2)
                current += '"';
            else
                quoted = !quoted;
            backslashes = 0;
            // Set even when no text follows, so that "" yields an empty argument.
            in_argument = true;
            continue;
        }
        // Backslashes before anything but a quote are ordinary text, so C:\dir keeps its own.
        current.append(backslashes, '\\');
        backslashes = 0;
        if (!quoted && (c == ' ' || c == '\t')) {
            // In a run of blanks only the first ends an argument; the others find in_argument
            // false and add nothing.
            if (in_argument)
                arguments.push_back(current);
            current.clear();
            in_argument = false;
            continue;
        }
        current += c;
        in_argument = true;
    }
    current.append(backslashes, '\\');
    // The last argument has no blank after it to end it. An unclosed quote simply reaches to the
    // end of the line.
    if (in_argument)
        arguments.push_back(current);
    return arguments;
}

bool parse_command_line(const std::string& command_line) {
    return parse(split_windows_command_line(command_line));
}

bool parse_arguments(const std::vector<std::string>& arguments) {
    return parse(arguments);
}

}  // namespace bv::core::application
