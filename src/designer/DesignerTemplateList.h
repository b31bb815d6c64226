// The labels open in the designer, one tab each, with their undo histories and the print data
// loaded for each; labels taken out of the list stay alive until the whole list is reset, so a
// window that still refers to one keeps a valid label.
#pragma once

#include "model/settings/OpenLabelsList.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kp {

class TImportContext;
class TTemplateUndo;
class TVisualLabel;

// Used from the designer's main thread only. The program's list is made with the core objects
// and installed in the model context for the user settings. Templates, Undos and
// ImportContexts have the same length and move in step.
class TDesignerTemplateList : public IDesignerTemplateList {
 public:
  TDesignerTemplateList();
  TDesignerTemplateList(const TDesignerTemplateList&) = delete;
  TDesignerTemplateList& operator=(const TDesignerTemplateList&) = delete;
  ~TDesignerTemplateList() override;

  // Takes the label over with a new history and import context; the new index.
  int Add(std::unique_ptr<TVisualLabel> label, bool makeCurrent);
  // The label moves to RemovedTemplates; CurrentIndex stays for the caller to set. An index
  // outside the list does nothing.
  void Delete(int index);
  // The given label takes the current slot (its history and import context stay) and the
  // current one moves to RemovedTemplates. Nothing without a current label or for the current
  // one itself (handed back in the same pointer, it stays owned once).
  void SetCurrentLabel(std::unique_ptr<TVisualLabel> label);
  TVisualLabel* GetCurrentLabel() const;
  TTemplateUndo* GetCurrentUndo() const;
  TImportContext* GetCurrentImportContext() const;
  // The first open label of that location, ASCII letter case ignored; -1 when none.
  int IndexOfLocation(const QString& location) const;
  // Frees everything, the removed labels too; no current label.
  void Clear();
  int Count() const { return static_cast<int>(Templates.size()); }

  // IDesignerTemplateList.
  QStringList& LocationsToOpen() override { return fLocationsToOpen; }
  QStringList OpenLabelLocations() const override;
  bool StoreOpenLabels() const override { return Changed; }

  std::vector<std::unique_ptr<TVisualLabel>> Templates;
  std::vector<std::unique_ptr<TTemplateUndo>> Undos;
  std::vector<std::unique_ptr<TImportContext>> ImportContexts;
  std::vector<std::unique_ptr<TVisualLabel>> RemovedTemplates;
  int CurrentIndex = -1;
  bool Changed = false;

 private:
  bool IsCurrentValid() const { return CurrentIndex >= 0 && CurrentIndex < Count(); }

  QStringList fLocationsToOpen;
};

}  // namespace kp
