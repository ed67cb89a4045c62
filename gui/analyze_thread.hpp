// The worker of one compare of the main window: it connects the engine's signals to the window's
// callback operations, runs the analysis of the selected pair and drops the connections again. The
// starter sets the fields before each start.
#pragma once

#include <QThread>

namespace bv::sync {
class module;
}

namespace bv::gui {

class analyze_thread : public QThread {
  public:
    analyze_thread() : QThread(nullptr) {}

    sync::module* engine = nullptr;
    QObject* owner = nullptr;  // always the main window

  protected:
    void run() override;
};

}  // namespace bv::gui
