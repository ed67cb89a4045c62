/*
 * Fills the caller's list from one archive and turns an archive exception into a line of error
 * text and a false answer; exceptions of other types pass on to the caller.
 */
#include "sync/version_list.hpp"

#include "platform/console.hpp"
#include "sync/archive.hpp"

namespace bv::core::application {

bool load_infos(std::istream& stream, std::vector<info>& list) {
    try {
        bv::sync::read_archive(stream, list);
        return true;
    } catch (const boost::archive::archive_exception& error) {
        const std::string line = bv::sync::archive_error_text(error) + "\n";
        platform::console::write(platform::console::stream::error, line);
        return false;
    }
}

}  // namespace bv::core::application
