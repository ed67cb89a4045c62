// Wildcard masks ("*.mp3:*.obj") turned into regular expressions, and the name predicates that the
// directory layer asks entry by entry. Pure functions; a predicate is immutable once built and may be
// called from several threads at once.
#pragma once

#include <boost/regex.hpp>

#include <memory>
#include <stdexcept>
#include <string>

namespace bv::core {

namespace filter {

// A backslash before each of $ ( ) + . [ \ ] ^ { | }; every other character unchanged.
std::string escape_regex(const std::string& text);

// One expression for a ':'-separated mask list; blanks are dropped. Writes one trace to the debug channel.
std::string wildcard_to_regex(const std::string& masks);

// Thrown by a predicate whose match the regular-expression library gave up (its complexity limit): the
// name neither matches nor fails to, and a caller that answered either would include an entry that an
// exclude mask may name.
class match_abandoned : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// True when a whole name matches one of the masks, case-sensitively; match_abandoned when that cannot be
// told. Copies share the compiled expression.
class predicate {
  public:
    explicit predicate(const std::string& masks);

    bool operator()(const std::string& name) const;

  private:
    // Masks whose answer needs no expression: one of them is only stars, or the list is empty.
    enum class shortcut { none, every_name, empty_name };
    shortcut shortcut_ = shortcut::none;
    std::shared_ptr<const boost::regex> expression_;
};

}  // namespace filter

struct always {
    bool operator()(const std::string&) const { return true; }
};

struct never {
    bool operator()(const std::string&) const { return false; }
};

// C string order: bytes compared as unsigned values up to the first NUL.
struct less {
    bool operator()(const std::string& first, const std::string& second) const;
};

}  // namespace bv::core
