/*
 * Builds the small shared widgets of the pages and runs the sub-editors for formulas, scripts and
 * field choice. Each sub-editor first looks in ImportSettingsContext() for an installed function
 * and, if there is one, returns its result directly. Otherwise a built-in dialog takes over: the
 * content type marker is stripped before the text is shown and put back when the user confirms.
 */
#include "gui/importsettings/pages/PageWidgets.h"

#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "gui/importsettings/ImportSettingsContext.h"
#include "model/data/FieldProps.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kp {

QToolButton* NewHelpButton(const QString& hint, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(QStringLiteral("?"));
  button->setToolTip(hint);
  button->setAutoRaise(true);
  // The button is also the context object, so the connection ends with it and the captured pointer
  // stays valid. The hint is read from the tooltip at click time, so a tooltip changed later is
  // what the dialog shows.
  QObject::connect(button, &QToolButton::clicked, button, [button] {
    ShowQuestion(QString(), button->toolTip(), QString(), dbYes, 0, 0, dtAuto);
  });
  return button;
}

QLabel* NewNote(const QString& text, QWidget* parent) {
  auto* note = new QLabel(text, parent);
  note->setWordWrap(true);
  note->setStyleSheet(QStringLiteral("color: #707070;"));
  return note;
}

int ScaleForDpi(int pixelsAt96, const QWidget* widget) {
  const int dpi = widget ? widget->logicalDpiY() : 96;
  // Multiplying before dividing keeps the fraction of the scale: 140 at 144 DPI gives 140 * 144 /
  // 96 = 210, while 144 / 96 first would round to 1 and give 140. A null widget counts as 96 DPI
  // and leaves the length as it is.
  return pixelsAt96 * dpi / 96;
}

void UpdateContentButton(QAbstractButton& button, const QString& content,
                         TContentType contentType) {
  TContentType type = contentType == ctUnknown ? GetContentTypeOfText(content) : contentType;
  const bool present = !StripContentTypeMarker(content).trimmed().isEmpty();
  if (type == ctPascal || type == ctJavaScript)
    button.setText(LangConst("cMsg099"));
  else if (type == ctTextWithFormulas)
    button.setText(LangConst("cMsg618"));
  else
    button.setText(LangConst(present ? "cMsg172" : "cMsg067"));
  button.setProperty("hasContent", present);
  // The minimum follows the new caption, because the captions differ in length.
  button.setMinimumWidth(button.sizeHint().width());
}

namespace {

// The plain forms used when the program installed no editor.
bool PlainTextForm(const QString& title, QString& text, QCheckBox* extra, QLineEdit* location,
                   QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle(title);
  auto* layout = new QVBoxLayout(&dialog);
  auto* edit = new QPlainTextEdit(&dialog);
  edit->setPlainText(text);
  layout->addWidget(edit);
  if (extra) {
    extra->setParent(&dialog);
    layout->addWidget(extra);
  }
  if (location) {
    location->setParent(&dialog);
    layout->addWidget(location);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.resize(ScaleForDpi(560, parent), ScaleForDpi(360, parent));
  // The caller's text is written on OK only, so cancelling leaves it untouched.
  if (dialog.exec() != QDialog::Accepted) return false;
  text = edit->toPlainText();
  return true;
}

}  // namespace

bool EditFormula(QString& formula, const TDataRec* sample, QWidget* parent) {
  if (const auto& edit = ImportSettingsContext().EditFormula) return edit(formula, sample, parent);
  QString text = StripContentTypeMarker(formula);
  if (!PlainTextForm(LangConst("cMsg172"), text, nullptr, nullptr, parent)) return false;
  // Blank input becomes an empty string without a marker, so a cleared formula reads as not set.
  formula =
      text.trimmed().isEmpty() ? QString() : SetContentTypeMarker(text.trimmed(), ctFormula, true);
  return true;
}

bool EditScript(TScriptEdit& script, QWidget* parent) {
  if (const auto& edit = ImportSettingsContext().EditScript) return edit(script, parent);
  TContentType type = GetContentTypeOfText(script.Script);
  // Anything not marked as JavaScript is treated as Pascal, and the same type is used for
  // stripping the marker here and setting it again below.
  if (type != ctJavaScript) type = ctPascal;
  QString text = StripContentTypeMarker(script.Script, type);
  QCheckBox* external = nullptr;
  QLineEdit* location = nullptr;
  if (script.ExternalAllowed) {
    external = new QCheckBox(QStringLiteral("Use external script file"));
    external->setChecked(script.UseExternalScript);
    location = new QLineEdit(script.ScriptLocation);
  }
  if (!PlainTextForm(LangConst("cMsg099"), text, external, location, parent)) return false;
  script.Script = SetContentTypeMarker(text.trimmed(), type, true);
  if (external) {
    script.UseExternalScript = external->isChecked();
    script.ScriptLocation = location->text().trimmed();
  }
  return true;
}

QString PickDataField(const std::vector<TFieldProps*>& fields, const QString& current,
                      QWidget* parent) {
  if (const auto& pick = ImportSettingsContext().PickDataField)
    return pick(fields, current, parent);
  QStringList names;
  // Fields that share a template variable name appear once, at the place of the first.
  for (const TFieldProps* field : fields)
    if (!names.contains(field->TemplateVarName())) names << field->TemplateVarName();
  if (names.isEmpty()) return {};
  // indexOf gives -1 for a name that is not in the list; max turns that into 0, so the first name
  // is preselected.
  int chosen = std::max(0, static_cast<int>(names.indexOf(current)));
  if (ShowSelectQuestion(QString(), QString(), names, chosen) != mrOk || chosen < 0 ||
      chosen >= names.size())
    return {};
  return names[chosen];
}

}  // namespace kp
