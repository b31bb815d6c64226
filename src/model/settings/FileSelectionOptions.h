// Options and result of the file selection dialog of the catalogue windows.
#pragma once

#include "model/data/FieldTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace kp {

class TDataRec;
class TVisualLabel;  // of the rendering layer; only linked here

struct TFileSelectionOptions {
  QString InitialPath;  // a file; the list opens in its folder (folder macros are expanded)
  QString RootFolder;   // root of the folder tree (folder macros are expanded)
  QStringList SelectedPaths;
  const TDataRec* DataRec = nullptr;  // record for previews with dynamic data; not owned
  bool MultiSelect = true;
  // The window picks items for its caller: Close and "Open selected" show, a folder is refused
  // with cMsg159, Add and Edit are hidden. Otherwise it manages the catalogue's items.
  bool IsSelectionDialog = true;
  QString Caption;
  // Catalogue folder the dialog starts in: 0 labels, 1 users, 2 shared import settings,
  // 3 stock layouts, 4 tasks, 5 predefined labels.
  std::uint8_t ItemKind = 0;
  TFileSelectionDialogType DialogType = TFileSelectionDialogType::Files;
  const TVisualLabel* VisualLabel = nullptr;  // label whose versions History lists; not owned
};

}  // namespace kp
