// Filling the compare list of a large compare without shutting out the person: the rows handed over
// reach the list in batches of a few milliseconds each, every batch from the event loop, so that
// input is handled on the page that is shown while the list fills; and the page shown when it is full
// takes no input that was on its way before it was shown. GUI thread only.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

#include "sync/element.hpp"

class QTreeWidget;
class QWidget;

namespace bv::gui {

class compare_fill : public QObject {
    Q_OBJECT

  public:
    // The fill of that list, made on first use as a child of the list.
    static compare_fill& of(QTreeWidget* tree);

    void add(sync::element element);
    // Runs `done` once every row added so far is in the list: at once when none is waiting.
    void then(std::function<void()> done);
    // Drops the rows still waiting and what was to follow them.
    void clear();

  private:
    explicit compare_fill(QTreeWidget* tree);
    void schedule();
    void step();

    QTreeWidget* tree_;
    std::deque<sync::element> waiting_;
    std::function<void()> done_;
    bool scheduled_ = false;
};

// Drops the mouse and key input meant for a page and the widgets on it from the moment it is shown
// until the event loop has been back for a settling time: input that was queued before the page
// was shown was meant for what was shown then.
class fresh_input_only : public QObject {
    Q_OBJECT

  public:
    explicit fresh_input_only(QWidget* page);
    void page_shown();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void release();

    QWidget* page_;
    QTimer settle_;
    bool armed_ = false;
};

}  // namespace bv::gui
