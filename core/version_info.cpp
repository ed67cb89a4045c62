/*
 * Keeps the program's release records and prints a version line. Each version function builds its
 * record through release() on its first call and answers a reference to that same object from then
 * on. current_version forwards to one of these functions, and release_history copies all of them
 * into a new list. A new release therefore needs its own function, a declaration in the header, an
 * entry at the end of release_history and a changed current_version.
 */
#include "core/version_info.hpp"

#include <iomanip>
#include <utility>

namespace bv::core::application {
namespace {

// Gives every record the same product name. The initializer is positional, so it must follow the
// order of info's fields: swapping two of the three numbers would still compile. The change list
// comes by value and is moved on, which spares a copy of its strings.
info release(std::int32_t major, std::int32_t minor, std::int32_t build, std::vector<std::string> changes) {
    return info{"Zarnwell", major, minor, build, std::move(changes)};
}

}  // namespace

const info& version_1_0_20() {
    // A local static is initialized once even when several threads make the first call together,
    // and the reference stays valid until the program's static objects are destroyed.
    static const info record = release(1, 0, 20, {"- No details available for this release."});
    return record;
}

const info& version_1_0_21() {
    static const info record = release(1, 0, 21,
                                       {
                                           "- Implemented updates automated check option.",
                                           "- Added change log to the updates dialog.",
                                           "- Fixed extra unused control in the sync screen.",
                                       });
    return record;
}

const info& version_2_0_1358() {
    // The change lines take part in info's operator== but not in its ordering: rewording one makes
    // this record unequal to a copy saved earlier, though both still rank as the same version.
    static const info record =
        release(2, 0, 1358,
                {
                    "- Feature: Sync action templates now available and very flexible.",
                    "- Feature: Desktop shortcut functionality added.",
                    "- Feature: Multiple directories for sync operation supported.",
                    "- Feature: Optional rotation support over multiple directories.",
                    "- Feature: Filter by modified time is now available.",
                    "- Feature: Swap functionality in project folder selection.",
                    "- Feature: Statistics added to both the GUI and the logs.",
                    "- Bug fix: Task scheduler entry not removed when deleting a project.",
                    "- Bug fix: First charachter gets removed when selecting root directory.",
                    "- Bug fix: GUI freeze when attempting to synchroniz equal files.",
                    "- Bug fix: Corrupt help menu links for some systems.",
                    "- Removed: Display filters on compare screen for causing GUI freeze.",
                });
    return record;
}

const info& version_2_0_1359() {
    static const info record = release(2, 0, 1359,
                                       {
                                           "- Bug fix: Project info not being updated when using quicksync.",
                                           "- Bug fix: Crash if failed to purge old backups.",
                                           "- Bug fix: Wrong image displayed in the quick sync banner.",
                                       });
    return record;
}

const info& version_2_0_1360() {
    static const info record = release(2, 0, 1360, {"- Bug fix: Urgent application data localization bug."});
    return record;
}

const info& version_2_5_2562() {
    // Ranks after 2.0.1360 through the minor number, 5 against 0; the build number is compared
    // only when major and minor are equal.
    static const info record =
        release(2, 5, 2562,
                {
                    "- Bug Fix: Crash during monitoring if indexing service is running.",
                    "- Bug Fix: Crash when modifying a project while monitoring.",
                });
    return record;
}

const info& version_2_5_2563() {
    // Neighbouring literals without a comma between them join into one string, so these eight
    // literals make five change lines. A comma added at a line break would split a change in two.
    static const info record = release(
        2, 5, 2563,
        {
            "- Feature: Non english filenames are now recognized and supported. European, Chinese, Arabic, "
            "Hebrew .. etc.",
            "- Feature: Errors are now better phrased and more clear, and using system language errors "
            "whenever possible.",
            "- Bug Fix: Fixed engine bug of ignoring folders with restricted security previleges. Example: "
            "System Volume Information",
            "- Bug Fix: Windows RECYCLED folders are now ignored.",
            "- Changed: File names are no longer trimmed or shortened in the folder compare screen.",
        });
    return record;
}

const info& version_2_5_2564() {
    static const info record = release(
        2, 5, 2564,
        {
            "- Bug Fix: Fixed creating of initial folders option if the user enters a path that doesn't "
            "exist",
            "- Changed: In instant sync, if automatic renaming is disabled, the program will process old and "
            "new names as deleted/added.",
            "- Changed: Changed the interface to added an example of how to create more than one file "
            "inclusion/exclusion mask.",
        });
    return record;
}

const info& version_2_5_2565() {
    static const info record =
        release(2, 5, 2565,
                {
                    "- Bug Fix: Safe sync fails on new engine using old path seperators.",
                    "- Changed: Default behavior is to abort if the path doesn't exist, this issue caused "
                    "items to be "
                    "considered deleted on network drives.",
                });
    return record;
}

// The about box prints this record, so it must be switched together with the end of
// release_history.
const info& current_version() {
    return version_2_5_2565();
}

std::ostream& operator<<(std::ostream& stream, const info& version) {
    // std::dec guards against a stream left in hexadecimal. A width lasts for one number only, so
    // it is set again for the build, while the fill stays: 1, 0, 20 prints as "1.00 Build 0020".
    stream << version.name << ' ' << std::dec << version.major << '.' << std::setfill('0') << std::setw(2)
           << version.minor << " Build " << std::setw(4) << version.build;
    stream.width(0);
    return stream;
}

std::vector<info> release_history() {
    // Nothing sorts the list; the order written here is the order callers get.
    return {
        version_1_0_20(),   version_1_0_21(),   version_2_0_1358(), version_2_0_1359(), version_2_0_1360(),
        version_2_5_2562(), version_2_5_2563(), version_2_5_2564(), version_2_5_2565(),
    };
}

}  // namespace bv::core::application
