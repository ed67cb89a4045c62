// The hidden names under which the program writes a file before it gets its real name: a copy where
// the file system has no unnamed files, and a saved record. Pure functions, callable from any thread.
#pragma once

#include <string>
#include <string_view>

namespace bv::platform {

// ".zarn-copy-<pid>-<16 hex>" and ".zarn-save-<pid>-<8 hex>"; random is taken as it comes.
std::string copy_temporary_name(unsigned long long random);
std::string save_temporary_name(unsigned random);

// True for a name of either form, whichever process made it: a leftover of a killed copy or save is
// never a user's file.
bool is_temporary_name(std::string_view name);

}  // namespace bv::platform
