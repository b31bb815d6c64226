/*
 * Holds a table of editor functions indexed by kind number and hands out copies of its entries.
 * The table fills itself on first use with the two editors known here, and the remaining rows stay
 * empty until SetCatalogItemEditor replaces them. InstallCatalogWindow does not touch the table:
 * it links the catalogue window to the shell through the shell context.
 */
#include "gui/catalog/CatalogEditors.h"

#include "gui/catalog/CatalogKinds.h"
#include "gui/catalog/frmCatalog.h"
#include "gui/importsettings/ImportSettingsWindow.h"
#include "gui/labelproperties/StockLayoutProperties.h"
#include "gui/shell/ShellContext.h"

#include "foundation/Result.h"

#include <array>

namespace kp {

namespace {

std::array<TCatalogItemEditor, 6>& Editors() {
  static std::array<TCatalogItemEditor, 6> editors = [] {
    std::array<TCatalogItemEditor, 6> rows;
    rows[ckStockLayouts] = [](QString& location, QWidget* owner, const TDataRec*) {
      return TfrmStockLayoutProperties::Execute(location, owner);
    };
    rows[ckSharedImportSettings] = [](QString& location, QWidget* owner, const TDataRec* data) {
      return TfrmImportSettings::Execute(nullptr, location, owner, data, false).ErrS;
    };
    return rows;
  }();
  return editors;
}

}  // namespace

TCatalogItemEditor CatalogItemEditor(int kind) {
  // A kind outside 0 to 5 gives the same empty function as a row without an editor. Test the
  // result before calling it, since calling an empty std::function throws.
  return kind >= 0 && kind < 6 ? Editors()[std::size_t(kind)] : TCatalogItemEditor();
}

void SetCatalogItemEditor(int kind, TCatalogItemEditor editor) {
  if (kind >= 0 && kind < 6) Editors()[std::size_t(kind)] = std::move(editor);
}

QString CatalogItemEditorMissingText(int kind) {
  const QString editor = kind == ckUsers   ? QStringLiteral("The user editor")
                         : kind == ckTasks ? QStringLiteral("The task editor")
                                           : QStringLiteral("The editor of these items");
  return editor + QStringLiteral(" is not built yet.");
}

void InstallCatalogWindow() {
  // Changes a copy of the current context, so the fields set by others go back unchanged.
  TShellContext context = ShellContext();
  context.CatalogExecute = [](TFileSelectionOptions& options) {
    return TfrmCatalog::Execute(options);
  };
  InstallShellContext(context);
}

}  // namespace kp
