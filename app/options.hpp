// The command-line options: the process-wide option table and options record, the parse that fills
// them, and the accessors through which the rest of the program reads them. The record is written
// only by the parse, before any thread starts, and read afterwards.
#pragma once

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/variables_map.hpp>

#include <string>
#include <vector>

namespace bv::core::application {

struct options {
    std::string profile = "default";
    bool nogui = false;
    std::string project;
    std::string proj_element;
    std::string proj_left;
    std::string proj_right;
    std::string proj_type;
    bool proj_recursive = false;
    std::string proj_file_include;
    std::string proj_file_exclude;
    std::string proj_dir_include;
    std::string proj_dir_exclude;
    bool proj_nosync = false;
    bool proj_vss = false;
    std::string proj_out;
    bool verbose = false;
    bool debug = false;
};

// Defined with the other process-wide objects.
extern options program_options;
extern boost::program_options::options_description allowed_options;

void build_option_table();
// Copies the parsed values into the record and switches the verbose and debug echoes; after "help"
// prints the table on the out channel and answers false.
bool store_options(const boost::program_options::variables_map& variables);

// false: the program must stop (after "help" or when the command line cannot be parsed).
bool parse_command_line(const std::string& command_line);  // split by the Windows rules
bool parse_arguments(const std::vector<std::string>& arguments);  // argv[1..] as they come
// Blanks separate, double quotes group, backslashes escape only a double quote that follows them.
std::vector<std::string> split_windows_command_line(const std::string& line);

std::string profile();
std::string project_file();
std::string project_element();
bool nogui_mode();
bool no_sync();

}  // namespace bv::core::application
