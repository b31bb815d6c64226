/*
 * Runs an import on a copy of the window's settings and shows the records in one grid and the
 * detail records of the focused record in another. RunTestImport stores the controls, copies the
 * settings, imports into a new context and swaps that context in only when the result can be
 * shown. The grids are then filled from the context the page owns, so the context must outlive
 * what they display. ShowTestRecordDetails runs after each import and whenever the current cell
 * changes.
 */
#include "gui/importsettings/TestImportPage.h"

#include "gui/importsettings/PageHelpers.h"

#include "foundation/Conversions.h"
#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "gui/datawindows/KestrelpadGrid.h"
#include "model/data/DataRecords.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportData.h"
#include "printdata/ImportSettings.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace kp {

namespace {

bool IsBlank(const QVariant& value) {
  return !value.isValid() || value.isNull() || value.toString().isEmpty();
}

}  // namespace

QString TestImportCellText(const QVariant& value, TFieldDataType type) {
  if (IsBlank(value)) return {};
  const QString text = value.toString();
  switch (type) {
    case ptString:
      return text;
    case ptFloat: {
      bool ok = false;
      // A text is not converted here: ok stays false and the lenient reader takes it. Other values
      // use their own conversion and fall back to their text only if that fails.
      const double number = value.typeId() == QMetaType::QString ? 0 : value.toDouble(&ok);
      // Fifteen significant digits hide the rounding noise of a double, so 0.1 + 0.2 shows as 0.3.
      return QString::number(ok ? number : StrToFloatLenient(text), 'g', 15);
    }
    case ptDate: {
      // Only a text with "-" is parsed, so "12/31/2024" shows as it came. A text that has one but
      // gives no valid date shows as empty.
      if (!text.contains(u'-')) return text;
      const QDateTime time = DateTimeToQDateTime(TextToDateTime(text, false));
      return time.isValid() ? QLocale().toString(time.date(), QLocale::ShortFormat) : QString();
    }
    case ptInteger: {
      bool ok = false;
      const qint64 number = value.toLongLong(&ok);
      // Reached by a text such as "42 pcs", which toLongLong refuses as a whole.
      return QString::number(ok ? number : StrToInt64Lenient(text));
    }
    default:
      return {};
  }
}

