// The label designer window: the labels open in tabs, the design surface of the current one and
// its print data below, edit and view modes, and the saved state of labels and print data.
#pragma once

#include "model/settings/CatalogItem.h"
#include "template/TemplateTypes.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabBar;
class QTimer;
class QToolBar;

namespace kp {

class TDesignerPanels;
class TDesignerTemplateList;
class TImportContext;
class TKestrelpadGrid;
class TLabelDesigner;
class TLabelTemplate;
class TTemplateUndo;
class TVisualDesign;
class TVisualLabel;

// A set of commands whose shortcuts answer only while the set is active, so that one key
// (Ctrl+C, Delete) reaches only the area the user works in.
class TDesignerActionList {
 public:
  void Add(QAction* action);
  void SetActive(bool value);
  bool Active() const { return fActive; }
  const std::vector<QAction*>& Actions() const { return fActions; }

 private:
  std::vector<QAction*> fActions;
  bool fActive = true;
};

// The singleton in form slot 2, docked into the main window's designer and printing pages. The
// open labels live in the program's TDesignerTemplateList. Main thread only.
class TfrmLabelDesigner : public QWidget {
 public:
  // Creates the window when slot 2 is empty (one retry after a logged failure), docks it into
  // the main window and shows it; the first call opens the start labels. A non-empty location
  // ("|" between several) replaces the labels to open. Always empty.
  static QString Execute(const QString& AInitTemplateLocation = QString());
  // The window of slot 2, or none.
  static TfrmLabelDesigner* Instance();
  // Runs for every window made from now on, at the end of its creation: the commands of other
  // libraries give the window's actions their handlers here.
  static void AddExtension(std::function<void(TfrmLabelDesigner&)> extension);

  explicit TfrmLabelDesigner(QWidget* parent = nullptr);
  ~TfrmLabelDesigner() override;

  // None without a current label.
  TVisualLabel* CurrentLabel() const;
  // The label takes the current slot; the previous one goes to the removed labels.
  void SetCurrentLabel(std::unique_ptr<TVisualLabel> label);
  TVisualDesign* CurrentDesign() const;
  TTemplateUndo* CurrentUndo() const;
  // The print data the grid shows: the current label's own with print data per label, else the
  // shared one.
  TImportContext* CurrentImportContext() const;
  TDesignerTemplateList& Templates() const;

  // Saved state: true when the caller may go on (saved, or answered Save or Don't save).
  bool IsLabelSaved(bool OnlyCurrent, bool WithoutMessage);
  bool IsVisualLabelPrintDataSaved(const TVisualLabel* VisualLabel) const;
  // False when the user cancelled.
  bool CheckAndSaveDataToPrint(bool OnlyCurrent);
  bool AnyOfDataToPrintWasModified(QStringList& LabelNameList) const;
  bool DataToPrintWasModified() const;
  // The first error text; empty on success.
  QString SaveModifiedDataToPrint();
  // The Save command: in place, or into the Labels folder for a label never saved or one from
  // the predefined labels; shows its own errors. True when the label counts as saved after it.
  bool SaveCurrentLabel();
  // The one save routine behind Save, Save as and Save a copy. Error text: empty,
  // kOperationCanceledByUser or why it failed; on failure the label's file is left as it was.
  QString SaveTemplateToFile(const QString& Location, bool WithDialog, bool NewGuid,
                             TSaveAsType SaveAs, const QString& DialogFolder);
  // The chosen file, or kOperationCanceledByUser (also when no window can ask).
  QString ExecuteLabelSaveDialog(const QString& Location, const QString& Folder,
                                 TSaveAsType SaveAs);
  // The History/Labels copy of the current label; errors are only logged.
  void SaveLabelToHistory();
  // Newest first, no path twice, at most 99 paths.
  void AddToRecentLabels(const QString& Location);
  bool IsInPredefinedLabelsFolder(const QString& Location) const;
  // Set for the run by the main window's service command; off: predefined labels are saved
  // into the Labels folder instead.
  static bool AllowToSaveInPredefinedLabels;

  // Label file commands; the ones that change a label report missing rights.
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
  void ShowLabelProperties(bool NewBlankLabel);
  // The callback of the properties dialog for changes applied while it stays open.
  void ApplyLabelProperties(const TVisualLabel& Copy);
  // The label properties dialog on the working copy; true on OK. Its installer gives
  // actLabelProperties its handler; until then the command stays hidden.
  std::function<bool(TVisualLabel& copy, bool newBlankLabel)> OnEditLabelProperties;

