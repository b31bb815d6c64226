// The "Connection" page of a data source: where its data comes from (a file, a database
// connection and query, a login, a sheet, an inline text), shown and captioned for its kind.
#pragma once

#include "gui/importsettings/ImportSettingsPage.h"
#include "gui/importsettings/SourceControlRules.h"

#include <QComboBox>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace kp {

// The sheet name list: the first drop-down in a window asks the window to read the names.
class TSheetNameBox : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> OnFirstDropDown;
  bool droppedDown = false;
  void showPopup() override;
};

class TConnectionPage : public TImportSettingsPage {
 public:
  TConnectionPage(TImportSettingsEditState& state, QWidget* parent = nullptr);

  void LoadControls() override;
  void StoreControls() override;

  // What the page asks of the window; each may be empty.
  struct THooks {
    std::function<void()> KindChanged;                    // File or Inline was clicked
    std::function<void()> AskToReadDataFieldsFromSource;  // another file was chosen
    std::function<void()> StoreControlsToSettings;        // every page into the settings
    std::function<void()> LoadControlsFromSettings;       // every page from the settings
  } Hooks;

  // Shows, hides and captions the controls for the current source; true when it has one.
  void UpdateControlsVisibility();
  // The drop-down of the sheet names from the source's last read.
  void FillSheetNameList();
  // Reads the sheet names of the source by an import of a copy of the settings.
  void ReadSheetNamesFromSource();
  // The SQL query designer: picks a table of the connection and writes a query of its fields.
  void DesignSqlQuery();
  void BrowseForFile();

  // The controls, for the window and the tests.
  QRadioButton* rbIsInline_File = nullptr;
  QRadioButton* rbIsInline_Inline = nullptr;
  QLineEdit* edDBPath = nullptr;
  QToolButton* sbtnOpenDBPath = nullptr;
  QLabel* lblDBPath = nullptr;
  QLabel* lblDBPath_Info = nullptr;
  QPlainTextEdit* memoConnStr = nullptr;
  QPushButton* lblConnStrMaster = nullptr;
  QLabel* lblUserName = nullptr;
  QLineEdit* edUserName = nullptr;
  QLineEdit* edPassword = nullptr;
  QLabel* lblLoginNote = nullptr;
  QToolButton* btnLoginHelp = nullptr;
  QPlainTextEdit* memoSQLStr = nullptr;
  QPushButton* lblSQLStrMaster = nullptr;
  QLabel* lblJSONMemo = nullptr;
  QPlainTextEdit* memoJSON = nullptr;
  QSpinBox* sedSheetNumber = nullptr;
  TSheetNameBox* cbSheetName = nullptr;
  QCheckBox* chbSaveLoadPathAndSheetNumberAfterLoad = nullptr;
  QLabel* lblThisIsADemoData = nullptr;
  QLabel* lblClipboardNote = nullptr;  // the clipboard kind has nothing to set
  QWidget* panIsInline = nullptr;
  QWidget* panFile = nullptr;
  QWidget* panODBC = nullptr;
  QWidget* panLogin = nullptr;
  QWidget* panPassword = nullptr;
  QWidget* panSQL = nullptr;
  QWidget* panJSON = nullptr;
  QWidget* panSheetNumber = nullptr;
  QWidget* panSaveLoadPathAndSheetNumberAfterLoad = nullptr;
  QTimer* timerSheetNameDropDown = nullptr;

 private:
  TControlsState ControlsState() const;
  void PlacePanels(bool loginFirst);

  QVBoxLayout* panels_ = nullptr;
  bool controlEvents_ = true;
};

}  // namespace kp
