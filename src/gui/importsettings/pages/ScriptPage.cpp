/*
 * Shows the script of the current data source as one button and passes it to the script editor on
 * a click. The editor works on a copy, which goes back into the source when it is applied.
 */
#include "gui/importsettings/pages/ScriptPage.h"

#include "gui/importsettings/ImportSettingsContext.h"
#include "gui/importsettings/pages/PageWidgets.h"
#include "printdata/ImportDataSource.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace kp {

TScriptPage::TScriptPage(TImportSettingsEditState& state, QWidget* parent)
    : TPageBase(state, parent) {
  auto* layout = new QVBoxLayout(this);
  btnEditScript = new QPushButton(this);
  layout->addWidget(btnEditScript, 0, Qt::AlignLeft);
  layout->addStretch(1);
  connect(btnEditScript, &QPushButton::clicked, this, [this] { EditScriptOfSource(); });
}

void TScriptPage::LoadControls() {
  setEnabled(state_.GetCurrentDataSource() != nullptr);
  UpdateButton();
}

void TScriptPage::UpdateButton() {
  const TImportDataSource* source = state_.GetCurrentDataSource();
  if (!source) return;
  // An external script has no text here; the button still reads as a set script.
  const QString shown = source->UseExternalScript
                            ? SetContentTypeMarker(QStringLiteral("-"), ctPascal, true)
                            : source->Script;
  // Just JavaScript is told apart here; a text of another content type is shown as Pascal.
  const TContentType type = GetContentTypeOfText(shown) == ctJavaScript ? ctJavaScript : ctPascal;
  UpdateContentButton(*btnEditScript, shown, type);
}

void TScriptPage::EditScriptOfSource() {
  if (!state_.GetCurrentDataSource()) return;
  StoreAll();
  TImportDataSource* source = state_.GetCurrentDataSource();
  TScriptEdit edit{source->Script, source->UseExternalScript, source->ScriptLocation, true, source};
  // When the editor is left without applying, the source keeps its script, but the pages stored
  // above stay stored.
  if (!EditScript(edit, this)) return;
  source->Script = edit.Script;
  source->UseExternalScript = edit.UseExternalScript;
  source->ScriptLocation = edit.ScriptLocation;
  UpdateButton();
  NotifyChanged(false);
  // Runs after the source holds the new script, so that the window applies that one.
  if (Hooks.Apply) Hooks.Apply();
}

}  // namespace kp