  // Undo history. A snapshot of the current label after each reported data change; one step
  // per change report.
  void AddUndoSnapshot();
  // The current design's name and description into the same design of every snapshot.
  void SyncDesignNamesToUndoHistory(TVisualLabel& Label);
  // A command's new content for the current label as one undo step: stamped as a change that
  // follows the current state, put in place, recorded, design names kept in the history.
  void ReplaceCurrentLabelContent(TVisualLabel& Replacement);
  // Enabled states of Save, Undo and Redo and the file commands.
  void UpdateFileCommandStates();

  // Creates the design surface in panEdit once.
  void CreateControls();
  // Opens the label at the location as a new tab, or switches to it when it is open already.
  void OpenLabelLocation(const QString& Location, bool AtStart = false);
  void ShowOpenLabel(int Index, bool JustOpened = false, bool AtStart = false,
                     bool LoadSavedData = false);
  // A copy of the source takes the current label's place (undo, load, paste, properties).
  void ReplaceCurrentLabel(const TVisualLabel& Source);
  // The close button and Ctrl+W: the label closes after the save question, through a timer.
  void CloseCurrentLabel(bool fromCloseButton = false);
  // Captions, hints and modified marks; only the current tab unless all.
  void RefreshLabelTabs(bool All);
  QString LabelTabCaption(int index) const;
  bool IsLabelTabModified(int index) const;

  // Layout and modes.
  bool IsEditMode() const;
  void ApplyEditMode(bool RefreshView);
  void UpdateLabelAreaVisibility();
  void UpdateLabelKindLayout();
  void RefreshLabelView();
  // The dynamic-data notice above the surface: shown while the label uses data fields and no
  // record gives them values, until the user hides it for the rest of the run.
  void UpdateDynamicDataNotice();
  void UpdatePanelConstraints();
  void RestoreBottomPanelHeight();
  void ActivateEditorActions();
  void ActivatePrintDataActions();
  void RefreshActionLists();
  bool CanDesign() const;
  bool CanChangeData() const;
  // The current design changed: the surface and the panels show it.
  void CurrentDesignChanged();

  // Controls for the panels that plug in and for tests.
  TLabelDesigner* Surface() const { return LabelDesigner; }
  TKestrelpadGrid* PrintDataGrid() const { return fGrid; }
  QTabBar* LabelTabs() const { return tabctrlTemplates; }
  QToolBar* LabelToolBar() const { return actmainmenubarTemplate; }
  QToolBar* WelcomeBar() const { return atbWelcome; }
  // The designs tabs under the edit area, the element list and layers (right panel), the data
  // field tree (left of the edit area): empty panels with a vertical layout to fill.
  QWidget* DesignsPanel() const { return panDesigns; }
  QWidget* ElementListPanel() const { return panElementList; }
  QWidget* DataSourceFieldsPanel() const { return panDataSourceFields; }
  QWidget* QuickPropertiesPanel() const { return panObjectEdit; }
  // The designs tabs, element list, layer boxes and data field tree in those panels.
  TDesignerPanels* Panels() const { return fPanels.get(); }
  // A command of the window by its name ("actUndo"); none for an unknown name. Commands that
  // later parts supply exist hidden until they get a handler (SetActionHandler).
  QAction* Action(const QString& name) const;
  // Gives the command its handler and shows it where the mode allows.
  void SetActionHandler(const QString& name, std::function<void()> handler);
  TDesignerActionList& ActionListEditor() { return fActionListEditor; }
  TDesignerActionList& ActionListPrintData() { return fActionListPrintData; }
  // The "Locate label…" button's command (the load-from-file command); none: a file dialog
  // whose choice opens in place of the missing label.
  std::function<void()> OnLocateLabel;
  // The picture of view mode.
  QLabel* TemplatePreview() const { return imgTemplatePreview; }
  QString LabelNotFoundText() const;

  bool FirstActivate = true;
  bool AreTemplatesLoadingAtProgramActivate = false;
  bool ActivationCompleted = false;
  bool isTabDragging = false;
  bool ShowNoRealDataPanel = true;

