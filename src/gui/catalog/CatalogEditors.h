// The editors the catalogue opens for Add and Edit, one row per catalogue kind: stock layouts
// and shared import settings have theirs; the user and task editors install themselves here.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kp {

class TDataRec;

// location names the item's file, or for a new item the folder it goes to (with a trailing
// '/'); it receives the file saved. Error text: empty on success, kOperationCanceledByUser when
// the editor was closed otherwise.
using TCatalogItemEditor =
    std::function<QString(QString& location, QWidget* owner, const TDataRec* previewData)>;

// The editor of the kind; none when it is not built into the program.
TCatalogItemEditor CatalogItemEditor(int kind);
void SetCatalogItemEditor(int kind, TCatalogItemEditor editor);
// What the catalogue says when a kind has no editor.
QString CatalogItemEditorMissingText(int kind);

// Installs TfrmCatalog::Execute as the shell's catalogue window.
void InstallCatalogWindow();

}  // namespace kp
