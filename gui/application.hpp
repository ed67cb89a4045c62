// The one QApplication of the process. Every windowed run goes through run_with_application, so that
// a test program with an application of its own can call the run logic on it. Main thread only.
#pragma once

#include <functional>

class QApplication;

namespace bv::gui {

// Runs `run` on the existing application, or on one made here and kept until the run ends; argc
// must outlive the call, as the toolkit keeps a reference to it. Either way the application is
// named "zarn". Answers what `run` answers.
int run_with_application(int& argc, char** argv, const std::function<int(QApplication&)>& run);

}  // namespace bv::gui
