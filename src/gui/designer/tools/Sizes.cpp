/*
 * Supplies the caption and one list of choices, used for both directions, to the base dialog,
 * which does the rest.
 */
#include "gui/designer/tools/Sizes.h"

namespace kp {

namespace {

// An entry's position is the number Execute hands back.
const QStringList kSizeEntries = {QStringLiteral("No change"), QStringLiteral("To smallest"),
                                  QStringLiteral("To largest")};

}  // namespace

TSizes::TSizes(QWidget* parent)
    : TTwoGroupDialog(QStringLiteral("Resize"), kSizeEntries, kSizeEntries, parent) {
  setObjectName(QStringLiteral("SizesDialog"));
}

bool TSizes::Execute(int& horizontal, int& vertical, QWidget* parent) {
  TSizes dialog(parent);
  return dialog.Run(horizontal, vertical);
}

}  // namespace kp
