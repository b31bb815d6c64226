// Edit masks of form input fields as labels store them (the mask, then ";" and whether literals
// are kept, then ";" and the blank character), turned into the input masks of Qt's line edits.
#pragma once

#include <QString>

namespace kp {

// "!(999) 000-0000;1;_" becomes "(000) 999-9999;_": required and optional digits, letters,
// alphanumerics and characters swap their symbols, case switches stay, "!" goes, other
// characters stay literal (escaped where Qt would read them as symbols).
QString EditMaskToInputMask(const QString& editMask);

}  // namespace kp
