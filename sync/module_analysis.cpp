// Analysis of one folder pair: both sides are connected, filtered and listed, matched by relative path
// with the history sets, read, filtered by size and date, and sorted into the element list.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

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
    elements.reserve(entry_count(left));
    match_level(left, &right, unreadable);
    // The left tree has given its texts to the elements; the right one is only walked from here on.
    left.clear();
    std::size_t unmatched = 0;
    for (depth_first_iterator node(right), end; node != end; ++node)
        unmatched += node->value.matched ? 0 : 1;
    elements.reserve(elements.size() + unmatched);
    for (depth_first_iterator node(right), end; node != end; ++node) {
        if (aborted())
            break;
        filesystem::entry& entry = node->value;
        if (entry.matched || below_any(unreadable, entry.relative_path))
            continue;
        const int state =
            left_history.count(entry.relative_path) ? element::orphan_right : element::single_right;
        add_listed_element(take_element(nullptr, &entry, state), nullptr, &entry);
    }
    right.clear();
    sort_elements();
}

namespace {

// The nodes of one level by name, for levels large enough that a scan for each entry of the other side
// would cost the square of their size. Finds what folder_tree::find_name finds.
class level_index {
  public:
    explicit level_index(folder_tree* level) : level_(level) {
        if (level_ == nullptr || level_->size() <= scanned_size)
            return;
        by_name_.reserve(level_->size());
        for (auto& node : *level_)
            by_name_.emplace(node.value.name, &node);  // the first of a name stays
    }

    folder_tree::node* find(const std::string& name) const {
        if (level_ == nullptr)
            return nullptr;
        if (level_->size() <= scanned_size) {
            const auto it = level_->find_name(name);
            return it != level_->end() ? &*it : nullptr;
        }
        const auto it = by_name_.find(name);
        return it != by_name_.end() ? it->second : nullptr;
    }

  private:
    static constexpr std::size_t scanned_size = 32;
    folder_tree* level_;
    std::unordered_map<std::string_view, folder_tree::node*> by_name_;
};

}  // namespace

std::size_t module::entry_count(folder_tree& tree) {
    std::size_t count = 0;
    for (depth_first_iterator node(tree), end; node != end; ++node)
        ++count;
    return count;
}

// The left walk, depth first: each left entry is looked up in the right level that holds the right entry
// of its parent's path, as folder_tree::find_path would find it from the top.
bool module::match_level(folder_tree& level, folder_tree* right_level,
                         const std::set<std::string>& unreadable) {
    const level_index right_names(right_level);
    for (auto& node : level) {
        if (aborted())
            return false;
        filesystem::entry& entry = node.value;
        folder_tree::node* other = nullptr;
        if (!below_any(unreadable, entry.relative_path)) {
            other = right_names.find(entry.name);
            if (other != nullptr) {
                other->value.matched = true;
                add_listed_element(take_element(&entry, &other->value, element::pending), &entry,
                                   &other->value);
            } else {
                const int state =
                    right_history.count(entry.relative_path) ? element::orphan_left : element::single_left;
                add_listed_element(take_element(&entry, nullptr, state), &entry, nullptr);
            }
        }
        if (entry.is_folder && !match_level(node.children, other ? &other->children : nullptr, unreadable))
            return false;
    }
    return true;
}

// make_element for a listed tree that is emptied afterwards: the texts move into the element. The right
// entry's name stays, since the rest of the left walk still looks names up in its level.
element module::take_element(filesystem::entry* left, filesystem::entry* right, int state) {
    element item;
    item.state = state;
    const bool right_only = state == element::single_right || state == element::orphan_right;
    filesystem::entry& named = right_only ? *right : *left;
    item.is_folder = named.is_folder;
    item.relative_path = std::move(named.relative_path);
    if (right_only)
        item.name = named.name;
    else
        item.name = std::move(named.name);
    if (!right_only)
        item.left = {std::move(left->full_path), left->time, left->size};
    if (right && item.has_right())
        item.right = {std::move(right->full_path), right->time, right->size};
    return item;
}

// The list order by moves alone: the order is found on indices, then each element is moved once along
// its cycle, so no second list of elements is held beside the first.
void module::sort_elements() {
    std::vector<std::uint32_t> order(elements.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        return element::before(elements[a], elements[b]);
    });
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
