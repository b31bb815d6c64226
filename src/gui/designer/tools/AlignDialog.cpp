/*
 * Fills the shared two-group dialog with the captions of the alignment choices; a caption's place
 * in its list is the number Execute passes in and out, so a new choice belongs at the end of its
 * list.
 */
#include "gui/designer/tools/AlignDialog.h"

namespace kp {

TAlignDialog::TAlignDialog(QWidget* parent)
    : TTwoGroupDialog(
          QStringLiteral("Align"),
          {QStringLiteral("No change"), QStringLiteral("Left sides"), QStringLiteral("Centers"),
           QStringLiteral("Right sides"), QStringLiteral("Space equally")},
          {QStringLiteral("No change"), QStringLiteral("Tops"), QStringLiteral("Centers"),
           QStringLiteral("Bottoms"), QStringLiteral("Space equally")},
          parent) {
  setObjectName(QStringLiteral("AlignDialog"));
}

bool TAlignDialog::Execute(int& horizontal, int& vertical, QWidget* parent) {
  TAlignDialog dialog(parent);
  return dialog.Run(horizontal, vertical);
}

}  // namespace kp
