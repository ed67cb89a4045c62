#include "sync/history.hpp"

#include <array>
#include <cstdio>
#include <exception>

#include "core/application.hpp"
#include "core/exception.hpp"
#include "sync/data_store.hpp"
#include "sync/module.hpp"

namespace bv::sync {

namespace {

constexpr std::uint32_t polynomial = 0x1021;

constexpr std::array<std::uint32_t, 256> make_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t reg = i << 24;
        for (int step = 0; step < 8; ++step)
            reg = (reg & 0x80000000u) ? (reg << 1) ^ polynomial : reg << 1;
        table[i] = reg;
    }
    return table;
}

constexpr auto table = make_table();
static_assert(table[1] == 0x1021 && table[255] == 0xFEF1F);

}  // namespace

std::uint32_t history_checksum(std::string_view text) {
    std::uint32_t reg = 0xFFFF;
    for (const char c : text)
        reg = (reg << 8) ^ table[((reg >> 24) ^ static_cast<unsigned char>(c)) & 0xFF];
    return reg;
}

std::string history_hex(std::uint32_t checksum) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%010x", checksum);
    return digits;
}

std::string history_record_name(const std::string& project_name, std::uint32_t own, std::uint32_t other) {
    return project_name + "." + history_hex(own) + "." + history_hex(other);
}

}  // namespace bv::sync

namespace bv::sync {

std::pair<std::uint32_t, std::uint32_t> module::path_checksums() const {
    return {history_checksum(base_folder(true)), history_checksum(base_folder(false))};
}

std::string module::history_name(bool left_set) const {
    const auto [left, right] = path_checksums();
    return left_set ? history_record_name(project.name, left, right)
                    : history_record_name(project.name, right, left);
}

void module::load_history() {
    try {
        const std::string left_name = history_name(true);
        const std::string right_name = history_name(false);
        left_history.clear();
        right_history.clear();
        const core::application::history_store store(core::application::profile());
        store.load(left_name, left_history);
        store.load(right_name, right_history);
    } catch (const std::exception&) {
        // The sets keep what was read: a history that cannot be read makes entries look new, not deleted.
    }
}

void module::retire_history() {
    std::string error;
    try {
        const core::application::history_store store(core::application::profile());
        error = store.discard(history_name(true));
        if (error.empty())
            error = store.discard(history_name(false));
    } catch (...) {
        error = core::failure_text(std::current_exception());
    }
    if (!error.empty())
        throw core::run_refused("The history of the folder pair " + pair_text() +
                                " cannot be taken out of use: " + error);
}

}  // namespace bv::sync
