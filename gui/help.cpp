/*
 * Resolves a page name against two places in turn: the help folder on disk, opened by the desktop,
 * and then the compiled-in resources, shown in a text browser. The public functions differ only in
 * the page they pass.
 */
#include "gui/help.hpp"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

#include "gui/modal.hpp"
#include "gui/text.hpp"

namespace bv::gui::help {

namespace {

// A window of its own, so that closing it never ends a run, nor does the run wait for it.
void show_in_program(const char* page) {
    auto* window = new QTextBrowser;
    // The window has no parent, so closing it is what frees it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setObjectName(QStringLiteral("help_window"));
    // Following a link inside the window loads another page, and the title must follow it.
    QObject::connect(window, &QTextBrowser::sourceChanged, window,
                     [window] { window->setWindowTitle(window->documentTitle()); });
    // The page name brings its own slash: "/page_pref.htm" becomes qrc:/help/page_pref.htm.
    window->setSource(QUrl(QStringLiteral("qrc:/help") + QString::fromLatin1(page)));
    window->setWindowTitle(window->documentTitle());
    window->resize(640, 480);
    window->show();
}

void show(const char* page) {
    const QString file = to_qstring(command() + page);
    if (QFileInfo::exists(file) && modal::open_url(QUrl::fromLocalFile(file)))
        return;
    show_in_program(page);
}

}  // namespace

std::string command() {
    return from_qstring(QCoreApplication::applicationDirPath()) + "/extras/help";
}

void show_overview() {
    show("/page_overview.htm");
}
void show_compare() {
    show("/page_compare.htm");
}
void show_wizard() {
    show("/page_wizard.htm");
}
void show_templates() {
    show("/page_templates.htm");
}
void show_templates_manager() {
    show("/page_templates_manager.htm");
}
void show_preferences() {
    show("/page_pref.htm");
}

}  // namespace bv::gui::help
