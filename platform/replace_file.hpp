// Replacing a file's whole contents so that readers see the old file or the new one, never a part:
// the bytes go to a new file beside it, which is flushed to the disk and then renamed over it.
// Safe from any thread; two replacements of one file at once leave one of the two.
#pragma once

#include <string>
#include <string_view>

namespace bv::platform {

enum class replace_result {
    replaced,
    not_created,   // the new file could not be created or not be put in place; nothing changed
    write_failed,  // writing or flushing the new file failed; nothing changed
};

// When the file is not replaced, errno holds the failure of the call that stopped it.
replace_result replace_file(const std::string& path, std::string_view bytes);

// Flushes the folder's own entries to the disk, so that a rename or removal in it outlasts a power
// loss; 0, or the errno of the open or the flush.
int sync_folder(const std::string& folder);

}  // namespace bv::platform
