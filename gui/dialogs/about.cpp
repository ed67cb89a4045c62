#include "gui/dialogs/about.hpp"

#include <QTextDocument>

#include <sstream>

#include "core/version_info.hpp"
#include "gui/text.hpp"

namespace bv::gui::about {

dialog::dialog(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    std::ostringstream line;
    line << core::application::current_version();
    // setDocument does not take the document over, so productInfo is made its parent.
    productInfo->setDocument(new QTextDocument(to_qstring(line.str()), productInfo));
}

dialog::~dialog() = default;

void dialog::doneSlot() {
    accept();
}

}  // namespace bv::gui::about
