// Stand-ins for the modes that this build does not have yet; each mode says so
// on the standard error and fails.
#include <iostream>

#include "app/modes.hpp"

namespace bv {
namespace {
int not_built(const char* mode) {
    std::cerr << "zarn: the " << mode << " is not available in this build.\n";
    return -1;
}
}  // namespace

int gui::run(int, char**) {
    return not_built("windowed run");
}

}  // namespace bv
