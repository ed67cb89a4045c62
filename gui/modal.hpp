// The one seam for everything modal: message boxes, the folder chooser, exec() of a dialog opened
// from another window, and opening an address on the desktop. Windows call the free functions; the
// real build answers them with the toolkit's own box, chooser and desktop, a test installs hooks
// that record each call and answer from a script. GUI thread only.
#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QUrl>

#include <vector>

class QDialog;
class QWidget;

namespace bv::gui::modal {

enum class icon { information, question, warning, critical };

struct button {
    QString text;
    QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
};

// A message box as its caller builds it. With no buttons it has the standard OK button, index 0.
struct box {
    QWidget* parent = nullptr;
    modal::icon icon = icon::information;
    QString title;
    QString text;
    std::vector<button> buttons;
    int default_button = -1;  // an index of buttons; -1 leaves the choice to the toolkit
    int escape_button = -1;   // an index of buttons; -1 leaves it to the toolkit (a single No-role
                              // button then answers Escape)
    // Rich text only for a design text that holds markup: anything else may come from outside.
    Qt::TextFormat format = Qt::PlainText;
};

struct folder_choice {
    QWidget* parent = nullptr;
    QString caption;
    QString start;
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
};

class hooks {
  public:
    virtual ~hooks() = default;
    virtual int show_box(const box& request) = 0;
    virtual QString choose_folder(const folder_choice& request) = 0;
    // Gets the built dialog, may drive it, and answers its result.
    virtual int exec_dialog(QDialog& dialog) = 0;
    virtual bool open_url(const QUrl& address) = 0;
};

// The index of the chosen button, or -1 when the box was closed any other way.
int show(const box& request);
// A box with only the OK button.
int message(QWidget* parent, icon kind, const QString& title, const QString& text);
// The chosen folder, or empty when the chooser was cancelled.
QString choose_folder(const folder_choice& request);
int exec(QDialog& dialog);
// Whether the desktop took the address.
bool open_url(const QUrl& address);

// Installs hooks in place of the toolkit for its lifetime, and puts back what was there before.
class scoped_hooks {
  public:
    explicit scoped_hooks(hooks& installed);
    ~scoped_hooks();
    scoped_hooks(const scoped_hooks&) = delete;
    scoped_hooks& operator=(const scoped_hooks&) = delete;

  private:
    hooks* previous_;
};

}  // namespace bv::gui::modal
