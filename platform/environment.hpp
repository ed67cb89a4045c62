// The process environment and the user's account, as the rest of the program needs them.
// Reading is safe from any thread once start-up is over (nothing here writes the environment).
#pragma once

#include <optional>
#include <string>

namespace bv::platform::environment {

// The variable's value, or nothing when it is not set.
std::optional<std::string> get(const std::string& name);

// The home folder that the password database gives the effective user; "" when it has none.
std::string account_home();
// The login name that the password database gives the effective user; "" when it has none.
std::string account_name();

// The full path of the running executable; "" when the system cannot tell.
std::string executable_path();

}  // namespace bv::platform::environment
