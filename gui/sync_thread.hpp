// The worker of one whole synchronisation, for any window: it connects the engine's signals to the
// window's callback operations, runs the synchronisation and drops the connections again, one second
// after the run so that the window has taken the run's end first. The starter sets the fields before
// each start.
#pragma once

#include <QThread>

#include <boost/signals2/connection.hpp>

#include <deque>
#include <functional>

namespace bv::sync {
class module;
}

namespace bv::gui {

class sync_dialog;

class sync_thread : public QThread {
  public:
    sync_thread() : QThread(nullptr) {}

    sync::module* engine = nullptr;
    sync_dialog* callbacks = nullptr;

  protected:
    void run() override;
};

// Connections that go with their holder; a deque, since they cannot be moved.
using connections = std::deque<boost::signals2::scoped_connection>;

// Connects what both workers show of reading the trees: the question of a missing base folder, the
// search, the four found reports and the begin of the compare, in this order.
void connect_reading(sync::module& engine, sync_dialog& callbacks, connections& held);

// Runs body and reports what it throws through on_error: the program's own message, or
// "Critical error!" for anything else. The connections that body holds are gone by then.
void run_reporting(sync_dialog& callbacks, const std::function<void()>& body);

}  // namespace bv::gui
