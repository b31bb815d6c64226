// The labels open in the designer as one document without widgets: the open labels and the
// current one, each label's undo history, the rules of opening and saving, the saved state of
// labels and print data, and the recent-labels list. The designer window shows it and follows
// its changes through the observer; questions go through the user-interaction seam.
#pragma once

#include "model/settings/CatalogItem.h"
#include "template/TemplateTypes.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kp {

class TDesignerTemplateList;
class TImportContext;
class TTemplateUndo;
class TVisualDesign;
class TVisualLabel;

// What the document tells the window that shows it. Main thread only.
class ILabelDocumentObserver {
 public:
  virtual ~ILabelDocumentObserver() = default;
  // The current label reported a change; a data change is in its history already.
  virtual void LabelChanged(TLabelChangeTypes changes) = 0;
  // A copy took the current label's place (undo, redo, load, paste, properties).
  // printDataPlaceChanged: the copy keeps its print data in the other place (label or file).
  virtual void LabelReplaced(bool printDataPlaceChanged) = 0;
  // The current label's name, location, identity or saved state changed.
  virtual void LabelStateChanged() = 0;
  // A question about the current label follows.
  virtual void BeforeQuestion() = 0;
};

// Main thread only. The current label is the list's; the document watches the labels it is
// told to (Watch) and records one undo step for each data change the current one reports.
class TLabelDocument {
 public:
  // labels: the program's open labels, not owned; none: the document keeps a list of its own.
  explicit TLabelDocument(TDesignerTemplateList* labels = nullptr,
                          ILabelDocumentObserver* observer = nullptr);
  TLabelDocument(const TLabelDocument&) = delete;
  TLabelDocument& operator=(const TLabelDocument&) = delete;
  // The labels outlive the document in the program's list: none keeps a handler of it.
  ~TLabelDocument();

  // Open labels.
  TDesignerTemplateList& Labels() const { return *labels_; }
  int Count() const;
  int CurrentIndex() const;
  // None without a current label.
  TVisualLabel* CurrentLabel() const;
  TVisualDesign* CurrentDesign() const;
  TTemplateUndo* CurrentUndo() const;
  // The print data of the current label: its own with print data per label, else the program's
  // shared one (the document's own without a program).
  TImportContext* CurrentImportContext() const;
  // The label at the index (clamped into the list) becomes current; with print data per label
  // its import context becomes the current one. None without labels.
  TVisualLabel* MakeCurrent(int index);
  // The label as the current one, with an empty history; its index.
  int Add(std::unique_ptr<TVisualLabel> label);
  // The label at the index closes with its history and print data; the one that takes its place
  // (or the one before it) becomes current, -1 when none is left. That index.
  int Close(int index);
  // A label and its history and print data move to another index.
  void Move(int from, int to);
  // Every label goes, the closed ones too.
  void Clear();
  void Watch(TVisualLabel& label);
  void Unwatch(TVisualLabel& label);

  // Opening. The open label of the location, in any letter case (the user is told so unless
  // quiet), or the label read from it: a missing file gives an empty label marked missing, and
  // a file read at the start is no recent label. A file that is there but cannot be read gives
  // neither, only the reason (logged), and is no recent label.
  struct TReadLabel {
    int OpenIndex = -1;
    std::unique_ptr<TVisualLabel> Label;
    QString Error;  // "The label "<path>" could not be read. <the reader's reason>"
  };
  TReadLabel ReadLabel(const QString& location, bool atStart, bool quiet);
  // A label just read from its file: unmodified, its history the opened state, which counts as
  // saved.
  void StartHistory(int index);
  // For a label just read (not missing, not predefined): when it was opened from another path
  // than the one it stores, or has the GUID of another open label, the user is asked whether it
  // takes a new GUID, which is one undo step.
  void CheckIdentity(TVisualLabel& label);
  // A label file chosen for the missing current label takes its place as the saved state.
  void ReplaceMissingLabel(const QString& location);
  // The current label is the one to show first at the next start; saveSettings writes the user
  // settings at once.
  void RememberCurrentLabelLocation(bool saveSettings = false);
  // The label's import settings become the context's, then its saved print data is loaded;
  // loading is no change.
  void LoadSavedPrintData(TVisualLabel& label, TImportContext& context);
  // The current label's import settings become the current print data's.
  void ApplyImportSettings();

