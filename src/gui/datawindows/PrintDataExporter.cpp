/*
 * Turns rows of a print-data grid into a spreadsheet or JSON file. ExportPrintData leads through
 * the steps: choice of format, check of rights, collection of records, save dialog, writing, and
 * the offer to open the result. When the caller passes no records, CollectExportRecords supplies
 * copies, so that values can be cut from them without changing the grid's own records. One error
 * text carries the outcome from step to step: while it is empty the next step runs, and once it is
 * set the rest is passed over and the text is reported.
 */
#include "gui/datawindows/PrintDataExporter.h"

#include "gui/datawindows/KestrelpadGrid.h"

#include "foundation/LangConst.h"
#include "foundation/Result.h"
#include "foundation/SystemUtils.h"
#include "foundation/UserInteraction.h"
#include "model/ModelContext.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/AllTablesMain.h"
#include "model/data/DataRecords.h"
#include "model/settings/UsageInfo.h"
#include "model/settings/UserSettings.h"
#include "model/users/AccessRights.h"
#include "model/users/User.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/PrintDataExport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>
#include <exception>

namespace kp {

namespace {

// Travels in the same error text as real failures, so a cancelled save also gets the error entry
// in the usage log; the comparison at the end picks a notice instead of an error box.
const char* const kCancelMarker = "OperationCanceledByUser";

std::vector<TFieldProps*> MainTableFields() {
  const TAllTablesMain* tables = AllTablesMain();
  return tables && tables->DataToPrint ? tables->DataToPrint->TableFields
                                       : std::vector<TFieldProps*>();
}

// The dialogs find their owner window themselves; no native handle is made for them here.
TWindowHandle HandleOf(QWidget* widget) {
  Q_UNUSED(widget);
  return 0;
}

}  // namespace

QString CollectExportRecords(TDataRecords& output, const TKestrelpadGrid& grid,
                             TExportColumns columns) {
  // Cleared first, so that a grid without records leaves an empty output with no error text;
  // ExportPrintData then reports the zero count itself.
  output.Clear();
  try {
    const TDataRecords* source = grid.DataModel()->Records();
    if (!source) return {};
    const TUserSettings* user = CurrentUserSettings();
    const TExportRowsType rowsType =
        user ? user->ExportSettings.ExportRowsType() : ertMarkedForPrinting;
    std::vector<const TDataRec*> rows;
    // Highlighted rows are collected in display order, as the grid is sorted and filtered. The
    // other two modes walk the stored records and so include rows that the filter hides.
    if (rowsType == ertHighlighted) {
      for (const int row : grid.RowsWithSelectedCells()) {
        // Real rows count from 1 and record positions from 0: real row 5 is asked for as record 4.
        if (const TDataRec* record =
                grid.DataModel()->RecordOfRow(grid.GetRealRowFromDisplayRow(row) - 1))
          rows.push_back(record);
      }
    } else {
      for (const auto& record : source->Items)
        if (rowsType == ertAll || record->SelectedForPrint) rows.push_back(record.get());
    }
    std::vector<const TFieldProps*> shown;
    if (columns == ecVisibleColumns) {
      // The main table's fields win over the grid's own list. They are looked up by column number
      // below, so their order must be that of the grid's columns.
      const std::vector<TFieldProps*> fields =
          MainTableFields().empty() ? grid.DataModel()->Fields() : MainTableFields();
      for (int column = 1; column < grid.ColumnCount(); ++column) {
        if (grid.isColumnHidden(column)) continue;
        // Column 0 is the record number, so column 1 belongs to fields[0].
        const size_t position = static_cast<size_t>(column - 1);
        // A visible column without a field ends the collection before any record is copied, so the
        // output is still empty here.
        if (position >= fields.size() || !fields[position])
          return QStringLiteral("Field not found. Column=") + QString::number(column);
        shown.push_back(fields[position]);
      }
    }
    TAllFieldsMain* catalogue = AllFieldsMain();
    for (const TDataRec* record : rows) {
      auto copy = std::make_unique<TDataRec>();
      copy->Assign(record);
      if (catalogue) {
        copy->SelectedForPrint = record->SelectedForPrint;
        // Written before the values are thinned out below, so the print mark has to pass the same
        // choice of fields as the other values.
        copy->CreateValueIfNotExists(catalogue->IsSelectedForPrint)->Value =
            record->SelectedForPrint;
      }
      auto& values = copy->FieldsValues;
      // With every data column hidden the list is empty and the copies keep all their values.
      if (columns == ecVisibleColumns && !shown.empty()) {
        values.erase(std::remove_if(values.begin(), values.end(),
                                    [&shown](const TFieldValue& value) {
                                      return std::find(shown.begin(), shown.end(), value.Field) ==
                                             shown.end();
                                    }),
                     values.end());
      } else if (columns == ecTemplateVariables) {
        values.erase(std::remove_if(values.begin(), values.end(),
                                    [](const TFieldValue& value) {
                                      return !value.Field ||
                                             value.Field->TemplateVarName().isEmpty();
                                    }),
                     values.end());
      }
      output.Add(std::move(copy));
    }
  } catch (const std::exception& e) {
    // An exception becomes the error text. Copies added before it stay in the output, so callers
    // must look at the text before using the records.
    return QString::fromUtf8(e.what());
  }
  return {};
}

QString ExportPrintData(TExportKind kind, TKestrelpadGrid& grid, const TDataRecords* records,
                        QWidget* parent) {
  if (kind == ekAsk) {
    const TAllImportSettingsTypes* kinds = AllImportSettingsTypesMain();
    // The order matters: position 0 is read as JSON below and the other as spreadsheet.
    const QStringList items = {
        kinds && kinds->edtJSON ? kinds->edtJSON->Caption : QStringLiteral("JSON"),
        kinds && kinds->edtOffice ? kinds->edtOffice->Caption : QStringLiteral("Office")};
    int chosen = -1;
    // Leaving this question ends the export silently, before anything is registered or reported.
    if (ShowSelectQuestion(QString(), QString(), items, chosen, dbYesCancel, 0, 0, dtNoIcon, {}, {},
                           HandleOf(parent)) != mrOk ||
        chosen < 0)
      return {};
    kind = chosen == 0 ? ekJSON : ekSpreadsheet;
  }
  const bool spreadsheet = kind == ekSpreadsheet;
  const QString prefix =
      spreadsheet ? QStringLiteral("exportDataToOffice") : QStringLiteral("exportDataToJSON");
  const TUser* user = CurrentUser();
  // Either role is enough; without a current user the export is refused as well.
  if (!user || !(user->HasRole(urAllRights) || user->HasRole(urPrint))) {
    TResult result;
    ReportInsufficientRights(false, result);
    return {};
  }
  // Declared at function level because records may point to it until the file is written.
  TDataRecords collected;
  QString error;
  // Records passed in are exported as they are: neither the user's row choice nor the column mode
  // is applied to them.
  if (!records) {
    error =
        CollectExportRecords(collected, grid, spreadsheet ? ecVisibleColumns : ecTemplateVariables);
    records = &collected;
  }
  QString fileName;
  // Having nothing to export is treated as an error, so the save dialog does not open.
  if (error.isEmpty() && records->Count() == 0) error = LangConst("cMsg425");
  if (error.isEmpty()) {
    TUserSettings* settings = CurrentUserSettings();
    const QString folder = settings ? settings->ExportToFile_Path : QString();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    const TAllTablesMain* tables = AllTablesMain();
    const QString tableName = tables && tables->DataToPrint ? tables->DataToPrint->TableName
                                                            : QStringLiteral("DataToPrint");
    const int answer =
        spreadsheet
            ? UserInteraction().SelectFileToSave(folder, LangConst("cMsg014") + u'_' + stamp,
                                                 LangConst("cMsg012"), QStringLiteral(".xlsx"),
                                                 LangConst("cMsg013"), HandleOf(parent), fileName)
            : UserInteraction().SelectFileToSave(
                  folder, tableName + u'_' + stamp + QStringLiteral(".json"), LangConst("cMsg086"),
                  QString(), LangConst("cMsg013") + QStringLiteral(" JSON"), HandleOf(parent),
                  fileName);
    if (answer == mrOk && !fileName.isEmpty()) {
      // The folder is remembered as soon as a file is chosen, even if the writing then fails.
      if (settings) settings->ExportToFile_Path = QFileInfo(fileName).absolutePath() + u'/';
      RegisterUsage(prefix + QStringLiteral("::begin"));
      // The code page matters to the JSON file only; the spreadsheet call does not take it.
      const int codePage = settings ? static_cast<int>(settings->ExportSettings.Encoding()) : 65001;
      error = spreadsheet ? ExportToSpreadsheet(*records, fileName, MainTableFields())
                          : ExportToJSON(*records, fileName, codePage);
    } else {
      error = QString::fromLatin1(kCancelMarker);
    }
  }
  if (!error.isEmpty()) {
    RegisterUsage(prefix + QStringLiteral("::error::error=") + error);
    if (error == QLatin1String(kCancelMarker))
      ShowQuestion(QString(), LangConst("cMsg257"), QString(), dbYes, 0, 0, dtInfo);
    else
      ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError);
    return {};
  }
  RegisterUsage(prefix + QStringLiteral("::done::filename=") + fileName);
  // The file is already written here, so its name is returned whichever answer is given.
  if (ShowQuestion(QString(), LangConst("cMsg013") + u' ' + LangConst("cMsg027") + u'.',
                   LangConst("cMsg026"), dbYesNo, 0, 0, dtAuto) == mrOk)
    ShellOpen(0, QStringLiteral("open"), fileName, QString(), QString(), 1, true);
  return fileName;
}

}  // namespace kp
