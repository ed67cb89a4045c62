// Analysis of one folder pair: both sides are connected, filtered and listed, matched by relative path
// with the history sets, read, filtered by size and date, and sorted into the element list.
#include <algorithm>
#include <limits>
#include <set>

#include "core/log_channel.hpp"
#include "sync/filesystem/local_directory.hpp"
#include "sync/history_update.hpp"
#include "sync/module.hpp"
#include "sync/tree_walk.hpp"

namespace bv::sync {

namespace {

// The relative paths of the listed folders whose content could not be enumerated, on either side.
// What lies below them is unknown, so it must not look new or deleted on the other side.
std::set<std::string> unreadable_folders(folder_tree& left, folder_tree& right) {
    std::set<std::string> folders;
    for (folder_tree* tree : {&left, &right}) {
        for (depth_first_iterator node(*tree), end; node != end; ++node) {
            if (!node->value.is_folder || !node->children.enumeration_failed)
                continue;
            if (folders.insert(node->value.relative_path).second)
                core::verbose << "Folder could not be read, its entries are left alone: '" +
                                     node->value.full_path + "'\n";
        }
    }
    return folders;
}

std::int64_t saturated_product(std::int64_t value, std::int64_t unit) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(value, unit, &product))
        return value < 0 ? std::numeric_limits<std::int64_t>::min()
                         : std::numeric_limits<std::int64_t>::max();
    return product;
}

}  // namespace

void module::analyze() {
    folder_tree left;
    folder_tree right;
    directory_search();
    connect_and_list(left, right);
    load_history();
    report_phase(analyzing);
    generate_list();
    match_trees(left, right);
    begin_compare(static_cast<unsigned>(elements.size()));
    decide();
    end_analyze();
}

void module::connect_and_list(folder_tree& left, folder_tree& right) {
    connect_pair();
    report_phase(reading_structures);
    if (project.recursive) {
        left_directory->list_recursive(left);
        right_directory->list_recursive(right);
    } else {
        left_directory->list(left);
        right_directory->list(right);
    }
    // A base folder whose listing failed would make the other side's entries all look new or deleted.
    if (left.enumeration_failed || right.enumeration_failed)
        throw filesystem::bad_connection(filesystem::path_cannot_be_read);
}

void module::setup_filters() {
    for (filesystem::directory* side : {left_directory.get(), right_directory.get()})
        side->set_filters(project.include_files, project.include_folders, project.exclude_files,
                          project.exclude_folders);
    size_bounds = {
        saturated_product(project.include_size_low, unit_bytes(project.include_size_low_unit)),
        saturated_product(project.include_size_high, unit_bytes(project.include_size_high_unit)),
        saturated_product(project.exclude_size_low, unit_bytes(project.exclude_size_low_unit)),
        saturated_product(project.exclude_size_high, unit_bytes(project.exclude_size_high_unit)),
    };
}

std::int64_t module::unit_bytes(int unit) {
    switch (unit) {
        case 1:
            return 1024;
        case 2:
            return 1024 * 1024;
        case 3:
            return 1024 * 1024 * 1024;
        default:
            return 1;
    }
}

void module::match_trees(folder_tree& left, folder_tree& right) {
    elements.clear();
    const std::set<std::string> unreadable = unreadable_folders(left, right);
    faults_.unread_folders += static_cast<int>(unreadable.size());
    for (depth_first_iterator node(left), end; node != end; ++node) {
        if (aborted())
            break;
        filesystem::entry& entry = node->value;
        if (below_any(unreadable, entry.relative_path))
            continue;
        const folder_tree::location other = right.find_path(entry.relative_path);
        if (other.found()) {
            other.position->value.matched = true;
            add_listed_element(make_element(&entry, &other.position->value, element::pending), &entry,
                               &other.position->value);
        } else {
            const int state =
                right_history.count(entry.relative_path) ? element::orphan_left : element::single_left;
            add_listed_element(make_element(&entry, nullptr, state), &entry, nullptr);
        }
    }
    for (depth_first_iterator node(right), end; node != end; ++node) {
        if (aborted())
            break;
        const filesystem::entry& entry = node->value;
        if (entry.matched || below_any(unreadable, entry.relative_path))
            continue;
        const int state =
            left_history.count(entry.relative_path) ? element::orphan_right : element::single_right;
        add_listed_element(make_element(nullptr, &entry, state), nullptr, &entry);
    }
    left.clear();
    right.clear();
    std::stable_sort(elements.begin(), elements.end(), element::before);
}

element module::make_element(const filesystem::entry* left, const filesystem::entry* right, int state) {
    element item;
    item.state = state;
    const bool right_only = state == element::single_right || state == element::orphan_right;
    const filesystem::entry& named = right_only ? *right : *left;
    item.is_folder = named.is_folder;
    item.relative_path = named.relative_path;
    item.name = named.name;
    if (!right_only)
        item.left = {left->full_path, left->time, left->size};
    if (right && item.has_right())
        item.right = {right->full_path, right->time, right->size};
    return item;
}

void module::add_element(element item) {
    add_listed_element(std::move(item), nullptr, nullptr);
}

void module::add_listed_element(element item, const filesystem::entry* left, const filesystem::entry* right) {
    fill_entry_info(item, left, right);
    if (size_filter(item) && date_filter(item))
        elements.push_back(std::move(item));
}

void module::fill_entry_info(element& item) {
    fill_entry_info(item, nullptr, nullptr);
}

void module::fill_entry_info(element& item, const filesystem::entry* left, const filesystem::entry* right) {
    const auto read = [&item](const filesystem::directory& side, const filesystem::entry* listed,
                              element::side& entry) {
        if (listed != nullptr && listed->listed.read) {
            entry.time = listed->listed.time;
            if (!item.is_folder)
                entry.size = listed->listed.size;
            return;
        }
        entry.time = side.get_time(entry.full_path);
        if (!item.is_folder)
            entry.size = side.get_size(entry.full_path);
    };
    if (item.has_left())
        read(*left_directory, left, item.left);
    if (item.has_right())
        read(*right_directory, right, item.right);
}

bool module::combine(bool a, bool b, int op) {
    switch (op) {
        case 0:
            return a && b;
        case 1:
            return a || b;
        default:
            return false;
    }
}

namespace {

// Calls test for each side that the element has; true when every one passes.
template <class Test>
bool each_side_passes(const element& item, Test test) {
    return (!item.has_left() || test(item.left)) && (!item.has_right() || test(item.right));
}

}  // namespace

bool module::size_filter(const element& item) const {
    if (item.is_folder)
        return true;
    return each_side_passes(item, [this](const element::side& side) {
        const std::int64_t s = side.size;
        if (project.include_size &&
            !combine(s > size_bounds[0], s < size_bounds[1], project.include_size_operator))
            return false;
        if (project.exclude_size &&
            combine(s > size_bounds[2], s < size_bounds[3], project.exclude_size_operator))
            return false;
        return true;
    });
}

bool module::date_filter(const element& item) const {
    if (item.is_folder)
        return true;
    return each_side_passes(item, [this](const element::side& side) {
        const std::int64_t t = side.time;
        if (project.include_after && t < project.include_after_time)
            return false;
        if (project.include_before && t > project.include_before_time)
            return false;
        if (project.exclude_after && t > project.exclude_after_time)
            return false;
        if (project.exclude_before && t < project.exclude_before_time)
            return false;
        return true;
    });
}

}  // namespace bv::sync
