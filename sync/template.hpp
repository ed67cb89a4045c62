// A sync template: the rule set that tells the engine, for each compare state of an entry, which way
// to copy or delete. A plain value record: every holder keeps its own copy; a copy may be used on one
// thread at a time.
#pragma once

#include <boost/serialization/string.hpp>
#include <boost/serialization/tracking.hpp>

#include <string>

namespace bv::sync::template_ {

enum rule : int {
    ignore = 0,
    left_to_right = 1,
    right_to_left = 2,
    smaller_replaces_bigger = 3,  // conflict only
    bigger_replaces_smaller = 4,  // conflict only
};

namespace version_1_1 {

struct object {
    std::string name;
    std::string extra_text;
    int newerActionType = 0;  // 0 by date, 1 by size
    int newerLeftDate = 0;
    int newerRightDate = 0;
    int newerLeftSize = 0;
    int newerRightSize = 0;
    int singleLeft = 0;
    int singleRight = 0;
    int orphanLeft = 0;
    int orphanRight = 0;
    int conflict = 0;
    bool purgeLeftFolders = false;
    bool purgeRightFolders = false;

    bool operator==(const object&) const = default;

    // clang-format off
    template <class Archive>
    void serialize(Archive& ar, unsigned int /*version*/) {
        ar & name & extra_text & newerActionType & newerLeftDate & newerRightDate & newerLeftSize;
        ar & newerRightSize & singleLeft & singleRight & orphanLeft & orphanRight & conflict;
        ar & purgeLeftFolders & purgeRightFolders;
    }
    // clang-format on
};

}  // namespace version_1_1

using object = version_1_1::object;

}  // namespace bv::sync::template_

BOOST_CLASS_TRACKING(bv::sync::template_::version_1_1::object, boost::serialization::track_never)
