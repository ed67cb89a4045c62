// Thrown by the wizard's Finish when a page fails its check, and caught by Finish itself: the page's
// message has been shown and the wizard stays open on that page.
#pragma once

#include "core/exception.hpp"

namespace bv::gui::wizard {

class bad_page : public core::exception {
  public:
    bad_page() : exception("bad page") {}
};

}  // namespace bv::gui::wizard
