// The about box: the product's pictures and the version line of the running release, read-only. It
// has no buttons and stores nothing; the close control or Escape closes it. GUI thread only.
#pragma once

#include <QDialog>

#include "ui_basic_about_dialog.h"

namespace bv::gui::about {

class dialog : public QDialog, public Ui::basic_about_dialog {
    Q_OBJECT

  public:
    explicit dialog(QWidget* parent = nullptr);
    ~dialog() override;
    dialog(const dialog&) = delete;
    dialog& operator=(const dialog&) = delete;

  public slots:
    virtual void doneSlot();
};

}  // namespace bv::gui::about
