/*
 * Passes each modal request to one exchangeable hooks object, which at the start is the toolkit's
 * own. The free functions only forward to the object that current points to, and scoped_hooks
 * swaps that pointer for a while and puts it back. The toolkit's message box breaks plain text
 * into lines itself before it is shown, and turns the clicked button back into the caller's index.
 * The pointer has no lock, so it must be used from one thread.
 */
#include "gui/modal.hpp"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

#include <algorithm>

namespace bv::gui::modal {

namespace {

QMessageBox::Icon toolkit_icon(icon kind) {
    switch (kind) {
        case icon::question:
            return QMessageBox::Question;
        case icon::warning:
            return QMessageBox::Warning;
        case icon::critical:
            return QMessageBox::Critical;
        // Leaves the switch for the return below it, which also serves any value outside the
        // enumeration.
        case icon::information:
            break;
    }
    return QMessageBox::Information;
}

// The text in lines no wider than the width: broken at a blank between words, and inside a word
// only where the word alone is wider.
QString broken_lines(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    for (const QString& paragraph : text.split('\n')) {
        QString line;
        // Two blanks in a row give an empty word between them, so they are kept inside a line; a
        // blank at the start of a paragraph is lost.
        for (const QString& word : paragraph.split(' ')) {
            const QString longer = line.isEmpty() ? word : line + ' ' + word;
            if (line.isEmpty() || metrics.horizontalAdvance(longer) <= width) {
                line = longer;
            } else {
                lines << line;
                line = word;
            }
            // Cuts a word that is too wide alone. At least one character goes at each pass, so the
            // loop ends even if a single one is wider than the width. If 10 characters fit, a word
            // of 25 gives 10, 10 and 5, and the last 5 stay open for the next word.
            while (metrics.horizontalAdvance(line) > width && line.size() > 1) {
                qsizetype fits = 1;
                while (fits < line.size() && metrics.horizontalAdvance(line.left(fits + 1)) <= width)
                    ++fits;
                lines << line.left(fits);
                line = line.mid(fits);
            }
        }
        // Also adds the empty line of an empty paragraph, so "\n\n" keeps its gap.
        lines << line;
    }
    return lines.join('\n');
}

// The box widens its text up to a limit of its own and then lets the toolkit wrap it anywhere, even
// inside words: plain text is broken into lines well inside that limit, and not wrapped again.
void break_plain_text(QMessageBox& shown, const QString& text) {
    // Found by the name that Qt gives its text label. Without it or a screen, the text stays as
    // the constructor set it.
    auto* label = shown.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QScreen* screen = shown.screen();
    if (!label || !screen)
        return;
    // In pixels: half the screen, at most 500, less 150 for the rest of the box. A screen 1920
    // wide gives 350, one 800 wide gives 250; one 500 wide gives 100, which the next line raises
    // to 120.
    const int room = std::min(screen->availableGeometry().width() / 2, 500) - 150;
    shown.setText(broken_lines(text, label->fontMetrics(), std::max(room, 120)));
}

class toolkit_hooks : public hooks {
  public:
    int show_box(const box& request) override {
        QMessageBox shown(toolkit_icon(request.icon), request.title, request.text, QMessageBox::NoButton,
                          request.parent);
        shown.setTextFormat(request.format);
        if (request.format == Qt::PlainText)
            break_plain_text(shown, request.text);
        std::vector<QPushButton*> buttons;
        if (request.buttons.empty())
            buttons.push_back(shown.addButton(QMessageBox::Ok));
        for (const button& each : request.buttons)
            buttons.push_back(shown.addButton(each.text, each.role));
        // Gives null for -1 and for an index past the end, and the toolkit's choice then stands.
        const auto chosen_index = [&](int index) -> QPushButton* {
            return index >= 0 && index < static_cast<int>(buttons.size()) ? buttons[index] : nullptr;
        };
        if (QPushButton* chosen = chosen_index(request.default_button))
            shown.setDefaultButton(chosen);
        if (QPushButton* chosen = chosen_index(request.escape_button))
            shown.setEscapeButton(chosen);
        shown.exec();
        // The buttons were added in the order of the request, so the place here is the caller's
        // index. Escape counts as a click on the escape button, if there is one.
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i] == shown.clickedButton())
                return static_cast<int>(i);
        return -1;
    }
    QString choose_folder(const folder_choice& request) override {
        return QFileDialog::getExistingDirectory(request.parent, request.caption, request.start,
                                                 request.options);
    }
    int exec_dialog(QDialog& dialog) override { return dialog.exec(); }
    bool open_url(const QUrl& address) override { return QDesktopServices::openUrl(address); }
};

toolkit_hooks toolkit;
hooks* current = &toolkit;

}  // namespace

int show(const box& request) {
    return current->show_box(request);
}

// No buttons are set, so the box gets OK alone, and the text is shown as plain text, markup
// included.
int message(QWidget* parent, icon kind, const QString& title, const QString& text) {
    box request;
    request.parent = parent;
    request.icon = kind;
    request.title = title;
    request.text = text;
    return show(request);
}

QString choose_folder(const folder_choice& request) {
    return current->choose_folder(request);
}

int exec(QDialog& dialog) {
    return current->exec_dialog(dialog);
}

bool open_url(const QUrl& address) {
    return current->open_url(address);
}

// Keeps only the address, so the hooks must outlive this object. Scopes may nest, but must end in
// reverse order, as each puts back what it found.
scoped_hooks::scoped_hooks(hooks& installed) : previous_(current) {
    current = &installed;
}

scoped_hooks::~scoped_hooks() {
    current = previous_;
}

}  // namespace bv::gui::modal
