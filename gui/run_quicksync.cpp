#include <iostream>

#include "gui/run.hpp"

namespace bv::gui {

int run_quicksync(int, char**) {
    std::cerr << "zarn: the quicksync run is not available in this build.\n";
    return -1;
}

}  // namespace bv::gui