  // Undo history: one step per reported change; changes within one millisecond share a time
  // stamp and make one step, whose snapshot holds the last of them.
  void RecordChange();
  bool CanUndo() const;
  bool CanRedo() const;
  // A copy of the neighbouring snapshot replaces the current label.
  void Undo();
  void Redo();
  // A copy of the source takes the current label's place; no undo step.
  void ReplaceCurrentLabel(const TVisualLabel& source);
  // A command's new content for the current label as one undo step: stamped as a change that
  // follows the current state, put in place, recorded, design names kept in the history.
  void ReplaceCurrentLabelContent(TVisualLabel& replacement);
  // The label properties accepted on a copy: a changed copy is one undo step.
  void ApplyLabelProperties(const TVisualLabel& copy);
  // The current design's name and description into the same design of every snapshot.
  void SyncDesignNamesToUndoHistory(TVisualLabel& label);

  // Saved state. A label is modified while it is new, changed, or at another state of its
  // history than the saved one.
  bool IsModified(int index) const;
  // Not modified, and its print data inside it saved.
  bool IsSaved(int index) const;
  bool IsPrintDataSaved(const TVisualLabel* label) const;
  // The save question for the current label: true when the caller may go on (saved, or
  // answered Save or Don't save); withoutMessage: false for an unsaved label, asking nothing.
  bool AskToSaveCurrentLabel(bool withoutMessage);
  // False when the user cancelled.
  bool CheckAndSaveDataToPrint(bool onlyCurrent);
  bool AnyOfDataToPrintWasModified(QStringList& labelNames) const;
  bool DataToPrintWasModified() const;
  // The first error text; empty on success.
  QString SaveModifiedDataToPrint();

  // Saving. The Save command: in place, or into the Labels folder for a label never saved or
  // one from the predefined labels; shows its own errors. True when the label counts as saved.
  bool SaveCurrentLabel();
  // The one save routine behind Save, Save as and Save a copy. Error text: empty,
  // kOperationCanceledByUser or why it failed; on failure the label's file is left as it was.
  QString SaveTemplateToFile(const QString& location, bool withDialog, bool newGuid,
                             TSaveAsType saveAs, const QString& dialogFolder);
  // The chosen file, or kOperationCanceledByUser (also when no window can ask).
  QString ExecuteLabelSaveDialog(const QString& location, const QString& folder,
                                 TSaveAsType saveAs);
  // The History/Labels copy of the current label; errors are only logged.
  void SaveLabelToHistory();
  // Newest first, no path twice, at most 99 paths.
  void AddToRecentLabels(const QString& location);
  bool IsInPredefinedLabelsFolder(const QString& location) const;
  // Set for the run by the main window's service command; off: predefined labels are saved
  // into the Labels folder instead.
  static bool AllowToSaveInPredefinedLabels;

  // Rights of the current user, and the user's choice of print data per label.
  bool CanDesign() const;
  bool CanChangeData() const;
  bool PrintDataPerLabel() const;

 private:
  void LabelChangeReported(TLabelTemplate* sender, TLabelChangeTypes changes);
  void GiveNewGuid(TVisualLabel& label);
  void StepUndoHistory(bool back);
  void NotifyStateChanged();

  std::unique_ptr<TDesignerTemplateList> ownLabels_;  // without the program's list
  TDesignerTemplateList* labels_;
  ILabelDocumentObserver* observer_;
  TImportContext* currentImportContext_ = nullptr;               // with print data per label
  mutable std::unique_ptr<TImportContext> sharedImportContext_;  // without a program context
};

}  // namespace kp
