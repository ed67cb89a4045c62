// The statistics of one folder pair of a synchronisation, counted by the execution and copied by value
// to the engine's listeners; and the six-line text block that the run log carries. Plain value type.
#pragma once

#include <string>

namespace bv::sync::stats {

struct object {
    int files_copied = 0;
    int files_replaced = 0;
    int files_deleted = 0;
    int folders_created = 0;
    int folders_deleted = 0;
    int errors = 0;

    friend bool operator==(const object&, const object&) = default;
};

// "Files Copied:\t2 files.\n" ... "Errors encounterd:\t1 errors.\n"
std::string write_text(const object& stats);

}  // namespace bv::sync::stats
