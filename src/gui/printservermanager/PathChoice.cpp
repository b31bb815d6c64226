/*
 * Lets the user choose a file or a catalogue item. SelectCatalogItem takes the first source there
 * is: the installed choice, the shell's catalogue window, or the file-open dialog. A cancelled
 * choice ends the call with false and does not go on to the next source.
 */
#include "gui/printservermanager/PathChoice.h"

#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "gui/shell/DialogParent.h"
#include "gui/shell/ShellContext.h"
#include "model/settings/FolderMacros.h"

#include <QFileInfo>
#include <QLineEdit>

namespace kp {

namespace {

// The static inside the function is made on first use, so a choice can be installed at any point
// of the start-up.
TCatalogSelect& CatalogSelect() {
  static TCatalogSelect select;
  return select;
}

}  // namespace

void InstallCatalogSelect(TCatalogSelect select) { CatalogSelect() = std::move(select); }

// The text "/data/a.csv" opens the folder "/data" with "a.csv" preset. On cancel the edit keeps
// its text.
bool SelectFileIntoEdit(QLineEdit* edit, QWidget* parent) {
  const QFileInfo current(edit->text().trimmed());
  QString chosen;
  if (!UserInteraction().SelectFileToOpen(
          current.filePath().isEmpty() ? QString() : current.path(), current.fileName(),
          LangConst("cMsg291") + QStringLiteral("|*"), HandleOfWindow(parent), chosen))
    return false;
  edit->setText(chosen);
  return true;
}

bool SelectCatalogItem(TFileSelectionOptions& options, QWidget* parent, QString& chosen) {
  // Emptied first, so that an earlier selection cannot pass for a new one.
  options.SelectedPaths.clear();
  if (const TCatalogSelect& select = CatalogSelect()) {
    if (!select(options, parent) || options.SelectedPaths.isEmpty()) return false;
    chosen = options.SelectedPaths.last();
    return true;
  }
  // The program's catalogue window, where it is installed.
  if (const TCatalogExecute& catalog = ShellContext().CatalogExecute) {
    if (catalog(options) != 1 || options.SelectedPaths.isEmpty()) return false;
    chosen = options.SelectedPaths.last();
    return true;
  }
  const QString start =
      ExpandFolderMacros(options.InitialPath.isEmpty() ? options.RootFolder : options.InitialPath);
  const QFileInfo info(start);
  const bool labels = options.ItemKind == 0;
  const QString filter =
      options.Caption +
      (labels ? QStringLiteral("|*.ktpl;*.ktpj;*.ktpz;*.ktoz|") : QStringLiteral("|*.json|")) +
      LangConst("cMsg291") + QStringLiteral("|*");
  QString file;
  // A folder is opened itself, and an existing file opens its folder with the name preset. A path
  // that does not exist opens its parent folder with no name.
  if (!UserInteraction().SelectFileToOpen(info.isDir() ? start : info.path(),
                                          info.isFile() ? info.fileName() : QString(), filter,
                                          HandleOfWindow(parent), file) ||
      file.isEmpty())
    return false;
  // Filled as the catalogue would do it, so callers can read either result.
  options.SelectedPaths = {file};
  chosen = file;
  return true;
}

}  // namespace kp
