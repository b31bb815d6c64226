/*
 * Shows a button for the current data source's after-import script and lets the user edit that
 * script. The text lives in the data source and the page keeps no copy, so loading only refreshes
 * the button. An edit stores all pages first, then opens the editor, and the source changes only
 * when the editor is accepted.
 */
#include "gui/importsettings/pages/EventsPage.h"

#include "gui/importsettings/ImportSettingsContext.h"
#include "gui/importsettings/pages/PageWidgets.h"
#include "printdata/ImportDataSource.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kp {

namespace {

// A verdict other than JavaScript counts as Pascal.
TContentType ScriptKind(const QString& script) {
  return GetContentTypeOfText(script) == ctJavaScript ? ctJavaScript : ctPascal;
}

}  // namespace

TEventsPage::TEventsPage(TImportSettingsEditState& state, QWidget* parent)
    : TPageBase(state, parent) {
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("After import"), this);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(NewNote(QStringLiteral("Runs after data is imported."), group));
  btnOnAfterImport_EditScript = new QPushButton(group);
  groupLayout->addWidget(btnOnAfterImport_EditScript, 0, Qt::AlignLeft);
  layout->addWidget(group);
  layout->addStretch(1);
  connect(btnOnAfterImport_EditScript, &QPushButton::clicked, this,
          [this] { EditAfterImportScript(); });
}

void TEventsPage::LoadControls() {
  const TImportDataSource* source = state_.GetCurrentDataSource();
  // Without a current source the page is disabled and the button keeps its last look.
  setEnabled(source != nullptr);
  if (!source) return;
  UpdateContentButton(*btnOnAfterImport_EditScript, source->OnAfterImportScript,
                      ScriptKind(source->OnAfterImportScript));
}

void TEventsPage::EditAfterImportScript() {
  if (!state_.GetCurrentDataSource()) return;
  StoreAll();
  // Fetched after StoreAll, so the pointer used below is the one current once the pages are
  // written back.
  TImportDataSource* source = state_.GetCurrentDataSource();
  TScriptEdit edit{source->OnAfterImportScript, false, QString(), false, source};
  if (!EditScript(edit, this)) return;
  source->OnAfterImportScript = edit.Script;
  NotifyChanged(false);
  LoadAll(false);
}

}  // namespace kp
