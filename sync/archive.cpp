/*
 * Instantiates Boost's text archive templates for the program's own archive classes and supplies
 * their header handling, bounded loads and error texts. Both constructors tell Boost to leave the
 * header out and deal with it themselves. The reader first measures its stream, then checks the
 * header; the measured end feeds bytes_left, against which the string and count loads test a
 * declared size before relying on it. Read failures found here leave through fail as
 * archive_exception.
 */
#include "sync/archive.hpp"

#include <boost/archive/detail/archive_serializer_map.hpp>
#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_text_iarchive.ipp>
#include <boost/archive/impl/basic_text_oarchive.ipp>
#include <boost/archive/impl/text_iarchive_impl.ipp>
#include <boost/archive/impl/text_oarchive_impl.ipp>

#include <algorithm>
#include <limits>
#include <locale>

namespace boost::archive {
// Boost's library holds these members only for its own archive types. The .ipp files above bring
// in the definitions, and these lines generate them for the derived classes; without them the
// program would not link.
template class detail::archive_serializer_map<bv::sync::text_oarchive>;
template class basic_text_oarchive<bv::sync::text_oarchive>;
template class text_oarchive_impl<bv::sync::text_oarchive>;
template class detail::archive_serializer_map<bv::sync::text_iarchive>;
template class basic_text_iarchive<bv::sync::text_iarchive>;
template class text_iarchive_impl<bv::sync::text_iarchive>;
}  // namespace boost::archive

namespace bv::sync {
namespace {

using boost::archive::archive_exception;

[[noreturn]] void fail(archive_exception::exception_code code) {
    boost::serialization::throw_exception(archive_exception(code));
}

}  // namespace

text_oarchive::text_oarchive(std::ostream& os) : text_oarchive_impl(os, boost::archive::no_header) {
    // Numbers in the C locale whatever the stream was given.
    os.imbue(std::locale::classic());
    *this << std::string(boost::archive::BOOST_ARCHIVE_SIGNATURE());
    *this << boost::serialization::library_version_type(archive_version);
}

text_iarchive::text_iarchive(std::istream& is) : text_iarchive_impl(is, boost::archive::no_header) {
    is.imbue(std::locale::classic());
    // Finds the end by seeking there and back to where the archive starts. If the stream cannot
    // seek, its error flags are cleared so that reading can still go on, and end_ = -1 marks the
    // size as unknown.
    const auto start = is.tellg();
    if (start >= 0 && is.seekg(0, std::ios::end)) {
        end_ = static_cast<std::int64_t>(is.tellg());
        is.seekg(start);
    }
    if (!is) {
        is.clear();
        end_ = -1;
    }
    read_header();
}

void text_iarchive::read_header() {
    const std::string signature = boost::archive::BOOST_ARCHIVE_SIGNATURE();
    std::size_t length = 0;
    // The length is compared before the buffer is made, so a damaged header does not decide the
    // allocation.
    if (!(is >> length) || length != signature.size()) {
        fail(archive_exception::invalid_signature);
    }
    // Skips the single space between the length and the text.
    is.get();
    std::string text(length, '\0');
    is.read(text.data(), static_cast<std::streamsize>(length));
    if (static_cast<std::size_t>(is.gcount()) != length || text != signature) {
        fail(archive_exception::invalid_signature);
    }
    unsigned version = 0;
    if (!(is >> version)) {
        fail(archive_exception::input_stream_error);
    }
    // Older versions are let through and handed to Boost, whose loading depends on the version: 3
    // is accepted, 5 is refused.
    if (version > archive_version) {
        fail(archive_exception::unsupported_version);
    }
    set_library_version(boost::serialization::library_version_type(version));
}

// An unknown size or position gives the largest value, so the callers' tests then refuse nothing.
// With end_ at 100 and the position at 40 the answer is 60; at or past the end it is 0 instead of
// wrapping.
std::uint64_t text_iarchive::bytes_left() {
    const auto position = is.tellg();
    if (end_ < 0 || position < 0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    const auto at = static_cast<std::int64_t>(position);
    return at < end_ ? static_cast<std::uint64_t>(end_ - at) : 0;
}

void text_iarchive::load(std::string& s) {
    std::size_t size = 0;
    load(size);
    is.get();
    if (size > bytes_left()) {
        fail(archive_exception::input_stream_error);
    }
    // Grown as the bytes arrive, so that a stream that cannot tell its size still never makes the
    // declared length the allocation.
    constexpr std::size_t chunk = 64 * 1024;
    // Filled apart from s, which keeps its old value when the input ends early. A text of 150000
    // bytes arrives in pieces of 65536, 65536 and 18928.
    std::string value;
    while (value.size() < size) {
        const std::size_t at = value.size();
        const std::size_t count = std::min(chunk, size - at);
        value.resize(at + count);
        is.read(value.data() + at, static_cast<std::streamsize>(count));
        if (static_cast<std::size_t>(is.gcount()) != count) {
            fail(archive_exception::input_stream_error);
        }
    }
    s = std::move(value);
}

void text_iarchive::load(boost::serialization::collection_size_type& t) {
    std::size_t count = 0;
    load(count);
    // Counts on an element taking at least one byte of text, so a count above the remaining bytes
    // cannot be met.
    if (count > bytes_left()) {
        fail(archive_exception::input_stream_error);
    }
    t = boost::serialization::collection_size_type(count);
}

std::string archive_error_text(const boost::archive::archive_exception& error) {
    switch (error.code) {
        case archive_exception::invalid_signature:
            return "invalid signature";
        case archive_exception::unsupported_version:
            return "unsupported version";
        case archive_exception::input_stream_error:
        case archive_exception::output_stream_error:
            return "stream error";
        default:
            return error.what();
    }
}

}  // namespace bv::sync
