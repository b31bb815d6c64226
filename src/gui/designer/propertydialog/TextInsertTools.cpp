/*
 * Fetches a currency symbol through the picker callback in the designer context and starts the
 * desktop's character map program. The font box is found by its object name on the text style
 * page, and its font goes into the picker and comes back from it.
 */
#include "gui/designer/propertydialog/TextInsertTools.h"

#include "gui/designer/DesignerContext.h"
#include "gui/designer/propertydialog/ElementProperties.h"
#include "gui/designer/propertydialog/ElementPropertyPage.h"

#include <QComboBox>
#include <QProcess>
#include <QStandardPaths>

namespace kp {

namespace {

QComboBox* FontNameBox(TElementProperties& dialog) {
  TElementPropertyPage* page = dialog.Page(QString::fromLatin1(PropertyPageIds::TextStyle));
  return page ? page->findChild<QComboBox*>(QStringLiteral("cboxFontName")) : nullptr;
}

}  // namespace

bool PickCurrencySymbol(TElementProperties& dialog, QString& symbol) {
  const TCurrencySymbolPicker& picker = DesignerContext().CurrencySymbolPicker;
  if (!picker) return false;
  QComboBox* fonts = FontNameBox(dialog);
  QString fontName = fonts ? fonts->currentText() : QString();
  // A picker that accepts but leaves the symbol empty counts as cancelled, and the font box keeps
  // its font.
  if (!picker(fontName, symbol) || symbol.isEmpty()) return false;
  if (fonts) {
    // MatchFixedString ignores case, so "arial" finds "Arial".
    const int index = fonts->findText(fontName, Qt::MatchFixedString);
    if (index >= 0) fonts->setCurrentIndex(index);
  }
  return true;
}

QStringList CharacterMapPrograms() {
  return {QStringLiteral("gucharmap"), QStringLiteral("gnome-characters"),
          QStringLiteral("kcharselect")};
}

QString OpenCharacterMap() {
  for (const QString& program : CharacterMapPrograms()) {
    const QString path = QStandardPaths::findExecutable(program);
    // A program that is found but fails to start passes the turn to the next one.
    if (!path.isEmpty() && QProcess::startDetached(path, {})) return {};
  }
  return QStringLiteral("No character map program is installed. Install one of these: %1.")
      .arg(CharacterMapPrograms().join(QStringLiteral(", ")));
}

}  // namespace kp
