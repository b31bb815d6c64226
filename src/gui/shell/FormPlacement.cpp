/*
 * Saves window placements to an INI file and restores them, with the window name as the group.
 * Both directions use the geometry without the frame, so repeated saving and restoring does not
 * shift a window.
 */
#include "gui/shell/FormPlacement.h"

#include "model/settings/AppSettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace kp {

QString FormPlacementFileName() {
  const TAppSettings* settings = AppSettings();
  if (!settings || settings->Locations.Folders.Data.isEmpty()) return {};
  return settings->Locations.Folders.Data + QStringLiteral("forms.ini");
}

QString SaveFormPlacement(const QWidget& window, const QString& formName, const QString& fileName) {
  if (fileName.isEmpty()) return QStringLiteral("No window-placement file.");
  QSettings ini(fileName, QSettings::IniFormat);
  ini.beginGroup(formName);
  // A maximised or minimised window reports the size it would return to, not its present one.
  const QRect normal =
      window.isMaximized() || window.isMinimized() ? window.normalGeometry() : window.geometry();
  ini.setValue(QStringLiteral("Left"), normal.x());
  ini.setValue(QStringLiteral("Top"), normal.y());
  ini.setValue(QStringLiteral("Width"), normal.width());
  ini.setValue(QStringLiteral("Height"), normal.height());
  ini.setValue(QStringLiteral("Maximized"), window.isMaximized());
  ini.endGroup();
  // Writes at once, so that status below covers the write as well.
  ini.sync();
  return ini.status() == QSettings::NoError
             ? QString()
             : QStringLiteral("The window placements could not be written to ") + fileName;
}

bool RestoreFormPlacement(QWidget& window, const QString& formName, const QString& fileName) {
  if (fileName.isEmpty()) return false;
  QSettings ini(fileName, QSettings::IniFormat);
  ini.beginGroup(formName);
  // Width serves as the sign that this window was ever saved.
  if (!ini.contains(QStringLiteral("Width"))) return false;
  const QRect stored(
      ini.value(QStringLiteral("Left")).toInt(), ini.value(QStringLiteral("Top")).toInt(),
      ini.value(QStringLiteral("Width")).toInt(), ini.value(QStringLiteral("Height")).toInt());
  // Missing or unreadable numbers become 0 and are refused here.
  if (stored.width() <= 0 || stored.height() <= 0) return false;
  // Any overlap is enough: left 1900 still counts on a screen 1920 wide.
  bool onScreen = false;
  for (const QScreen* screen : QGuiApplication::screens())
    onScreen = onScreen || screen->availableGeometry().intersects(stored);
  if (!onScreen) return false;
  // Set before maximising, so that the window has this size to return to.
  window.setGeometry(stored);
  if (ini.value(QStringLiteral("Maximized")).toBool()) window.setWindowState(Qt::WindowMaximized);
  return true;
}

}  // namespace kp
