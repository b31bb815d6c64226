/*
 * Builds a modal hint from a text, a picture and two buttons, and runs it from Execute. The
 * picture is looked up among the resource files when the dialog is constructed; without it the
 * text and buttons still show. "User guide" opens the guide and leaves the hint open, while OK
 * closes it.
 */
#include "gui/designer/tools/DragFieldsExample.h"

#include "foundation/LangConst.h"
#include "gui/designer/tools/ResourceFile.h"
#include "gui/shell/DialogParent.h"
#include "gui/shell/WindowRoutines.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kp {

TfrmDragFieldsExample::TfrmDragFieldsExample(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmDragFieldsExample"));
  setWindowTitle(QStringLiteral("Kestrelpad"));
  auto* layout = new QVBoxLayout(this);
  Memo = new QTextEdit(this);
  Memo->setObjectName(QStringLiteral("memoText"));
  Memo->setReadOnly(true);
  Memo->setPlainText(LangConst("cMsg596"));
  Memo->setMinimumSize(460, 90);
  Memo->setMaximumHeight(110);
  layout->addWidget(Memo);
  Picture = new QLabel(this);
  Picture->setObjectName(QStringLiteral("imgExample"));
  Picture->setAlignment(Qt::AlignCenter);
  // A missing picture leaves the text alone.
  const QString file = FindResourceFile(QStringLiteral("drag_fields_example.png"));
  QPixmap pixmap;
  if (!file.isEmpty() && pixmap.load(file)) {
    // Enlarges only, on screens above 96 dpi: at 144 dpi the picture grows by 1.5 so that it keeps
    // step with the text.
    const qreal dpi = screen() ? screen()->logicalDotsPerInch() : 96;
    if (dpi > 96)
      pixmap =
          pixmap.scaled(pixmap.size() * (dpi / 96), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    Picture->setPixmap(pixmap);
  } else {
    // A hidden widget takes no room in the layout, so no gap stays between the text and the
    // buttons.
    Picture->hide();
  }
  layout->addWidget(Picture, 1);
  auto* buttons = new QHBoxLayout;
  auto* guide = new QPushButton(QStringLiteral("User guide"), this);
  guide->setObjectName(QStringLiteral("btnUserGuide"));
  connect(guide, &QPushButton::clicked, this, [this] {
    OpenUserGuide(HandleOfWindow(this), QStringLiteral("how-to"),
                  QStringLiteral("print-labels-from-excel#add-elements-to-label"));
  });
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(guide);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  layout->addLayout(buttons);
}

void TfrmDragFieldsExample::Execute(QWidget* owner) {
  // The owner must be settled before construction, as it becomes the dialog's parent.
  if (!owner) owner = WindowFromHandle(GetDialogParentHandle());
  TfrmDragFieldsExample dialog(owner);
  dialog.exec();
}

}  // namespace kp
