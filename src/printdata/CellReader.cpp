/*
 * Turns the cells that a workbook read pushes through callbacks into records appended to the
 * context's print data. OnStartReading picks the sheet through ChooseSheet; OnCellRead then takes
 * one cell at a time, names its column through ColumnField, finds its record through RecordAt and
 * stores the value that CellToFieldValue converts. The columns_ list fills while cells arrive, and
 * Finish copies it to the source once reading is over. Cells count rows and columns from 0, the
 * source settings count rows from 1.
 */
#include "printdata/CellReader.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "printdata/AfterImportProcessing.h"
#include "printdata/ImportContext.h"
#include "printdata/TextRowReader.h"

namespace kp {

namespace {

// Zero stands for "no date" here, so it gives an empty text instead of a formatted day zero.
QString DateText(TDateTime value) {
  return value == 0 ? QString() : FormatDateTimeText(true, false, false, value);
}

// The value of a cell handed over while reading, by the field's data type; a text shares an
// equal one of its column.
QVariant CellToFieldValue(const TCellValue& cell, const TFieldProps& field, TTextPool& texts) {
  // The field's type decides the result and the cell's own type only the way there; text that is
  // neither number nor Boolean goes through the lenient parsers.
  const TFieldDataType type = field.FieldDataType();
  const bool number = cell.type == TCellType::ctNumber;
  const bool boolean = cell.type == TCellType::ctBoolean;
  const QString plain = cell.PlainText();
  switch (type) {
    case ptString:
      return texts.Shared(plain);
    case ptFloat:
      if (number) return cell.number;
      if (boolean) return cell.AsBoolean() ? 1.0 : 0.0;
      return StrToFloatLenient(plain, false);
    case ptDate:
      if (number) return DateText(cell.number);
      if (boolean) return plain;
      return DateText(TextToDateTime(plain, false));  // no date: an empty text
    case ptInteger:
      // The cast cuts the fraction off towards zero: 3.9 becomes 3 and -3.9 becomes -3.
      if (number) return static_cast<qint64>(cell.number);
      if (boolean) return static_cast<qint64>(cell.AsBoolean() ? 1 : 0);
      return StrToInt64Lenient(plain, false);
    case ptBoolean:
      // The number is cut to an integer before the test, so 0.5 counts as false and 1.5 as true.
      if (number) return static_cast<qint64>(cell.number) != 0;
      if (boolean) return cell.AsBoolean();
      return StrToBoolLenient(plain, false);
    default:
      return {};
  }
}

}  // namespace

TUnpickedSheet UnpickedSheetAnswer(const TImportContext& context, TUnpickedSheet printServer) {
  // Where no question may be asked, the caller's own answer wins and EnableUI is not looked at.
  if (!UserInteraction().MayAsk()) return printServer;
  return context.EnableUI ? TUnpickedSheet::Ask : TUnpickedSheet::Refuse;
}

TSheetChoice ChooseSheet(TImportDataSource& source, const QStringList& sheetNames,
                         TUnpickedSheet unpicked, int& sheetIndex, QString& error) {
  sheetIndex = -1;
  error.clear();
  // Stored before any decision, so the names reach the source even when the choice then fails or
  // is cancelled.
  source.SheetNamesLoadedFromSource = sheetNames;
  if (source.IsRetriveingSheetNamesFromSourceMode) return TSheetChoice::NamesOnly;
  const int count = static_cast<int>(sheetNames.size());
  // A given name outranks everything below: when it is not found the choice fails, and SheetNumber
  // is not tried instead.
  if (!source.SheetName.isEmpty()) {
    sheetIndex = source.GetSheetIndexByName(QString());
    if (sheetIndex < 0) {
      error = FormatLangText(GetLangConst(QStringLiteral("cMsg731")), {source.SheetName});
      return TSheetChoice::Failed;
    }
  } else if (count == 1) {
    sheetIndex = 0;
  } else if (source.SheetNumber >= 1 && source.SheetNumber <= count) {
    // SheetNumber counts from 1 and the index from 0: number 3 of 5 sheets gives index 2, while
    // number 7 of 5 fails the range test and is left to unpicked.
    sheetIndex = source.SheetNumber - 1;
  } else if (unpicked == TUnpickedSheet::TakeFirst) {
    sheetIndex = 0;
  } else if (unpicked == TUnpickedSheet::Cancel) {
    return TSheetChoice::Cancelled;
  } else if (unpicked == TUnpickedSheet::Refuse) {
    error = QStringLiteral("Sheet selection is not supported when enableUI is not TRUE.");
    return TSheetChoice::Failed;
  } else {
    // An answer outside the list counts as a cancel, even when the dialog was confirmed.
    int chosen = 0;
    if (ShowSelectQuestion(QString(), GetLangConst(QStringLiteral("cMsg730")) + u':', sheetNames,
                           chosen) != mrOk ||
        chosen < 0 || chosen >= count)
      return TSheetChoice::Cancelled;
    sheetIndex = chosen;
  }
  source.SelectedSheetNumber = sheetIndex + 1;
  source.SheetCount = count;
  return TSheetChoice::Chosen;
}

// firstRecord_ is taken at construction, so build the reader after the earlier sources have added
// their records and before this one adds its own.
TCellReader::TCellReader(TImportContext& context, TImportDataSource& source)
    : context_(context), source_(source), firstRecord_(context.PrintData->Count()) {}

int TCellReader::OnStartReading(const QStringList& sheetNames) {
  QString error;
  // The print server reads no sheet then: the load ends without records and without error.
  const TSheetChoice choice = ChooseSheet(
      source_, sheetNames, UnpickedSheetAnswer(context_, TUnpickedSheet::Cancel), SheetInd, error);
  if (choice == TSheetChoice::Failed) throw TException(error);
  if (choice != TSheetChoice::Chosen) {
    SheetInd = -1;
    return -1;
  }
  // The number of rows is not known yet; 100 is a first guess for the progress range, which
  // OnCellRead widens.
  RowCount = 100;
  Progress::SetMaxMinPos(RowCount, 0, true);
  return SheetInd;
}

TFieldProps* TCellReader::ColumnField(int column, const QString& headerText, bool isHeadersRow) {
  TAllFieldsMain* catalogue = AllFieldsMain();
  if (!catalogue) return nullptr;
  QString name;
  // The name comes from the header cell, or without a headers row from the source's field at that
  // position; when both give nothing, column 3 becomes "Field 3".
  if (isHeadersRow)
    name = headerText.trimmed();
  else if (column <= static_cast<int>(source_.DataFields.size()))
    name = source_.DataFields[static_cast<size_t>(column - 1)]->TemplateVarName();
  if (name.isEmpty()) name = QStringLiteral("Field ") + QString::number(column);
  TFieldProps* field = catalogue->GetOrAddField(name, QString(), ptString, fptTemplateVar);
  // When the source lists its own fields, a column that is not among them is marked to be skipped,
  // by its 0-based index. The mode that only retrieves field names marks none.
  if (!source_.IsRetriveingDataFieldsFromSourceMode && !source_.DataFields.empty() &&
      !source_.GetDataFieldByTemplateVarName(name, true))
    source_.FieldIndexesToSkip.push_back(column - 1);
  return field;
}

// Fills gaps with empty records, so a row without cells between two filled rows still has its
// record. With 10 records from earlier sources, position 2 grows the list to 13 and returns index
// 12.
TDataRec& TCellReader::RecordAt(int position) {
  TDataRecords& records = *context_.PrintData;
  while (records.Count() <= firstRecord_ + position) {
    auto record = std::make_unique<TDataRec>();
    record->FieldsValues.reserve(columns_.size() + kValuesAddedAfterImport);
    records.Add(std::move(record));
  }
  return *records.Items[static_cast<size_t>(firstRecord_ + position)];
}

bool TCellReader::OnCellRead(const TWorkbook& workbook, const TVirtualCell& cell) {
  (void)workbook;
  // In this method false ends the whole read, while true without storing anything only passes over
  // the cell.
  if (SheetInd < 0 || cell.sheet != SheetInd) return false;
  if (ProgressCancelRequested()) {
    // The end of the wanted rows also returns false, so this text is what tells a cancel from a
    // normal end.
    error_ = kOperationCanceledByUser;
    return false;
  }
  const int row = cell.row + 1;
  const int column = cell.col + 1;
  const int first = source_.DataFirstRow;
  const int last = source_.DataLastRow;
  const int headersRow = source_.HeadersRow;
  if (first > 0 && last > 0 && last < first) return false;
  if (last > 0 && row > last) return false;
  const bool isHeadersRow = headersRow > 0 && row == headersRow;
  // The headers row may lie above the first data row, so it is let through here.
  if (first > 0 && row < first && !isHeadersRow) return true;

  if (column <= TTextRowReader::kMaxColumns &&
      (isHeadersRow || (headersRow == 0 && static_cast<int>(columns_.size()) < column))) {
    if (static_cast<int>(columns_.size()) < column) columns_.resize(static_cast<size_t>(column));
    if (!columns_[static_cast<size_t>(column - 1)])
      columns_[static_cast<size_t>(column - 1)] =
          ColumnField(column, cell.value.PlainText(), isHeadersRow);
  }
  // Field names are complete at the first cell below the headers row; without a headers row the
  // read goes on, as later rows may be wider.
  if (source_.IsRetriveingDataFieldsFromSourceMode) return !(headersRow > 0 && row > headersRow);
  if (isHeadersRow) return true;

  // A column whose header cell was empty is named as the text readers name it.
  if (column <= static_cast<int>(columns_.size()) && !columns_[static_cast<size_t>(column - 1)])
    columns_[static_cast<size_t>(column - 1)] = ColumnField(column, QString(), false);

  // With first unset and headers in row 3, rows 1 and 2 take positions 0 and 1, and row 4 gives 3,
  // moved down to 2. With headers in row 1 and first 2, row 2 is already position 0 and nothing
  // moves.
  const int firstDataRow = first > 0 ? first : 1;
  int position = row - firstDataRow;
  if (headersRow >= firstDataRow && row > headersRow) --position;  // the headers row is no record
  if (position < 0) return true;
  TDataRec& record = RecordAt(position);
  // Columns past the last known one are dropped, yet the row keeps its record because RecordAt has
  // already run.
  if (column > static_cast<int>(columns_.size())) return true;
  TFieldProps* field = columns_[static_cast<size_t>(column - 1)];
  auto& values = record.FieldsValues;
  while (static_cast<int>(values.size()) < column) values.emplace_back(columns_[values.size()]);
  TFieldValue& value = values[static_cast<size_t>(column - 1)];
  // A slot padded earlier took whatever columns_ held at that time, possibly no field, so the
  // field is set again.
  value.Field = field;
  if (texts_.size() < columns_.size()) texts_.resize(columns_.size());
  value.Value = CellToFieldValue(cell.value, *field, texts_[static_cast<size_t>(column - 1)]);

  if (row > MaxRow) {
    PrevMaxRow = MaxRow;
    MaxRow = row;
    if (row % 100 == 0) {
      // Row 200 exceeds the guess of 100, so the range becomes 1000.
      if (RowCount < row) {
        RowCount *= 10;
        Progress::SetMaxMinPos(RowCount, 0, false);
      }
      Progress::SetPos(row);
    }
  }
  return true;
}

// Both callbacks capture this reader, which must therefore outlive the handler.
TVirtualModeHandler TCellReader::Handler() {
  TVirtualModeHandler handler;
  handler.startReading = [this](const QStringList& names) { return OnStartReading(names); };
  handler.cellRead = [this](const TWorkbook& workbook, const TVirtualCell& cell) {
    return OnCellRead(workbook, cell);
  };
  return handler;
}

void TCellReader::Finish() {
  // Built anew in column order; columns that got no name are left out, so positions in this list
  // can differ from sheet columns.
  source_.DataFieldsLoadedFromSource.clear();
  for (TFieldProps* field : columns_)
    if (field) source_.DataFieldsLoadedFromSource.push_back(field);
}

}  // namespace kp
