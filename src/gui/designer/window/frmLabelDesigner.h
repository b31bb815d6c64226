// The label designer window: the labels open in tabs, the design surface of the current one and
// its print data below, edit and view modes. It shows the label document, which holds the open
// labels and their rules, and follows its changes.
#pragma once

#include "designer/LabelDocument.h"
#include "gui/designer/window/DesignerActionList.h"
#include "gui/designer/window/DesignerWindow.h"
#include "template/TemplateTypes.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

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
class TLabelFileCommands;
class TTemplateUndo;

// The singleton in form slot 2, docked into the main window's designer and printing pages. The
// open labels live in the program's TDesignerTemplateList, which the window's document wraps.
// Main thread only.
class TfrmLabelDesigner : public QWidget, public IDesignerWindow, private ILabelDocumentObserver {
 public:
  // Creates the window with `make` (none: the window alone) when slot 2 is empty (one retry
  // after a logged failure), docks it into the main window and shows it; the first call opens
  // the start labels. A non-empty location ("|" between several) replaces the labels to open.
  // Always empty.
  static QString Execute(const QString& AInitTemplateLocation = QString(),
                         const std::function<TfrmLabelDesigner*()>& make = {});
  // The window of slot 2, or none.
  static TfrmLabelDesigner* Instance();
  // The check before the program ends: the labels of the window of slot 2, then (when they
  // allow it or the end is forced) its print data; true when both allow ending.
  static bool AllowsProgramEnd(bool forced);

  explicit TfrmLabelDesigner(QWidget* parent = nullptr);
  ~TfrmLabelDesigner() override;

  // IDesignerWindow.
  TLabelDocument& Document() const override { return *document_; }
  TVisualLabel* CurrentLabel() const override;
  TVisualDesign* CurrentDesign() const override;
  // The print data the grid shows: the current label's own with print data per label, else the
  // shared one.
  TImportContext* CurrentImportContext() const override;
  TLabelDesigner* Surface() const override { return LabelDesigner; }
  TKestrelpadGrid* PrintDataGrid() const override { return grid_; }
  bool CanDesign() const override;
  bool IsEditMode() const override;
  bool IsOpeningStartLabels() const override { return AreTemplatesLoadingAtProgramActivate; }
  void OpenLabel(const QString& location) override { OpenLabelLocation(location); }
  void ShowLabel(int index) override { ShowOpenLabel(index); }
  // A label made in the window (new, copy) as the current open label in a new tab.
  void ShowNewLabel(std::unique_ptr<TVisualLabel> label) override;
  // Commands that later parts supply exist hidden until they get a handler.
  QAction* Action(const QString& name) const override;
  QAction* AddAction(const QString& name, const QString& caption, const QKeySequence& shortcut,
                     bool editModeOnly) override;
  void SetActionHandler(const QString& name, std::function<void()> handler) override;
  QToolBar* LabelToolBar() const override { return actmainmenubarTemplate; }
  QTabBar* LabelTabs() const override { return tabctrlTemplates; }
  void ActivatePrintDataActions() override;
  void RefreshAfterChange() override { RefreshLabelTabs(false); }
  void UpdateLabelKindLayout() override;
  // The dynamic-data notice above the surface: shown while the label uses data fields and no
  // record gives them values, until the user hides it for the rest of the run.
  void UpdateDynamicDataNotice() override;
  // The current design changed: the surface and the panels show it.
  void CurrentDesignChanged() override;
  QWidget* Widget() const override { return const_cast<TfrmLabelDesigner*>(this); }

  TTemplateUndo* CurrentUndo() const;
  TDesignerTemplateList& Templates() const;

  // Saved state: true when the caller may go on (saved, or answered Save or Don't save). All
  // labels: each unsaved one is shown and asked about, up to the first Cancel.
  bool IsLabelSaved(bool OnlyCurrent, bool WithoutMessage);

