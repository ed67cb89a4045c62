// The main window's images by id: each loaded from its compiled-in resource on first use and kept
// as a pixmap and, for item views, as an icon. The one process-wide object is `image_cache`; it is
// emptied when the application object goes, since no pixmap may outlive it, and loads again under a
// later application. GUI thread only.
#pragma once

#include <QIcon>
#include <QPixmap>

#include <map>

namespace bv::gui {

class images {
  public:
    // The resource path of an image id; empty for an id without one.
    static const char* resource(int id);

    // References stay valid until clear(). A resource that cannot be read gives a null pixmap,
    // stored like any other.
    const QPixmap& pixmap(int id);
    const QIcon& icon(int id);

    void clear();
    bool empty() const { return pixmaps_.empty() && icons_.empty(); }
    std::size_t pixmap_count() const { return pixmaps_.size(); }
    std::size_t icon_count() const { return icons_.size(); }

  private:
    void on_first_entry();

    std::map<int, QPixmap> pixmaps_;
    std::map<int, QIcon> icons_;
};

// Defined with the other process-wide objects.
extern images image_cache;

}  // namespace bv::gui
