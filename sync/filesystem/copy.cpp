#include "sync/filesystem/copy.hpp"

#include <cerrno>
#include <memory>

#include "platform/paths.hpp"
#include "sync/filesystem/error_text.hpp"

namespace bv::sync::filesystem {
namespace {

void check(int error) {
    if (error != 0)
        throw static_cast<error_code>(error);
}

bool same_time(const platform::file_time& a, const platform::file_time& b) {
    return a.seconds == b.seconds && a.nanoseconds == b.nanoseconds;
}

// A writer leaves at least one of these changed, to the nanosecond; the change time also moves when
// a writer restores the last-write time afterwards.
bool same_version(const platform::file_status& a, const platform::file_status& b) {
    return a.size == b.size && same_time(a.modified, b.modified) && same_time(a.changed, b.changed);
}

}  // namespace

bool is_version(const platform::file_status& status, const file_version& listed) {
    return status.kind == platform::entry_kind::file &&
           file_version{status.size, status.modified.seconds, status.modified.nanoseconds, status.inode,
                        status.device} == listed;
}

void copy_file(platform::files& files, const platform::base_folder& source_base,
               const platform::base_folder& reading_base, const std::string& source,
               const platform::base_folder& target_base, const std::string& target, copy_mode mode,
               const file_version& listed) {
    // An existing target is refused before anything is touched, so both files stay as they were.
    platform::file_status existing;
    if (mode == copy_mode::new_entry && files.status(target_base, target, existing) == 0)
        throw static_cast<error_code>(EEXIST);
    files.clear_read_only(source_base, source);

    std::unique_ptr<platform::input_file> input;
    check(files.open_input(reading_base, source, input));
    platform::file_status before;
    check(input->status(before));

    // The data goes into a file without a name: destroyed unpublished on any way out, it leaves nothing.
    std::unique_ptr<platform::output_file> output;
    check(files.create_output(target_base, platform::parent_of(target), output));
    const auto buffer = std::make_unique_for_overwrite<char[]>(copy_buffer_size);
    for (;;) {
        std::size_t got = 0;
        check(input->read(buffer.get(), copy_buffer_size, got));
        if (got == 0)
            break;
        check(output->write(buffer.get(), got));
    }
    platform::file_status after;
    check(input->status(after));
    if (!same_version(before, after))
        throw static_cast<error_code>(source_changed_error);
    check(output->set_time(before.modified));
    if (mode == copy_mode::replacement && listed.known()) {
        platform::file_status now;
        if (files.status(target_base, target, now) != 0 || !is_version(now, listed))
            throw static_cast<error_code>(target_changed_error);
    }
    check(mode == copy_mode::replacement ? output->replace(platform::leaf_of(target))
                                         : output->publish(platform::leaf_of(target)));
}

}  // namespace bv::sync::filesystem
