/*
 * Builds the combo boxes for text encodings and turns stored code pages into their text.
 * NewEncodingBox leaves the list empty, and FillEncodingBox adds the entries later.
 */
#include "gui/printservermanager/EncodingBox.h"

#include "gui/importsettings/pages/PageWidgets.h"
#include "model/data/FieldTypes.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace kp {

QComboBox* NewEncodingBox() {
  auto* box = new QComboBox;
  box->setEditable(true);
  return box;
}

// The stretch of 1 gives spare width to the note, so the box keeps its own size.
QWidget* EncodingRow(QComboBox* box) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(box);
  layout->addWidget(NewNote(QStringLiteral("UTF-8, UTF-16 or code page ID"), row), 1);
  return row;
}

void FillEncodingBox(QComboBox* box) {
  if (box->count() > 0) return;
  // Any other text reads as the system's code page.
  box->addItems({QString::number(StrToEncoding(QStringLiteral("ansi"))), QStringLiteral("UTF-8"),
                 QStringLiteral("UTF-16")});
}

// Upper case matches the spelling of the list's UTF entries.
QString EncodingBoxText(int codePage) { return EncodingToStr(codePage, false).toUpper(); }

}  // namespace kp
