#include "gui/application.hpp"

#include <QApplication>

#include <optional>

namespace bv::gui {

int run_with_application(int& argc, char** argv, const std::function<int(QApplication&)>& run) {
    std::optional<QApplication> own;
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application)
        application = &own.emplace(argc, argv);
    // The desktop would otherwise show the first entry of the toolkit's argument list.
    QCoreApplication::setApplicationName(QStringLiteral("zarn"));
    return run(*application);
}

}  // namespace bv::gui
