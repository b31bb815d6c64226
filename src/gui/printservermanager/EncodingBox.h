// The editable encoding boxes of the configuration editor: the system code page, "UTF-8" and
// "UTF-16" to choose from, or a code page number typed in.
#pragma once

#include <QString>

class QComboBox;
class QWidget;

namespace kp {

// An editable box with the note on what it takes; its list is filled when first shown.
QComboBox* NewEncodingBox();
// The box with its note beside it.
QWidget* EncodingRow(QComboBox* box);
// Fills the list once: the system code page in decimal, "UTF-8" and "UTF-16".
void FillEncodingBox(QComboBox* box);
// A stored code page as the box shows it.
QString EncodingBoxText(int codePage);

}  // namespace kp