  QTimer* timerAfterMainFormActivate = nullptr;
  QTimer* timerAfterRemoveTemplate = nullptr;
  QTimer* timerRefreshTemplateView = nullptr;
  QTimer* timerEnableEditorActions = nullptr;
  QTimer* timerEnablePrintDataActions = nullptr;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FormCreate();
  void FormDestroy();
  void BuildLayout();
  void BuildActions();
  QAction* NewAction(const QString& name, const QString& caption, const QKeySequence& shortcut,
                     bool editModeOnly, TDesignerActionList& list);
  void ProcessFirstShow();
  void AfterMainFormActivate();
  void AfterRemoveTemplate();
  void SelectCurrentLabelTab();
  void UpdateLabelTabCloseButton();
  void DeleteLabelTab(int index, int newIndex);
  void RememberCurrentLabelLocation();
  void CheckLabelIdentity(TVisualLabel& label);
  void GiveNewGuid(TVisualLabel& label);
  // The label's import settings become the context's, then its saved print data is loaded.
  void LoadSavedPrintData(TVisualLabel& label, TImportContext& context);
  bool AskToSaveCurrentLabel(bool WithoutMessage);
  bool IsLabelSavedAt(int index) const;
  void CurrentLabelChanged(TLabelTemplate* sender, TLabelChangeTypes changes);
  void TabChanged(int index);
  void TabMoved(int from, int to);
  void LocateLabel();
  // Undo (back) or redo: a copy of the neighbouring snapshot replaces the current label.
  void StepUndoHistory(bool back);
  void SaveBottomPanelHeight();
  void ShowFocusAreaOf(QWidget* widget);
  void BuildFileCommands();
  // A label made in the window (new, copy) as the current open label in a new tab.
  void ShowNewLabel(std::unique_ptr<TVisualLabel> label);
  // The name for a new label: trimmed, asked again while empty or not a valid file name.
  // Empty when cancelled.
  QString AskNewLabelName(const QString& caption, const QString& question, QString name);

  TLabelDesigner* LabelDesigner = nullptr;
  TKestrelpadGrid* fGrid = nullptr;
  std::unique_ptr<TDesignerPanels> fPanels;
  mutable std::unique_ptr<TImportContext> fSharedImportContext;  // without a program context
  TImportContext* fCurrentImportContext = nullptr;
  TDesignerActionList fActionListEditor;
  TDesignerActionList fActionListPrintData;
  bool fTabEventsOff = false;
  int fShownIndex = -1;

  QWidget* panTemplateList = nullptr;
  QTabBar* tabctrlTemplates = nullptr;
  QWidget* panWelcome_Top = nullptr;
  QToolBar* atbWelcome = nullptr;
  QWidget* panTemplateEdit_Top = nullptr;
  QToolBar* actmainmenubarTemplate = nullptr;
  QWidget* panTemplate = nullptr;
  QSplitter* panMain = nullptr;  // the label area above splitterBottom, panBottom below
  QWidget* panLabelArea = nullptr;
  QWidget* panTemplateEdit = nullptr;
  QWidget* panTemplateShow = nullptr;
  QWidget* panBottom = nullptr;
  QWidget* panDataGrid = nullptr;
  QWidget* panlabelNotFound = nullptr;
  QLabel* lbllabelNotFound = nullptr;
  QPushButton* btnlabelNotFound = nullptr;
  QWidget* panTools = nullptr;
  QWidget* panDataSourceFields = nullptr;
  QSplitter* panTemplateAndOblects = nullptr;  // splitterTemplateAndObjects between its panels
  QWidget* panEditArea = nullptr;
  QWidget* panNoRealData = nullptr;
  QWidget* panTemplateType_PrinterLanguage = nullptr;
  QPlainTextEdit* memoTemplateType_PrinterLanguage = nullptr;
  QWidget* panEdit = nullptr;
  QWidget* panDesigns = nullptr;
  QWidget* panZoomToolbar = nullptr;
  QWidget* panTemplateRightPanel = nullptr;
  QWidget* panObjectEdit = nullptr;
  QWidget* panElementList = nullptr;
  QLabel* imgTemplatePreview = nullptr;
};

// Lets the main window open this window on its designer and printing pages.
void InstallDesignerWindow();

}  // namespace kp
