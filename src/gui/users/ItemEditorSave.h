// What the user and task editors share on Save: the check of the item's name and the close
// or error message after the save.
#pragma once

#include <QString>

class QDialog;
class QLineEdit;

namespace kp {

// Empty when the trimmed name can be a file name; "<caption> must not be empty." for none; for
// a name with characters a file name cannot hold, the question cMsg003 (Yes cleans the name in
// the edit) and kOperationCanceledByUser, so that the user sees the name before saving again.
QString CheckItemName(QLineEdit& edit, const char* captionKey);

// Closes the window with OK after a save without error; an error other than the cancellation
// marker is shown and the window stays open.
void AcceptOrShowError(QDialog& window, const QString& error);

}  // namespace kp