  // Creates the design surface in panEdit once.
  void CreateControls();
  // Opens the label at the location as a new tab, or switches to it when it is open already.
  void OpenLabelLocation(const QString& Location, bool AtStart = false);
  void ShowOpenLabel(int Index, bool JustOpened = false, bool AtStart = false,
                     bool LoadSavedData = false);
  // The close button and Ctrl+W: the label closes after the save question, through a timer.
  void CloseCurrentLabel(bool fromCloseButton = false);
  // Captions, hints and modified marks; only the current tab unless all.
  void RefreshLabelTabs(bool All);
  QString LabelTabCaption(int index) const;
  bool IsLabelTabModified(int index) const;

  // Layout and modes.
  void ApplyEditMode(bool RefreshView);
  void UpdateLabelAreaVisibility();
  void RefreshLabelView();
  // The print-data table of the current label: the selection and quantity columns, then the
  // fields of its import settings or print data.
  void ReloadPrintDataTable();
  // The record the surface shows: the focused print-data row's, else an empty one with the
  // print-data table's fields; counters show 1.
  void FillPreviewData();
  void UpdatePanelConstraints();
  void RestoreBottomPanelHeight();
  void ActivateEditorActions();
  void RefreshActionLists();

  // Controls for the panels that plug in and for tests.
  QToolBar* WelcomeBar() const { return atbWelcome; }
  // The designs tabs under the edit area, the element list and layers (right panel), the data
  // field tree (left of the edit area): empty panels with a vertical layout to fill.
  QWidget* DesignsPanel() const { return panDesigns; }
  QWidget* ElementListPanel() const { return panElementList; }
  QWidget* DataSourceFieldsPanel() const { return panDataSourceFields; }
  QWidget* QuickPropertiesPanel() const { return panObjectEdit; }
  // The designs tabs, element list, layer boxes and data field tree in those panels.
  TDesignerPanels* Panels() const { return panels_.get(); }
  // The label file commands of the tool bars and the label actions menu.
  TLabelFileCommands& FileCommands() const { return *fileCommands_; }
  TDesignerActionList& ActionListEditor() { return actionListEditor_; }
  TDesignerActionList& ActionListPrintData() { return actionListPrintData_; }
  // The "Locate label…" button's command (the load-from-file command); none: a file dialog
  // whose choice opens in place of the missing label.
  std::function<void()> OnLocateLabel;
  // Offers to set up the data source of a label just opened without one (filled by the import
  // commands).
  std::function<void()> OnOfferDataSource;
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
  QTimer* timerOpenImportSettings = nullptr;
  QTimer* timerEnableEditorActions = nullptr;
  QTimer* timerEnablePrintDataActions = nullptr;
  // A burst of focus moves and edits in the print data refreshes the preview record once.
  QTimer* timerCellCoordChanged = nullptr;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // ILabelDocumentObserver.
  void LabelChanged(TLabelChangeTypes changes) override;
  void LabelReplaced(bool printDataPlaceChanged) override;
  void LabelStateChanged() override { RefreshLabelTabs(false); }
  void BeforeQuestion() override { ActivateEditorActions(); }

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
  void TabChanged(int index);
  void TabMoved(int from, int to);
  void LocateLabel();
  void SaveBottomPanelHeight();
  void ShowFocusAreaOf(QWidget* widget);
  // The print data's focus or content changed: the surface shows the new preview record.
  void PreviewDataChanged();

  TLabelDesigner* LabelDesigner = nullptr;
  TKestrelpadGrid* grid_ = nullptr;
  std::unique_ptr<TLabelDocument> document_;
  std::unique_ptr<TLabelFileCommands> fileCommands_;
  std::unique_ptr<TDesignerPanels> panels_;
  TDesignerActionList actionListEditor_;
  TDesignerActionList actionListPrintData_;
  bool tabEventsOff_ = false;
  int shownIndex_ = -1;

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

}  // namespace kp
