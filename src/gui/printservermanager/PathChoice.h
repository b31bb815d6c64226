// The choice of a path in the configuration editor: the file-open dialog for files, and the
// catalogue window for labels and shared import settings (the installed choice, else the
// program's catalogue window; without either the file-open dialog over the catalogue's folder
// stands in for it).
#pragma once

#include "model/settings/FileSelectionOptions.h"

#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

namespace kp {

// Shows the catalogue for the options; true when the user chose (the items in SelectedPaths).
using TCatalogSelect = std::function<bool(TFileSelectionOptions& options, QWidget* parent)>;
void InstallCatalogSelect(TCatalogSelect select);

// The file-open dialog in the folder of the edit's trimmed path with its name preset; the chosen
// file becomes the edit's text.
bool SelectFileIntoEdit(QLineEdit* edit, QWidget* parent);
// The catalogue for the options' kind (labels or shared import settings); true with the last
// chosen item.
bool SelectCatalogItem(TFileSelectionOptions& options, QWidget* parent, QString& chosen);

}  // namespace kp
