// The program's text archives for any serializable type (records, history sets, version lists): the
// header "22 serialization::archive 4", reads that never allocate beyond the input, and the texts of
// archive errors. An archive object belongs to one thread.
#pragma once

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/collection_size_type.hpp>

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace bv::sync {

// The archive version written into every header and the highest one that is read.
inline constexpr unsigned archive_version = 4;

class text_oarchive : public boost::archive::text_oarchive_impl<text_oarchive> {
  public:
    // Writes the header at once; the destructor ends the archive with its line feed.
    explicit text_oarchive(std::ostream& os);
    ~text_oarchive() override = default;
    text_oarchive(const text_oarchive&) = delete;
    text_oarchive& operator=(const text_oarchive&) = delete;
};

class text_iarchive : public boost::archive::text_iarchive_impl<text_iarchive> {
  public:
    // Reads and checks the header: archive_exception invalid_signature or unsupported_version.
    explicit text_iarchive(std::istream& is);
    ~text_iarchive() override = default;
    text_iarchive(const text_iarchive&) = delete;
    text_iarchive& operator=(const text_iarchive&) = delete;

  protected:
    friend class boost::archive::detail::interface_iarchive<text_iarchive>;
    friend class boost::archive::load_access;

    template <class T>
    void load(T& t) {
        text_iarchive_impl<text_iarchive>::load(t);
    }
    // Strings and element counts are bounded by the bytes left in the input.
    void load(std::string& s);
    void load(boost::serialization::collection_size_type& t);

  private:
    std::uint64_t bytes_left();
    void read_header();

    std::int64_t end_ = -1;  // input size, -1 when the stream cannot tell
};

// The text of an archive error as the program reports it: "invalid signature", "unsupported
// version", "stream error" for every read or write failure, Boost's own text otherwise.
std::string archive_error_text(const boost::archive::archive_exception& error);

// One whole archive of one value; archive errors leave as boost::archive::archive_exception.
template <class T>
void write_archive(std::ostream& os, const T& value) {
    text_oarchive archive(os);
    archive << value;
}

template <class T>
void read_archive(std::istream& is, T& value) {
    text_iarchive archive(is);
    archive >> value;
}

}  // namespace bv::sync
