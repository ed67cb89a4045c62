/*
 * Converts credentials between plain text and their stored form, with the marker alone telling a
 * sealed value from an earlier Base64 one. Sealed bytes are Base64-encoded behind the marker, and
 * reading strips it before decoding and opening. stored_credential upgrades an earlier value by
 * decoding it and protecting the result.
 */
#include "sync/credential.hpp"

#include "core/log_channel.hpp"
#include "core/system.hpp"
#include "core/text.hpp"
#include "platform/secret_box.hpp"

namespace bv::sync {
namespace {

// '!' and ':' lie outside the Base64 alphabet: no value of the earlier plain Base64 form begins so.
constexpr std::string_view marker = "!zk1:";

std::string key_file() {
    return bv::core::data_folder() + "/credential.key";
}

}  // namespace

std::string protect_credential(const std::string& plain) {
    if (plain.empty())
        return {};
    const std::string key = key_file();
    const auto sealed = platform::secret_box::seal(key, plain);
    if (!sealed) {
        // Nothing is stored rather than the plain text.
        bv::core::err << "error protecting credential: cannot use the key file " + key + "\n";
        return {};
    }
    return std::string(marker) + bv::core::base64_encode(*sealed);
}

std::string unprotect_credential(const std::string& stored) {
    if (stored.empty())
        return {};
    if (!stored.starts_with(marker))
        return bv::core::base64_decode(stored);
    const auto plain =
        platform::secret_box::open(key_file(), bv::core::base64_decode(stored.substr(marker.size())));
    return plain.value_or(std::string());
}

std::string stored_credential(const std::string& stored) {
    if (stored.empty() || stored.starts_with(marker))
        return stored;
    // An empty result means that the key could not be used or that the value decoded to nothing;
    // the old value is then kept, so a save does not lose it.
    std::string protected_form = protect_credential(bv::core::base64_decode(stored));
    return protected_form.empty() ? stored : protected_form;
}

}  // namespace bv::sync
