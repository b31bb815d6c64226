// The import settings window: one label's import settings (a working copy the caller takes back
// on OK) or one shared import settings file (loaded and saved by the window), its data sources
// in tabs with their pages, the pages of the settings as a whole in a sections tree, and OK,
// Apply and Cancel with the save step.
#pragma once

#include "gui/importsettings/ImportSettingsEditState.h"
#include "gui/importsettings/ImportSettingsPageTable.h"
#include "gui/importsettings/pages/ImportSettingsActions.h"
#include "gui/importsettings/pages/PageBase.h"

#include "foundation/Result.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kp {

class TConnectionPage;
class TImportSettings;
class TMultiSourcePage;
class TTestImportPage;

class TfrmImportSettings : public QDialog {
 public:
  // Shows the window modally. With settings: they are edited in place (the caller passes a
  // working copy); without: the shared item at the location (a folder: a new one), loaded and
  // saved by the window, its file returned in the location. ErrS kOperationCanceledByUser when
  // not confirmed, the load error of a shared item; Val "AreDataFieldsChanged" after changes
  // of the data fields or sources.
  static TResult Execute(TImportSettings* aImportSettings, QString& aLocation, QWidget* owner,
                         const TDataRec* aDataRec, bool aGotoBatchPrintingTab);

  // The window, not shown; a shared item that cannot be loaded leaves loadError set.
  TfrmImportSettings(TImportSettings* aImportSettings, const QString& aLocation, QWidget* owner,
                     const TDataRec* aDataRec, bool aGotoBatchPrintingTab, QString& loadError);
  ~TfrmImportSettings() override;

  TImportSettingsEditState& State() { return state_; }
  TImportSettings& Settings() const { return *state_.ImportSettings; }

  // Moves values between the settings and the controls.
  void LoadControlsFromSettings(bool aRebuildTabs);
  void StoreControlsToSettings();
  // Data source tabs.
  void AddDataSource();
  void RebuildDataSourceTabs();
  void UpdateCurrentTabCaption();
  void UpdateTabCloseButton();
  // Asks to remove the current source; Yes removes it after timerAfterRemovImportSettings.
  void CloseCurrentDataSource();
  // The rules of the sections tree, the source tabs and the pages for the current kind.
  void UpdateControlsVisibility();
  // The field lists of the multi-source rules, after the data fields or the sources changed.
  void FillFilterFieldLists();
  // The save step of OK and Apply: error text, kOperationCanceledByUser after a question.
  QString SaveImportSettings();
  void OK();
  void Apply();
  // Shows the page of the section (a row of the tree in display order).
  void ShowSection(int row);
  int CurrentSection() const;
  // A node that the rules disable cannot be selected.
  bool IsSectionEnabled(int row) const;
  // A source page by its object name ("tsConnectionSettings"), a section page likewise.
  TImportSettingsPage* Page(const QString& objectName) const;
  // The data fields of a source whose kind or file changed: ask to read them again.
  void AskToReadDataFieldsFromSource();
  // Reads the data fields of the current source again (the data fields page's read).
  std::function<void()> ReadDataFieldsFromSource;
  // What the pages ask of the window: write back, load, apply, visibility, filter field lists.
  TPageHooks PageHooks();
  // The pages' actions on the settings (clipboard, history) through those hooks.
  TImportSettingsActions Actions();

  TConnectionPage* ConnectionPage() const { return connectionPage_; }
  TMultiSourcePage* MultiSourcePage() const { return multiSourcePage_; }
  TTestImportPage* TestImportPage() const { return testImportPage_; }

  // Controls.
  QLabel* lblSettingsName = nullptr;
  QLineEdit* edSettingsName = nullptr;
  QTreeWidget* tvSections = nullptr;
  QStackedWidget* pcTop = nullptr;
  QWidget* tsSources = nullptr;
  QTabBar* tabctrlImportSettings = nullptr;
  QWidget* panMain = nullptr;
  QLineEdit* edName = nullptr;
  QPushButton* LinkLabel2 = nullptr;
  QComboBox* cboxImportSettingsType = nullptr;
  QToolButton* btnSourceActions = nullptr;
  QTabWidget* pctrlDataLoadMain = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnApply = nullptr;
  QToolButton* btnActions = nullptr;
  QPushButton* btnUserGuide = nullptr;
  QTimer* timerAfterRemovImportSettings = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  // Every close (OK, Cancel, Esc, the close box) keeps the placement and records the use.
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TPageSlot {
    const TImportSettingsPageRow* row;
    TImportSettingsPage* page;
  };

  void FormCreate();
  void BuildLayout();
  QWidget* BuildSourcesPage();
  void BuildActionsMenu();
  void FormActivate();
  void SelectDataSource(int index);
  void TabChanged(int index);
  void TabMoved(int from, int to);
  void RemoveCurrentDataSource();
  void SourceKindChanged();
  void PageChanged(bool dataFields);
  void SectionChanged();
  void PaintSectionSelection(bool focused);
  void EnableSection(QTreeWidgetItem& item, bool enabled);

  TImportSettingsEditState state_;
  std::unique_ptr<TImportSettings> ownSettings_;   // a shared item's
  std::unique_ptr<TImportSettings> origSettings_;  // the caller's copy
  bool firstActivate_ = true;
  bool gotoBatchPrintingTab_ = false;
  bool isTabDragging_ = false;
  bool tabEvents_ = true;
  bool controlEvents_ = true;
  std::vector<TPageSlot> sourcePages_;
  std::vector<TPageSlot> sectionPages_;
  std::vector<QTreeWidgetItem*> sectionItems_;  // by row; the page index is row
  TConnectionPage* connectionPage_ = nullptr;
  TMultiSourcePage* multiSourcePage_ = nullptr;
  TTestImportPage* testImportPage_ = nullptr;
};

}  // namespace kp
