#include "sync/filesystem/copy.hpp"

#include <cerrno>
#include <memory>

#include "sync/filesystem/error_text.hpp"
#include "sync/filesystem/paths.hpp"

namespace bv::sync::filesystem {
namespace {

void check(int error) {
    if (error != 0)
        throw static_cast<error_code>(error);
}

}  // namespace

void copy_file(platform::files& files, const vss& shadow, const std::string& source,
               const std::string& target) {
    // An existing target is refused before anything is touched, so both files stay as they were.
    platform::file_status existing;
    if (files.status(target, existing) == 0)
        throw static_cast<error_code>(EEXIST);
    files.clear_read_only(source);

    std::unique_ptr<platform::input_file> input;
    check(files.open_input(shadow.shadow_path(source), input));
    platform::file_status source_status;
    check(input->status(source_status));
    if (source_status.kind != platform::entry_kind::file) {
        throw static_cast<error_code>(source_status.kind == platform::entry_kind::folder ? EISDIR : EINVAL);
    }

    // The data goes into a file without a name: destroyed unpublished on any way out, it leaves nothing.
    std::unique_ptr<platform::output_file> output;
    check(files.create_output(parent_of(target), output));
    const auto buffer = std::make_unique_for_overwrite<char[]>(copy_buffer_size);
    for (;;) {
        std::size_t got = 0;
        check(input->read(buffer.get(), copy_buffer_size, got));
        if (got == 0)
            break;
        check(output->write(buffer.get(), got));
    }
    check(output->set_time(source_status.modified));
    check(output->publish(target));
}

}  // namespace bv::sync::filesystem
