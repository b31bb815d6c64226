// The "Test import" page: runs the import with the settings as they stand in the window, into
// the page's own import context, and shows the records (and the detail records of the focused
// one) without touching the label's print data. A failed import shows the reader's error text.
#pragma once

#include "gui/importsettings/ImportSettingsPage.h"

#include "model/data/FieldTypes.h"
#include "model/data/TableProperties.h"

#include <QVariant>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QSplitter;

namespace kp {

class TDataRecords;
class TImportContext;
class TKestrelpadGrid;

// The text of a test import cell: a blank value none; a string as text; a float read leniently;
// a date text with "-" as the local short date, other date texts unchanged; an integer as a
// 64-bit number (read leniently from a text that is none); other types none.
QString TestImportCellText(const QVariant& value, TFieldDataType type);

class TTestImportPage : public TImportSettingsPage {
 public:
  TTestImportPage(TImportSettingsEditState& state, QWidget* parent = nullptr);
  ~TTestImportPage() override;

  void LoadControls() override {}
  void StoreControls() override {}

  // Imports and shows the records; run when the page is shown.
  void RunTestImport();
  // The detail records of the focused record in the details grid.
  void ShowTestRecordDetails();

  // What the page asks of the window; each may be empty.
  struct THooks {
    std::function<void()> StoreControlsToSettings;
    std::function<void()> LoadControlsFromSettings;
  } Hooks;

  // The source of the last run, -1 for all.
  int TestLoad_ImportSettingsIndex = -1;
  TImportContext& TestImportContext() const { return *testImportContext_; }
  TTableProperties DataToPrintTable;

  QLineEdit* bedTestLoadGridSearch = nullptr;
  TKestrelpadGrid* gridPrintData = nullptr;
  QSplitter* splitterRecordDetails = nullptr;
  QWidget* panRecordDetails = nullptr;
  TKestrelpadGrid* gridRecordDetails = nullptr;
  QLabel* lblTestLoadError = nullptr;

 private:
  std::unique_ptr<TImportContext> testImportContext_;
  std::unique_ptr<TDataRecords> details_;
};

}  // namespace kp