// Both owned objects are created empty at the start, so TestImportContext and
// ShowTestRecordDetails can use the context before any import has run.
TTestImportPage::TTestImportPage(TImportSettingsEditState& state, QWidget* parent)
    : TImportSettingsPage(state, parent),
      testImportContext_(std::make_unique<TImportContext>()),
      details_(std::make_unique<TDataRecords>()) {
  auto* layout = new QVBoxLayout(this);
  bedTestLoadGridSearch = new QLineEdit(this);
  bedTestLoadGridSearch->setObjectName(QStringLiteral("bedTestLoadGridSearch"));
  bedTestLoadGridSearch->setPlaceholderText(QStringLiteral("Search"));
  bedTestLoadGridSearch->setClearButtonEnabled(true);
  layout->addWidget(bedTestLoadGridSearch);
  lblTestLoadError = new QLabel(this);
  lblTestLoadError->setObjectName(QStringLiteral("lblTestLoadError"));
  lblTestLoadError->setWordWrap(true);
  lblTestLoadError->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblTestLoadError->setStyleSheet(
      QStringLiteral("color: #A00000; background: #FFF0F0; padding: 6px; border: 1px solid #E0B0B0;"));
  lblTestLoadError->hide();
  layout->addWidget(lblTestLoadError);

  splitterRecordDetails = new QSplitter(Qt::Horizontal, this);
  splitterRecordDetails->setObjectName(QStringLiteral("splitterRecordDetails"));
  gridPrintData = new TKestrelpadGrid(splitterRecordDetails);
  gridPrintData->setObjectName(QStringLiteral("gridPrintData"));
  gridPrintData->IsExcelStyle = true;
  gridPrintData->IsEntireRowSelection = false;
  gridPrintData->setSelectionBehavior(QAbstractItemView::SelectItems);
  gridPrintData->DataModel()->CellText = [](const TDataRec& record, const TFieldProps& field) {
    return TestImportCellText(record.GetValue(&field), field.FieldDataType());
  };
  gridPrintData->NoDataNote = QStringLiteral("The records of the test import show here.");
  gridPrintData->CreatePrintDataTable(nullptr, {}, false, true);
  panRecordDetails = new QWidget(splitterRecordDetails);
  panRecordDetails->setObjectName(QStringLiteral("panRecordDetails"));
  auto* details = new QVBoxLayout(panRecordDetails);
  details->setContentsMargins(0, 0, 0, 0);
  details->addWidget(new QLabel(QStringLiteral("Record details"), panRecordDetails));
  gridRecordDetails = new TKestrelpadGrid(panRecordDetails);
  gridRecordDetails->setObjectName(QStringLiteral("gridRecordDetails"));
  gridRecordDetails->IsExcelStyle = true;
  gridRecordDetails->IsEntireRowSelection = false;
  gridRecordDetails->setSelectionBehavior(QAbstractItemView::SelectItems);
  gridRecordDetails->DataModel()->CellText = [](const TDataRec& record, const TFieldProps& field) {
    return TDataRec::GetValueFormatedByFieldType(record.GetValue(&field), &field, false, false, false)
        .toString();
  };
  gridRecordDetails->CreatePrintDataTable(nullptr, {}, true, true);
  details->addWidget(gridRecordDetails, 1);
  // Both widgets already have the splitter as parent; adding them here fixes their order, records
  // on the left, which the stretch factors below rely on by index.
  splitterRecordDetails->addWidget(gridPrintData);
  splitterRecordDetails->addWidget(panRecordDetails);
  splitterRecordDetails->setStretchFactor(0, 3);
  splitterRecordDetails->setStretchFactor(1, 1);
  panRecordDetails->hide();
  layout->addWidget(splitterRecordDetails, 1);

  connect(bedTestLoadGridSearch, &QLineEdit::textChanged, this,
          [this](const QString& text) { gridPrintData->SearchAllColumns(text, nullptr, false); });
  // The connection belongs to the selection model the grid has now, so code that replaces that
  // model has to connect again.
  connect(gridPrintData->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { ShowTestRecordDetails(); });
}

// Defined here because the header only declares the context and record types, and unique_ptr needs
// them complete to delete them.
TTestImportPage::~TTestImportPage() = default;

