/*
 * Renders the counters as labelled lines in a fixed order, zero counts included; the unit stays
 * plural, so a single copy reads "1 files."
 */
#include "sync/stats.hpp"

namespace bv::sync::stats {

std::string write_text(const object& stats) {
    const auto line = [](const char* label, int count, const char* unit) {
        // Starting from a std::string makes each + a concatenation.
        return std::string(label) + std::to_string(count) + unit;
    };
    return line("Files Copied:\t", stats.files_copied, " files.\n") +
           line("Files Replaced:\t", stats.files_replaced, " files.\n") +
           line("Files Deleted:\t", stats.files_deleted, " files.\n") +
           line("Folders Created:\t", stats.folders_created, " folders.\n") +
           line("Folders Deleted:\t", stats.folders_deleted, " folders.\n") +
           line("Errors encounterd:\t", stats.errors, " errors.\n");
}

}  // namespace bv::sync::stats
