// The designer window's label file commands: new, open, open recent, copy, save, save as, save a
// copy, undo and redo, load from a file, paste from the clipboard, restore from history, label
// properties and show in the file manager. They ask through the user-interaction seam and leave
// the rules of labels, histories and files to the label document.
#pragma once

#include "model/data/FieldTypes.h"
#include "model/settings/CatalogItem.h"

#include <QString>

#include <functional>

namespace kp {

class IDesignerWindow;
class TVisualLabel;

// Made by the window after its tool bar commands; gives them their handlers. Main thread only.
class TLabelFileCommands {
 public:
  explicit TLabelFileCommands(IDesignerWindow& window);

  // Enabled states of Save, Undo, Redo and the file commands for the current label.
  void UpdateStates();

  // The commands; the ones that change a label report missing rights.
  void NewTemplate();
  void NewBlankTemplate();
  void NewTemplateFromCatalog();
  void OpenTemplate();
  void OpenRecentTemplate();
  void CopyTemplate();
  void LoadTemplateFromFile();
  void PasteTemplateFromClipboard();
  void RestoreTemplateFromHistory();
  void ShowInFileManager();
  // Runs OnEditLabelProperties on a working copy; an accepted copy replaces the label.
  void ShowLabelProperties(bool newBlankLabel);
  // The label properties dialog on the working copy; true on OK. Its installer gives
  // actLabelProperties its handler; until then the command stays hidden.
  std::function<bool(TVisualLabel& copy, bool newBlankLabel)> OnEditLabelProperties;

 private:
  void BuildCommands();
  // Save as or Save a copy through the save dialog, in the label's folder.
  void SaveUnder(TSaveAsType kind);
  // Open, Open recent and Restore from history through the catalogue window: the chosen
  // labels opened, or the first chosen version restored. False when the program has no
  // catalogue window (the plain dialogs ask then).
  bool OpenLabelWithCatalog(const QString& startFolder, TFileSelectionDialogType dialogType);
  // The content of the current label replaced by the saved version (the label keeps its
  // location and identity unless it is missing).
  void RestoreFromFile(const QString& chosen);
  // A user who may not design is told so and logged; false then.
  bool CheckDesignRight() const;
  // The name for a new label: trimmed, asked again while empty or not a valid file name.
  // Empty when cancelled.
  QString AskNewLabelName(const QString& caption, const QString& question, QString name);

  IDesignerWindow& window_;
};

}  // namespace kp
