#include "sync/profile.hpp"

// The record itself is one of the process-wide objects, linked into every program and test before
// the libraries; its accessors live in the application library above this one.
#include "app/options.hpp"

namespace bv::sync {

std::string current_profile() {
    return core::application::program_options.profile;
}

}  // namespace bv::sync
