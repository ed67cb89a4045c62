// Base of the directory objects: holds the abort query that a listing asks after every entry.
// It answers false until the engine binds its own. Used by one thread at a time, like its owner.
#pragma once

#include <functional>

namespace bv::core {

class abortable {
  public:
    using query_type = std::function<bool()>;

    abortable() : abort_query_([] { return false; }) {}
    virtual ~abortable() = default;

    void set_abort_query(query_type query) {
        abort_query_ = query ? std::move(query) : [] { return false; };
    }
    bool aborted() const { return abort_query_(); }

  private:
    query_type abort_query_;
};

}  // namespace bv::core
