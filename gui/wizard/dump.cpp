/*
 * Writes a project record to a log channel as labelled text: the shared project summary comes
 * first, then the two file name masks and the include and exclude size filters. Both filters go
 * through one helper, which pairs six labels with six values by position, so each label table must
 * keep the order of the helper's parameters. The record is only read.
 */
#include "gui/wizard/dump.hpp"

#include "core/log_channel.hpp"
#include "gui/project_summary.hpp"

namespace bv::gui::wizard {

namespace {

// One size filter's six lines; the labels are those of the summary's fixed width.
void size_filter_lines(core::log_channel& channel, const char* const (&labels)[6], bool enabled,
                       std::int64_t low, std::int64_t high, int low_unit, int high_unit, int size_operator) {
    // Only the switch is put into words. The units and the operator appear as the plain indexes
    // the record holds, so a unit index of 1 is written as 1.
    channel << labels[0] << (enabled ? "True" : "False") << "\n";
    channel << labels[1] << low << "\n";
    channel << labels[2] << high << "\n";
    channel << labels[3] << low_unit << "\n";
    channel << labels[4] << high_unit << "\n";
    channel << labels[5] << size_operator << "\n";
}

}  // namespace

void dump_project(core::log_channel& channel, const sync::project::version_1_1::object& record) {
    // Index 0 is the switch, 1 and 2 the low and high numbers, 3 and 4 their units, and 5 the
    // operator. Reordering the strings would mislabel values without a compile error.
    static const char* const include_labels[6] = {
        "- Include Size Filter       : ", "- Include filesize arg0     : ", "- Include filesize arg1     : ",
        "- Include filesize unit0    : ", "- Include filesize unit1    : ", "- Include operator          : "};
    static const char* const exclude_labels[6] = {
        "- Exclude Size Filter       : ", "- Exclude filesize arg0     : ", "- Exclude filesize arg1     : ",
        "- Exclude filesize unit0    : ", "- Exclude filesize unit1    : ", "- Exclude operator          : "};
    write_project_summary(channel, record);
    channel << "\n\n";
    channel << "- Include Filename Filter   : " << record.include_files << "\n";
    channel << "- Exclude Filename Filter   : " << record.exclude_files << "\n";
    size_filter_lines(channel, include_labels, record.include_size, record.include_size_low,
                      record.include_size_high, record.include_size_low_unit, record.include_size_high_unit,
                      record.include_size_operator);
    size_filter_lines(channel, exclude_labels, record.exclude_size, record.exclude_size_low,
                      record.exclude_size_high, record.exclude_size_low_unit, record.exclude_size_high_unit,
                      record.exclude_size_operator);
}

}  // namespace bv::gui::wizard
