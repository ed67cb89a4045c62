// Input checks of the project wizard: names of projects and templates, and folder pairs that must not
// lie inside each other. Pure functions, callable from any thread.
#pragma once

#include <string>

#include "core/exception.hpp"

namespace bv::core::validate {

// Throws bad_parameter unless the name holds only letters, digits, ' ', '-', '+', '.' and '_'.
void check_name(const std::string& name);

// True when neither path lies inside the other or equals it. Trailing separators and "." elements
// are ignored, so "/data/" and "/data/sub" are not independent.
bool paths_independent(const std::string& first, const std::string& second);

}  // namespace bv::core::validate
