// The version record that describes one release (name, three numbers, change lines) and the
// program's own release history. A plain value record; the history's records are built on first use
// and never changed afterwards, so they may be read from any thread.
#pragma once

#include <boost/serialization/string.hpp>
#include <boost/serialization/tracking.hpp>
#include <boost/serialization/vector.hpp>

#include <compare>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace bv::core::application {

struct info {
    std::string name;
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t build = 0;
    std::vector<std::string> changes;

    // Equal only when every field is; ordered by the version numbers alone, which the update check
    // compares, so two records of one version are equivalent without being equal.
    bool operator==(const info&) const = default;
    std::weak_ordering operator<=>(const info& other) const {
        return std::tie(major, minor, build) <=> std::tie(other.major, other.minor, other.build);
    }

    template <class Archive>
    void serialize(Archive& ar, unsigned int /*version*/) {
        ar& name& major& minor& build& changes;
    }
};

// The release history, oldest first; the last is the running version.
const info& version_1_0_20();
const info& version_1_0_21();
const info& version_2_0_1358();
const info& version_2_0_1359();
const info& version_2_0_1360();
const info& version_2_5_2562();
const info& version_2_5_2563();
const info& version_2_5_2564();
const info& version_2_5_2565();

const info& current_version();

// The version line, "Zarnwell 2.05 Build 2565": the minor number with at least two digits and the
// build with at least four, filled with '0'. No line end; the stream keeps the fill '0' and width 0.
std::ostream& operator<<(std::ostream& stream, const info& version);
// A new list of copies of the nine records above, oldest first.
std::vector<info> release_history();

}  // namespace bv::core::application

BOOST_CLASS_TRACKING(bv::core::application::info, boost::serialization::track_never)
