// The stored description of one project: folders and how they pair, the rule set, filters, shortcut,
// schedule, run-as account and real-time options. A plain value record: every holder keeps its own
// copy; a copy may be used on one thread at a time.
#pragma once

#include <boost/serialization/split_member.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/tracking.hpp>
#include <boost/serialization/vector.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "sync/credential.hpp"

namespace bv::core::application {
struct file_outcome;
}

namespace bv::instant {
class proxy;
}

namespace bv::sync::project {

enum folder_mode : int {
    first_with_first = 0,  // first left folder with first right folder
    first_with_each = 1,   // first left folder with each right folder
    each_with_first = 2,   // each left folder with the first right folder
};

enum sync_type : int { backup = 0, collect = 1, distribute = 2, merge = 3, mirror = 4, custom = 5 };

// The size filters' codes: the unit of a bound, and how the tests of the two bounds combine.
enum size_unit : int { size_in_bytes = 0, size_in_kb = 1, size_in_mb = 2, size_in_gb = 3 };
enum size_operator : int { bounds_and = 0, bounds_or = 1 };

namespace version_1_1 {

struct object {
    std::string name;
    std::string comment;
    std::int64_t modified = 0;
    std::int64_t last_sync = 0;  // 0: never synchronised
    std::vector<std::string> left_folders;
    std::vector<std::string> right_folders;
    int folder_mode = 0;
    int sync_type = 0;
    std::string template_name;
    bool recursive = false;
    int time_tolerance = 0;
    bool rotation = false;
    int rotation_index = 0;
    bool attach_time_stamp = false;
    bool use_shadow_copy = false;
    bool reserved = false;
    std::string include_files;
    std::string exclude_files;
    std::string include_folders;
    std::string exclude_folders;
    bool include_size = false;
    std::int64_t include_size_low = 0;
    std::int64_t include_size_high = 0;
    int include_size_low_unit = 0;
    int include_size_high_unit = 0;
    int include_size_operator = 0;
    bool exclude_size = false;
    std::int64_t exclude_size_low = 0;
    std::int64_t exclude_size_high = 0;
    int exclude_size_low_unit = 0;
    int exclude_size_high_unit = 0;
    int exclude_size_operator = 0;
    bool include_after = false;
    std::int64_t include_after_time = 0;
    bool include_before = false;
    std::int64_t include_before_time = 0;
    bool exclude_after = false;
    std::int64_t exclude_after_time = 0;
    bool exclude_before = false;
    std::int64_t exclude_before_time = 0;
    bool shortcut = false;
    std::string shortcut_folder;
    bool schedule = false;
    int frequency = 0;
    int start_hour = 0;
    int start_minute = 0;
    int start_second = 0;
    int daily_interval = 0;
    int weekly_interval = 0;
    int month_day = 0;
    int weekdays = 0;
    int once_year = 0;
    int once_month = 0;
    int once_day = 0;
    bool run_as = false;
    std::string run_as_user;      // stored credential form (credential.hpp)
    std::string run_as_password;  // stored credential form
    bool realtime = false;
    int realtime_startup = 0;
    bool realtime_rename = false;

    // In memory only: the project's real-time proxy, owned and deleted through the main window's own
    // list entry. Copies carry the reference; loading leaves it as it was.
    instant::proxy* proxy = nullptr;
    // In memory only: false when the file this record was loaded from broke off or was damaged, so
    // that its later fields hold defaults, and the text of that failure. Set by the loaders; such a
    // record is never synchronised.
    bool read_whole = true;
    std::string read_error;
    // In memory only: the last_sync that the record's file held when the record was last read from
    // it or written to it (0 before either); set by the data store, a save of a const record too. A
    // file that holds another value now was stored by another process since.
    mutable std::int64_t file_last_sync = 0;

    bool operator==(const object&) const = default;

    // A save writes the credentials in the protected form, whatever form they were loaded in.
    template <class Archive>
    void save(Archive& ar, unsigned int /*version*/) const {
        object stored = *this;
        stored.run_as_user = stored_credential(run_as_user);
        stored.run_as_password = stored_credential(run_as_password);
        stored.fields(ar);
    }
    template <class Archive>
    void load(Archive& ar, unsigned int /*version*/) {
        fields(ar);
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

  private:
    // clang-format off
    template <class Archive>
    void fields(Archive& ar) {
        ar & name & comment & modified & last_sync & left_folders & right_folders & folder_mode & sync_type;
        ar & template_name & recursive & time_tolerance & rotation & rotation_index & attach_time_stamp;
        ar & use_shadow_copy & reserved & include_files & exclude_files & include_folders & exclude_folders;
        ar & include_size & include_size_low & include_size_high & include_size_low_unit;
        ar & include_size_high_unit & include_size_operator;
        ar & exclude_size & exclude_size_low & exclude_size_high & exclude_size_low_unit;
        ar & exclude_size_high_unit & exclude_size_operator;
        ar & include_after & include_after_time & include_before & include_before_time;
        ar & exclude_after & exclude_after_time & exclude_before & exclude_before_time;
        ar & shortcut & shortcut_folder & schedule & frequency & start_hour & start_minute & start_second;
        ar & daily_interval & weekly_interval & month_day & weekdays & once_year & once_month & once_day;
        ar & run_as & run_as_user & run_as_password & realtime & realtime_startup & realtime_rename;
    }
    // clang-format on
};

}  // namespace version_1_1

using object = version_1_1::object;

// Reads the project file at the full path into the record: a missing file changes nothing, an archive
// error goes to the error channel and leaves the record partly read (and not read whole), any other
// failure throws bv::core::application::data_bad_object.
core::application::file_outcome load_file(const std::string& path, object& record);

}  // namespace bv::sync::project

BOOST_CLASS_TRACKING(bv::sync::project::version_1_1::object, boost::serialization::track_never)
