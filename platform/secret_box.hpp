// Secret-key authenticated encryption (XSalsa20-Poly1305) under the user's own random key, kept in
// a key file readable by the user only and created on first use. Stands in for the per-user data
// protection of the system. Safe from any thread and any number of processes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bv::platform::secret_box {

// The nonce followed by the sealed text; nothing when the key can neither be read nor be made.
std::optional<std::string> seal(const std::string& key_file, std::string_view plain);
// The plain text; nothing when the key is missing or another key sealed the data, or it is damaged.
std::optional<std::string> open(const std::string& key_file, std::string_view sealed);

}  // namespace bv::platform::secret_box
