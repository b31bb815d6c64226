// The formula editors' seams and the helpers over them.
#include "gui/formula/FormulaEditorsContext.h"

#include "foundation/UserInteraction.h"

#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>

namespace kp {

namespace {

// Holds the one set of hooks the formula editors share and the helpers that use them. The set is a
// function-local static, created empty on first use, so it can be installed from any start-up
// code. PickFormulaDataField reads it on each call and falls back to a plain question when no
// picker is installed.
TFormulaEditorsContext& Installed() {
  static TFormulaEditorsContext context;
  return context;
}

}  // namespace

const TFormulaEditorsContext& FormulaEditorsContext() { return Installed(); }

// Replaces the whole set: a hook left empty in the new context is gone, not kept from the old one.
void InstallFormulaEditorsContext(const TFormulaEditorsContext& context) { Installed() = context; }

bool PickFormulaDataField(QString& templateVarName, TVisualDesign* design, QWidget* parent) {
  if (const auto& pick = FormulaEditorsContext().PickDataField)
    return pick(templateVarName, design, parent);
  QString name = templateVarName;
  if (ShowInputQuestion(QStringLiteral("Data field"), name, QStringLiteral("Data field name:"),
                        dbYesCancel, 0, 0, dtNoIcon) != mrOk ||
      name.trimmed().isEmpty())
    return false;
  // Reached only for a confirmed, non-blank name, so on cancel the caller's name stays as it was.
  templateVarName = name.trimmed();
  return true;
}

bool IsDataFieldEditActivation(const QEvent& event) {
  if (event.type() == QEvent::MouseButtonRelease) return true;
  if (event.type() != QEvent::KeyPress) return false;
  // The cast relies on the KeyPress check above.
  const int key = static_cast<const QKeyEvent&>(event).key();
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

void OpenCharacterMap(QWidget*) {
  for (const char* program : {"gucharmap", "gnome-characters", "kcharselect"}) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
    // A program that is found but does not start lets the loop try the next one.
    if (!path.isEmpty() && QProcess::startDetached(path, {})) return;
  }
  ShowQuestion(QStringLiteral("Character Map"),
               QStringLiteral("No character map program is installed. Install gucharmap, "
                              "gnome-characters or kcharselect to pick characters."),
               {}, dbYes, 0, 0, dtInfo);
}

}  // namespace kp
