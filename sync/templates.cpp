/*
 * Turns the rows of a constant table into sync templates. built_in picks the row by sync type and
 * copies its codes by position into a new record; the named functions call it with a fixed type.
 */
#include "sync/templates.hpp"

#include <array>

#include "sync/project.hpp"

namespace bv::sync::template_ {

namespace {

// name, then newerActionType, newerLeftDate, newerRightDate, newerLeftSize, newerRightSize, singleLeft,
// singleRight, orphanLeft, orphanRight, conflict
struct built_in_codes {
    const char* name;
    std::array<int, 10> codes;
};

// Row order must follow project::sync_type, since the type is the index: mirror, 4, takes the last
// row, whose singleRight is 2 (right_to_left).
constexpr built_in_codes built_ins[] = {
    {"Zarn - Backup", {0, 1, 1, 0, 0, 1, 1, 1, 1, 1}},     {"Zarn - Collect", {0, 0, 2, 0, 0, 0, 2, 0, 2, 2}},
    {"Zarn - Distribute", {0, 1, 0, 0, 0, 1, 0, 1, 0, 1}}, {"Zarn - Merge", {0, 1, 2, 0, 0, 1, 2, 0, 0, 0}},
    {"Zarn - Mirror", {0, 1, 2, 0, 0, 1, 2, 2, 1, 0}},
};

}  // namespace

version_1_1::object built_in(int type) {
    // custom (5) and values out of range stop here, before they could index outside the five rows.
    if (type < project::backup || type > project::mirror)
        return {};
    const built_in_codes& table = built_ins[type];
    version_1_1::object record;
    record.name = table.name;
    record.newerActionType = table.codes[0];
    record.newerLeftDate = table.codes[1];
    record.newerRightDate = table.codes[2];
    record.newerLeftSize = table.codes[3];
    record.newerRightSize = table.codes[4];
    record.singleLeft = table.codes[5];
    record.singleRight = table.codes[6];
    record.orphanLeft = table.codes[7];
    record.orphanRight = table.codes[8];
    record.conflict = table.codes[9];
    // extra_text and the two purge flags have no code in the table and keep their defaults.
    return record;
}

version_1_1::object backup() {
    return built_in(project::backup);
}
version_1_1::object collect() {
    return built_in(project::collect);
}
version_1_1::object distribute() {
    return built_in(project::distribute);
}
version_1_1::object merge() {
    return built_in(project::merge);
}
version_1_1::object mirror() {
    return built_in(project::mirror);
}

}  // namespace bv::sync::template_
