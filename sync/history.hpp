// The history sets of a folder pair: the names seen on each side, which tell an entry deleted on one
// side from one new on the other; their checksums, record names and store. Free functions, callable
// from any thread; a set belongs to the module that holds it.
#pragma once

// set.hpp of Boost 1.74 uses the library version type without including it.
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/set.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "core/filter.hpp"

namespace bv::sync {

using history_set = std::set<std::string, core::less>;

// The 32-bit check of a base folder's text that names the pair's history files.
std::uint32_t history_checksum(std::string_view text);
// Lower-case hexadecimal, zero-padded to 10 digits.
std::string history_hex(std::uint32_t checksum);
// own name + "." + hex(own checksum) + "." + hex(other checksum)
std::string history_record_name(const std::string& project_name, std::uint32_t own, std::uint32_t other);

}  // namespace bv::sync
