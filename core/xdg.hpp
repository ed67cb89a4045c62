// The folders of the XDG base and user directories that the launchers, the start-at-log-in entries
// and the scheduled jobs are written to. Each call reads the environment afresh; any thread.
#pragma once

#include <string>

namespace bv::core::xdg {

// $XDG_CONFIG_HOME when absolute, else <home>/.config.
std::string config_home();
// The first absolute entry of $XDG_CONFIG_DIRS, else /etc/xdg.
std::string first_system_config();
// $XDG_DESKTOP_DIR when absolute; else the XDG_DESKTOP_DIR line of <config home>/user-dirs.dirs in
// its "$HOME/..." or "/..." form; else <home>/Desktop.
std::string desktop();

}  // namespace bv::core::xdg
