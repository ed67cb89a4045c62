/*
 * Forwards to the application core on each call and caches nothing here.
 */
#include "sync/profile.hpp"

#include "core/application.hpp"

namespace bv::sync {

std::string current_profile() {
    return core::application::profile();
}

}  // namespace bv::sync