void TTestImportPage::RunTestImport() {
  TImportSettings* settings = state_.ImportSettings;
  if (!settings) return;
  const bool hasSources = !settings->Items.empty();
  const bool details = hasSources && settings->PrintDataSettings &&
                       settings->PrintDataSettings->RecordDetailsSettings.Enabled();
  panRecordDetails->setVisible(details);
  if (!hasSources) return;

  const int count = static_cast<int>(settings->Items.size());
  if (count >= 2) {
    QStringList entries{LangConst("cMsg616")};
    for (const auto& source : settings->Items) entries.append(source->Name);
    // Entry 0 stands for all sources and entry k for source k - 1, so the stored index is shifted
    // by one: -1 preselects 0, and 1 preselects 2. The clamp covers an index kept from a time when
    // there were more sources.
    int picked = std::clamp(TestLoad_ImportSettingsIndex + 1, 0, count);
    if (ShowSelectQuestion(QString(), LangConst("cMsg615"), entries, picked) != mrOk || picked < 0 ||
        picked > count)
      return;
    TestLoad_ImportSettingsIndex = picked - 1;
  } else {
    TestLoad_ImportSettingsIndex = -1;
  }

  QApplication::setOverrideCursor(Qt::WaitCursor);
  ClearProgressCancel();
  // Must come before the copy below, or the import would run without the values just typed in the
  // window.
  if (Hooks.StoreControlsToSettings) Hooks.StoreControlsToSettings();
  // A run that fails leaves the grid with the records of the run before.
  auto context = std::make_unique<TImportContext>();
  // The import gets its own copy, so the choice of a single source below does not reach the
  // settings being edited.
  context->ImportSettings = std::make_unique<TImportSettings>();
  TImportSettings& copy = *context->ImportSettings;
  copy.Assign(*settings);
  if (TestLoad_ImportSettingsIndex >= 0) {
    copy.MultiSourceMode = ldfsmSelectByUser;
    copy.ImportSettingsIndexSelectedByUser = TestLoad_ImportSettingsIndex;
  }
  const QString error = ImportData(*context, WindowHandleOf(this), true);
  const bool loaded = context->PrintData && context->PrintData->Count() > 0;
  bool reload = false;
  // A cancelled run counts as a result if it has read at least one record. In the other failing
  // cases the new context is dropped at the end of the method and the page keeps the one before.
  if (error.isEmpty() || (error == kOperationCanceledByUser && loaded)) {
    // A run without error may still have no record set; an empty one lets the code below take a
    // reference.
    if (!context->PrintData) context->PrintData = std::make_unique<TDataRecords>();
    testImportContext_ = std::move(context);
    // The list holds plain pointers to fields of the context's settings, so it is refilled as soon
    // as the context has been replaced. A field already contained is not added again.
    DataToPrintTable.TableFields.clear();
    for (TFieldProps* field : testImportContext_->ImportSettings->GetAllFields(-1, nullptr, false))
      if (!DataToPrintTable.IsContainsField(field)) DataToPrintTable.TableFields.push_back(field);
    TDataRecords& records = *testImportContext_->PrintData;
    records.ResetRecordIndexes();
    gridPrintData->CreatePrintDataTable(&records, DataToPrintTable.TableFields, false, true);
    // May write to the edited settings; the result is kept until the end, when the window's
    // controls are loaded again to match them.
    reload = settings->SaveLoadPathAndSheetNumberIfNeeded(*testImportContext_->ImportSettings,
                                                          TestLoad_ImportSettingsIndex);
  }
  Progress::CloseForm();
  // Undoes the one override set above, before any message opens, so the wait cursor does not stay
  // over the question. A new return in between would have to restore it too.
  QApplication::restoreOverrideCursor();
  gridPrintData->SetFocusToFirstVisibleCell(false);
  ShowTestRecordDetails();
  lblTestLoadError->setVisible(!error.isEmpty());
  // The cancel text is a marker to compare with, so a translated text is shown in its place.
  lblTestLoadError->setText(error == kOperationCanceledByUser ? LangConst("cMsg257") : error);
  if (reload && Hooks.LoadControlsFromSettings) Hooks.LoadControlsFromSettings();
  if (error == kOperationCanceledByUser)
    ShowQuestion(QString(), LangConst("cMsg257"), QString(), dbYes, 0, 0, dtInfo);
  else if (!error.isEmpty())
    ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError);
}

// Whether details show is read from the settings being edited, while their fields come from the
// copy the records were imported with. Either one missing leaves the details grid as it is.
void TTestImportPage::ShowTestRecordDetails() {
  const TImportSettings* settings = testImportContext_->ImportSettings.get();
  if (!settings || !settings->PrintDataSettings ||
      !state_.ImportSettings || !state_.ImportSettings->PrintDataSettings ||
      !state_.ImportSettings->PrintDataSettings->RecordDetailsSettings.Enabled())
    return;
  const TDataRecords* records = testImportContext_->PrintData.get();
  const QPoint focused = gridPrintData->FocusedCell();
  const TDataRec* record = nullptr;
  if (records && focused.y() > 0) {
    const int real = gridPrintData->GetRealRowFromDisplayRow(focused.y());
    // Rows count from 1 and the records from 0, so real row 1 is Items[0]. A row outside the
    // records leaves no record, and the grid is then filled with an empty set.
    if (real >= 1 && real <= records->Count()) record = records->Items[static_cast<size_t>(real - 1)].get();
  }
  auto details = std::make_unique<TDataRecords>();
  if (record)
    for (const auto& item : record->RecordDetails.Items) {
      auto copy = std::make_unique<TDataRec>();
      copy->Assign(item.get());
      details->Add(std::move(copy));
    }
  details->ResetRecordIndexes();
  const std::vector<TFieldProps*> fields =
      settings->PrintDataSettings->RecordDetailsSettings.GetFieldSetAsAllFields();
  gridRecordDetails->CreatePrintDataTable(details.get(), fields, true, true);
  // Frees the detail records of the call before, so it must come after the grid has been given the
  // new ones.
  details_ = std::move(details);
}

}  // namespace kp
