/*
 * Gives read access to single fields of the parsed command line; strings are returned as copies,
 * so callers cannot alter the record.
 */
#include "core/application.hpp"

namespace bv::core::application {

std::string profile() {
    return program_options.profile;
}
std::string project_file() {
    return program_options.project;
}
std::string project_element() {
    return program_options.proj_element;
}
bool nogui_mode() {
    return program_options.nogui;
}
bool no_sync() {
    return program_options.proj_nosync;
}

}  // namespace bv::core::application
