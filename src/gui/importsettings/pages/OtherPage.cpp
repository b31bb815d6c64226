/*
 * Lets the user tie a label's import settings to a shared file or cut that tie. Both buttons pass
 * the work to a TImportSettingsActions built for the click from the edit state and a copy of the
 * page's hooks; afterwards the page updates the path text and reports the change. The link itself
 * is kept in the settings, and this page only reads it for display.
 */
#include "gui/importsettings/pages/OtherPage.h"

#include "gui/importsettings/pages/ImportSettingsActions.h"
#include "gui/importsettings/pages/PageWidgets.h"
#include "model/settings/FolderMacros.h"
#include "printdata/ImportSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kp {

TOtherPage::TOtherPage(TImportSettingsEditState& state, QWidget* parent)
    : TPageBase(state, parent) {
  auto* layout = new QVBoxLayout(this);
  panUseSettingsFromCatalog = new QWidget(this);
  auto* panel = new QVBoxLayout(panUseSettingsFromCatalog);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(
      new QLabel(QStringLiteral("Shared import settings file path:"), panUseSettingsFromCatalog));
  auto* row = new QHBoxLayout();
  btnLink = new QToolButton(panUseSettingsFromCatalog);
  btnLink->setText(QStringLiteral("…"));
  btnLink->setToolTip(QStringLiteral("Select a Shared import settings"));
  edConnectedImportSettingsLocation = new QLineEdit(panUseSettingsFromCatalog);
  btnUnlink = new QToolButton(panUseSettingsFromCatalog);
  btnUnlink->setText(QStringLiteral("×"));
  btnUnlink->setToolTip(QStringLiteral("Use the internal settings stored in the label"));
  row->addWidget(btnLink);
  row->addWidget(edConnectedImportSettingsLocation, 1);
  row->addWidget(btnUnlink);
  panel->addLayout(row);
  panel->addWidget(NewNote(QStringLiteral("Specify the path to the import settings file from the "
                                          "Shared import settings folder. Leave it empty to use "
                                          "the internal settings stored in the label."),
                           panUseSettingsFromCatalog));
  layout->addWidget(panUseSettingsFromCatalog);
  layout->addStretch(1);
  connect(btnLink, &QToolButton::clicked, this, [this] { Link(); });
  connect(btnUnlink, &QToolButton::clicked, this, [this] { Unlink(); });
}

void TOtherPage::LoadControls() {
  const TImportSettings* settings = state_.ImportSettings;
  panUseSettingsFromCatalog->setVisible(settings && settings->Owner != nullptr);
  // With no settings, or settings without items, the edit keeps the text it already had.
  if (settings && !settings->Items.empty())
    edConnectedImportSettingsLocation->setText(
        CollapseFolderMacros(settings->LinkedImportSettingsLocation));
}

void TOtherPage::Link() {
  TPageHooks hooks = Hooks;
  // The fallback goes into the local copy, so the page's own Hooks stay as the window set them. It
  // ignores the rebuildTabs argument and reloads this page alone.
  if (!hooks.LoadAll) hooks.LoadAll = [this](bool) { LoadControls(); };
  TImportSettingsActions actions(state_, hooks, this);
  // A false result leaves the edit as it is and reports no change.
  if (!actions.LinkToSharedSettings(edConnectedImportSettingsLocation->text())) return;
  edConnectedImportSettingsLocation->setText(
      CollapseFolderMacros(state_.ImportSettings->LinkedImportSettingsLocation));
  NotifyChanged(true);
}

void TOtherPage::Unlink() {
  TPageHooks hooks = Hooks;
  if (!hooks.LoadAll) hooks.LoadAll = [this](bool) { LoadControls(); };
  // Unlike Link, no result is tested here: the edit is cleared and the change reported after every
  // call.
  TImportSettingsActions(state_, hooks, this).Unlink();
  edConnectedImportSettingsLocation->clear();
  NotifyChanged(true);
}

}  // namespace kp
