// Thrown by connect when a base folder cannot be used: missing (and not to be created), not
// creatable, or present but unreadable. The engine lets it reach the run's caller.
#pragma once

#include "core/exception.hpp"

namespace bv::sync::filesystem {

class bad_connection : public core::exception {
  public:
    explicit bad_connection(const char* text) : core::exception(text) {}
};

inline constexpr const char* path_does_not_exist = "Path does not exist!";
inline constexpr const char* error_creating_path = "Error creating path!";
inline constexpr const char* path_cannot_be_read = "Path cannot be read!";

}  // namespace bv::sync::filesystem
