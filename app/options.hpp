// The command-line options: the process-wide option table and the parse that fills the options
// record (core/application.hpp). Runs once, before any thread starts.
#pragma once

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/variables_map.hpp>

#include <string>
#include <vector>

#include "core/application.hpp"

namespace bv::core::application {

// Defined with the other process-wide objects.
extern boost::program_options::options_description allowed_options;

void build_option_table();
// Copies the parsed values into the record and switches the verbose and debug echoes; after "help"
// prints the table on the out channel and answers false.
bool store_options(const boost::program_options::variables_map& variables);

// false: the program must stop (after "help" or when the command line cannot be parsed).
bool parse_command_line(const std::string& command_line);         // split by the Windows rules
bool parse_arguments(const std::vector<std::string>& arguments);  // argv[1..] as they come
// Blanks separate, double quotes group, backslashes escape only a double quote that follows them.
std::vector<std::string> split_windows_command_line(const std::string& line);

}  // namespace bv::core::application
