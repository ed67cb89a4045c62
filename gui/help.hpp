// The help pages: each Help command opens its page of the help folder below the program on the
// desktop, or, when the page is missing or the desktop does not take it, in a help window of the
// program showing the compiled-in copy. Nothing waits and nothing is reported. GUI thread only.
#pragma once

#include <string>

namespace bv::gui::help {

// The help folder: the program's folder as the toolkit reports it, then "/extras/help".
std::string command();

void show_overview();
void show_compare();
void show_wizard();
void show_templates();
void show_templates_manager();
void show_preferences();

}  // namespace bv::gui::help
