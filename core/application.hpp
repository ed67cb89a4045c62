// The process-wide record of the parsed command line and the accessors through which the program
// reads it. Written only by the option parse, before any thread starts; read from any thread after.
#pragma once

#include <string>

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

std::string profile();
std::string project_file();
std::string project_element();
bool nogui_mode();
bool no_sync();

}  // namespace bv::core::application
