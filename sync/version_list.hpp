// Reading a list of version records from one text archive, as the version-information file and the
// maker's downloaded list hold it. Any thread; the stream and the list are the caller's own.
#pragma once

#include <istream>
#include <vector>

#include "core/version_info.hpp"

namespace bv::core::application {

// Reads one archive of a list of records from the stream into the list. An archive error writes its
// text and "\n" straight to the standard error and answers false; the list keeps what was read. A
// stream that can tell its size bounds every declared length and count by the bytes left in it.
bool load_infos(std::istream& stream, std::vector<info>& list);

}  // namespace bv::core::application
