// The hidden names under which the program writes a file before it gets its real name: a copy where
// the file system has no unnamed files, and a saved record. Callable from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace bv::platform {

// ".zarn-copy-<pid>-<16 hex>" and ".zarn-save-<pid>-<8 hex>"; random is taken as it comes.
std::string copy_temporary_name(unsigned long long random);
std::string save_temporary_name(unsigned random);

// True for a name of either form, whichever process made it: a leftover of a killed copy or save is
// never a user's file.
bool is_temporary_name(std::string_view name);

// True for a name of either form that a process made which is no longer this program at work: no
// process has its pid, or that process runs another executable. Such a file, owned by owner, is left
// over by a killed copy or save and may be removed, where owner is the effective user.
bool is_abandoned_temporary(std::string_view name, std::uint32_t owner);

enum class temporary_kind { copy, save };

// A name of the kind with fresh random bits.
std::string fresh_temporary_name(temporary_kind kind);

// Calls take with fresh names of the kind until it answers other than EEXIST (the name is another
// entry's), a hundred times at most. Answers take's last answer: 0 once it took a name.
int take_temporary_name(temporary_kind kind, const std::function<int(const std::string& name)>& take);

// Creates a new file for writing under a fresh name of the kind, 0666 under the umask and never
// through a link, in the folder (its path from the descriptor at, which may be AT_FDCWD; "" for at
// itself); name gets the file's path from at. Answers the descriptor, or -1 with errno set.
int create_temporary_file(int at, const std::string& folder, temporary_kind kind, std::string& name);

}  // namespace bv::platform
