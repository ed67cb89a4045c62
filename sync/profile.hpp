// The running profile, which owns the stores the engine reads (template and history sets) and names
// its log files. Read from the process-wide options record, which is written once before any thread
// starts; callable from any thread afterwards.
#pragma once

#include <string>

namespace bv::sync {

std::string current_profile();

}  // namespace bv::sync
