// The stored form of the user names and passwords that records keep: protected with the user's own
// secret key and written as Base64 behind a marker. Callable from any thread.
#pragma once

#include <string>

namespace bv::sync {

// Empty stays empty. Otherwise the marker followed by the Base64 of the protected bytes; empty when
// the user's key cannot be had.
std::string protect_credential(const std::string& plain);
// Empty gives empty; a value with the marker is unprotected (empty when it was protected with another
// key or is damaged); any other value is the earlier plain Base64 form.
std::string unprotect_credential(const std::string& stored);
// What a save writes for a stored value: a value in the earlier plain Base64 form is protected (and
// kept as it is when it cannot be), any other value is written as it is.
std::string stored_credential(const std::string& stored);

}  // namespace bv::sync
