// Window positions and sizes kept in the window-placement file "forms.ini" of the data
// folder, one group per window name.
#pragma once

#include <QString>

class QWidget;

namespace kp {

// The placement file of the data folder; empty before the settings exist.
QString FormPlacementFileName();
// Writes the window's normal geometry and whether it was maximised. Error text.
QString SaveFormPlacement(const QWidget& window, const QString& formName,
                          const QString& fileName = FormPlacementFileName());
// Applies a stored placement that lies at least partly on a screen; false when none applies.
bool RestoreFormPlacement(QWidget& window, const QString& formName,
                          const QString& fileName = FormPlacementFileName());

}  // namespace kp
