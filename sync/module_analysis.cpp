// Analysis of one folder pair: both sides are connected, filtered and listed, matched by relative path
// with the history sets, read, filtered by size and date, and sorted into the element list.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <set>
#include <vector>

#include "core/log_channel.hpp"
#include "sync/filesystem/local_directory.hpp"
#include "sync/module.hpp"
#include "sync/tree_walk.hpp"

namespace bv::sync {

namespace {

// The relative paths of the listed folders whose content could not be enumerated, on either side.
// What lies below them is unknown, so it must not look new or deleted on the other side. Counts each
// tree's entries on the way.
std::set<std::string> unreadable_folders(folder_tree& left, folder_tree& right, std::size_t (&counts)[2]) {
    std::set<std::string> folders;
    int side = 0;
    for (folder_tree* tree : {&left, &right}) {
        std::size_t& count = counts[side++];
        count = 0;
        for (depth_first_iterator node(*tree), end; node != end; ++node) {
            ++count;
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
    // The list of the last analysis would be held beside the two new trees until matching empties it.
    std::vector<element>().swap(elements);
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
    // The right side is read while the left one is listed; its entries are reported after the left's.
    left_directory->list_with(*right_directory, left, right, project.recursive);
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
        case project::size_in_kb:
            return 1024;
        case project::size_in_mb:
            return 1024 * 1024;
        case project::size_in_gb:
            return 1024 * 1024 * 1024;
        default:
            return 1;
    }
}

void module::match_trees(folder_tree& left, folder_tree& right) {
    elements.clear();
    std::size_t counts[2];
    const std::set<std::string> unreadable = unreadable_folders(left, right, counts);
    for (const std::string& folder : unreadable)
        record_fault(&run_faults::unread_folders, folder,
                     "The folder could not be read; its entries were left alone");
    // The abort query is asked before each entry of a walk of the left tree, then of the right tree, each
    // walk ending at its first true answer; what a walk did not reach takes no part. Asked first, so that
    // the matching itself can take the entries in the list order.
    const auto [left_count, right_count] = counts;
    if (const std::size_t walked = walked_entries(left_count); walked < left_count)
        mark_after(left, walked);
    const std::size_t right_walked = walked_entries(right_count);
    if (right_walked < right_count)
        mark_after(right, right_walked);
    elements.reserve(left_count);
    std::size_t paired = 0;
    match_level(left, &right, unreadable, paired);
    // The left tree has given its texts to the elements; the right one is only walked from here on.
    left.clear();
    const std::size_t matched = elements.size();
    elements.reserve(elements.size() + (right_walked - paired));
    auto add_right_only = [this, &unreadable](folder_tree::node& node) {
        filesystem::entry& entry = node.value;
        const bool readable = unreadable.empty() || unreadable.count(entry.relative_path) == 0;
        if (!entry.matched) {
            const int state =
                left_history.count(entry.relative_path) ? element::orphan_right : element::single_right;
            add_listed_element(take_element(nullptr, &entry, state), nullptr, &entry);
        }
        return readable;
    };
    if (right_walked > paired)
        walk_in_path_order(right, add_right_only);
    right.clear();
    sort_elements(matched);
}

std::size_t module::walked_entries(std::size_t count) {
    for (std::size_t walked = 0; walked < count; ++walked)
        if (aborted())
            return walked;
    return count;
}

// The left entries of one level, each paired with the right entry of its name in the right level that
// holds the right entry of its parent's path, as folder_tree::find_path would find it from the top. What
// lies below a folder that could not be read is left out. paired counts the right entries matched here.
void module::match_level(folder_tree& level, folder_tree* right_level,
                         const std::set<std::string>& unreadable, std::size_t& paired) {
    std::vector<folder_tree::node*> right_names;
    if (right_level != nullptr)
        right_names = sorted_by_name(*right_level);
    auto other = right_names.begin();
    walk_level_in_path_order<folder_tree*>(
        level,
        [&](folder_tree::node& node, folder_tree*& right_content) {
            filesystem::entry& entry = node.value;
            if (entry.matched)
                return false;  // beyond where the walk stopped, and so is its content
            while (other != right_names.end() && (*other)->value.name < entry.name)
                ++other;
            filesystem::entry* match =
                other != right_names.end() && (*other)->value.name == entry.name ? &(*other)->value : nullptr;
            const bool readable = unreadable.empty() || unreadable.count(entry.relative_path) == 0;
            if (match != nullptr) {
                paired += match->matched ? 0 : 1;
                match->matched = true;
                right_content = &(*other)->children;
                add_listed_element(take_element(&entry, match, element::pending), &entry, match);
            } else {
                const int state =
                    right_history.count(entry.relative_path) ? element::orphan_left : element::single_left;
                add_listed_element(take_element(&entry, nullptr, state), &entry, nullptr);
            }
            return readable;
        },
        [&](folder_tree::node& folder, folder_tree* right_content) {
            match_level(folder.children, right_content, unreadable, paired);
        });
}

// make_element for a listed tree that is emptied afterwards: the texts move into the element. A matched
// right entry keeps its name, since the rest of the left walk still looks names up in its level.
element module::take_element(filesystem::entry* left, filesystem::entry* right, int state) {
    element item;
    item.state = state;
    const bool right_only = state == element::single_right || state == element::orphan_right;
    filesystem::entry& named = right_only ? *right : *left;
    item.is_folder = named.is_folder;
    item.relative_path = std::move(named.relative_path);
    item.name = std::move(named.name);
    if (!right_only)
        item.left = {std::move(left->full_path), left->time, left->size};
    if (right && item.has_right())
        item.right = {std::move(right->full_path), right->time, right->size};
    return item;
}

// The list order by moves alone. The matching gives two runs in list order, the left walk's elements
// and then the right-only ones, unless a listing held a name twice; the order is found on indices (a
// merge of the runs, or else a stable sort), then each element is moved once along its cycle, so no
// second list of elements is held beside the first. Equal paths keep the order of the walks.
void module::sort_elements(std::size_t first_run) {
    const auto in_order = [this](std::size_t from, std::size_t to) {
        for (std::size_t at = from + 1; at < to; ++at)
            if (element::before(elements[at], elements[at - 1]))
                return false;
        return true;
    };
    const std::size_t size = elements.size();
    const bool runs_in_order = in_order(0, first_run) && in_order(first_run, size);
    if (runs_in_order && (first_run == 0 || first_run == size ||
                          !element::before(elements[first_run], elements[first_run - 1])))
        return;
    std::vector<std::uint32_t> order(size);
    std::iota(order.begin(), order.end(), 0u);
    const auto before = [this](std::uint32_t a, std::uint32_t b) {
        return element::before(elements[a], elements[b]);
    };
    if (runs_in_order)
        std::inplace_merge(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(first_run), order.end(),
                           before);
    else
        std::stable_sort(order.begin(), order.end(), before);
    for (std::uint32_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        element held = std::move(elements[start]);
        std::uint32_t at = start;
        while (order[at] != start) {
            const std::uint32_t from = order[at];
            elements[at] = std::move(elements[from]);
            order[at] = at;
            at = from;
        }
        elements[at] = std::move(held);
        order[at] = at;
    }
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
            if (!item.is_folder) {
                entry.size = listed->listed.size;
                entry.nanoseconds = listed->listed.nanoseconds;
                entry.inode = listed->listed.inode;
                entry.device = listed->listed.device;
            }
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
        case project::bounds_and:
            return a && b;
        case project::bounds_or:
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
