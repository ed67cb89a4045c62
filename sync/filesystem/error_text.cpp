/*
 * Asks the platform's file layer for the message that belongs to an error code.
 */
#include "sync/filesystem/error_text.hpp"

#include "platform/files.hpp"

namespace bv::sync::filesystem {

std::string error_text(error_code code) {
    return platform::system_files().message(static_cast<int>(code));
}

}  // namespace bv::sync::filesystem
