/*
 * Turns rows of cell texts into print data records, by the same rules for text files and workbook
 * sheets. A caller makes one reader per load and passes the rows in rising order; both public row
 * methods end in ReadAnyRow, which checks for cancelling and the row limits, builds the column
 * list when needed and appends one record per data row. The column list, the skip marks and the
 * text pools run in parallel by column index and are rebuilt together. The fields found are also
 * noted in the data source.
 */
#include "printdata/TextRowReader.h"

#include "foundation/Conversions.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "printdata/AfterImportProcessing.h"
#include "printdata/ImportContext.h"

#include <algorithm>

namespace kp {

QVariant TextToFieldValue(const QString& text, const TFieldProps& field) {
  switch (field.FieldDataType()) {
    case ptFloat:
      return StrToFloatLenient(text, false);
    case ptInteger:
      return StrToInt64Lenient(text, false);
    case ptBoolean:
      return StrToBoolLenient(text, false);
    case ptString:
    case ptDate:
      return text;
    default:
      return {};
  }
}

TTextRowReader::TTextRowReader(TImportContext& context, TImportDataSource& source)
    : context_(context), source_(source) {
  source_.DataFieldsLoadedFromSource.clear();
  source_.FieldIndexesToSkip.clear();
}

void TTextRowReader::Begin(int rowCount) { Progress::SetMaxMinPos(rowCount, 0, true); }

// A column's name comes from the headers row or, without one, from the source's data field at the
// same position. Rebuilding starts from nothing, so the lists here and in the source keep
// matching.
void TTextRowReader::BuildFieldList(const QStringList& cells, bool isHeadersRow) {
  TAllFieldsMain* catalogue = AllFieldsMain();
  if (!catalogue) return;
  columns_.clear();
  skipped_.clear();
  texts_.clear();
  source_.DataFieldsLoadedFromSource.clear();
  source_.FieldIndexesToSkip.clear();
  const int count = std::min<int>(static_cast<int>(cells.size()), kMaxColumns);
  for (int i = 0; i < count; ++i) {
    QString name;
    if (isHeadersRow)
      name = cells[i].trimmed();
    else if (i < static_cast<int>(source_.DataFields.size()))
      name = source_.DataFields[static_cast<size_t>(i)]->TemplateVarName();
    // Numbered from 1: the headers "Code" and "" give "Code" and "Field 2".
    if (name.isEmpty()) name = QStringLiteral("Field ") + QString::number(i + 1);
    TFieldProps* field = catalogue->GetOrAddField(name, QString(), ptString, fptTemplateVar);
    columns_.push_back(field);
    source_.DataFieldsLoadedFromSource.push_back(field);
    // A column is skipped only when the source lists its data fields and this name is not among
    // them. An empty list takes every column, and so does fields-only mode, which is there to find
    // them.
    const bool skip = !source_.IsRetriveingDataFieldsFromSourceMode &&
                      !source_.DataFields.empty() &&
                      !source_.GetDataFieldByTemplateVarName(name, true);
    skipped_.push_back(skip);
    if (skip) source_.FieldIndexesToSkip.push_back(i);
  }
  texts_.resize(columns_.size());
}

bool IsEmptyCellText(const QString& text) {
  // Three blanks make an empty cell, four do not.
  return text.isEmpty() || (text.size() < kEmptyCellsEndingTheData && text.trimmed().isEmpty());
}

bool TTextRowReader::ReadRow(int row, const QStringList& cells, QString& error) {
  TDataRec* record = nullptr;
  if (!ReadAnyRow(row, cells, nullptr, false, record, error)) return false;
  // Headers and rows before the first data row append no record and don't move the progress bar.
  if (record) Progress::IncPos(1);
  return true;
}

bool TTextRowReader::ReadSheetRow(int row, const QStringList& texts, const TValueOf& valueOf,
                                  TDataRec*& record, QString& error) {
  return ReadAnyRow(row, texts, &valueOf, source_.AutoDetectLastRowBasedOnEmptyFields, record,
                    error);
}

bool TTextRowReader::ReadAnyRow(int row, const QStringList& cells, const TValueOf* valueOf,
                                bool endAtEmptyRow, TDataRec*& record, QString& error) {
  record = nullptr;
  error.clear();
  if (ProgressCancelRequested()) {
    error = kOperationCanceledByUser;
    return false;
  }
  const int first = source_.DataFirstRow;
  const int last = source_.DataLastRow;
  // Limits that cross, such as first 5 and last 3, end the reading at once, with no error.
  if (first > 0 && last > 0 && last < first) return false;
  if (last > 0 && row > last) return false;
  const bool isHeadersRow = source_.HeadersRow > 0 && row == source_.HeadersRow;
  // The headers row may stand above the data: with headers in row 1 and data from row 3, row 1 is
  // still read for its names and row 2 is passed over.
  if (first > 0 && row < first && !isHeadersRow) return true;

  const int columnCount = std::min<int>(static_cast<int>(cells.size()), kMaxColumns);
  // Without a headers row the first row read makes the list, and a later, wider one makes it anew:
  // after rows of 3 cells, a row of 5 gives 5 columns.
  if (isHeadersRow ||
      (source_.HeadersRow == 0 && static_cast<int>(columns_.size()) < columnCount)) {
    BuildFieldList(cells, isHeadersRow);
    // Fields-only mode needs nothing beyond the field list.
    if (source_.IsRetriveingDataFieldsFromSourceMode) return false;
  }
  if (isHeadersRow) return true;
  // Must follow the building of the list, as emptiness is judged by the columns that are not
  // skipped.
  if (endAtEmptyRow && IsEmptyRow(cells)) return false;

  auto added = std::make_unique<TDataRec>();
  // One more value for a sheet's picture.
  added->FieldsValues.reserve(columns_.size() + (valueOf ? 1 : 0) + kValuesAddedAfterImport);
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (skipped_[i]) continue;
    TFieldProps& field = *columns_[i];
    if (valueOf) {
      QVariant value = (*valueOf)(static_cast<int>(i), field);
      if (value.typeId() == QMetaType::QString) value = texts_[i].Shared(value.toString());
      added->FieldsValues.emplace_back(&field, std::move(value));
      continue;
    }
    // A row shorter than the column list gives empty texts for the missing cells, so each column
    // that is read still gets a value.
    const QString text =
        i < static_cast<size_t>(cells.size()) ? cells[static_cast<int>(i)] : QString();
    added->FieldsValues.emplace_back(&field, field.FieldDataType() == ptString
                                                 ? QVariant(texts_[i].Shared(text))
                                                 : TextToFieldValue(text, field));
  }
  // Taken before the move, after which the print data owns the record; the caller gets a pointer
  // it must not delete.
  record = added.get();
  context_.PrintData->Add(std::move(added));
  return true;
}

// Looking stops at the fourth empty cell, so a row with four empty cells and a text in the fifth
// counts as empty. With fewer columns, all that are read must be empty.
bool TTextRowReader::IsEmptyRow(const QStringList& texts) const {
  int empty = 0;
  for (size_t i = 0; i < columns_.size() && empty < kEmptyCellsEndingTheData; ++i) {
    if (skipped_[i]) continue;
    const QString text = static_cast<qsizetype>(i) < texts.size() ? texts[i] : QString();
    if (!IsEmptyCellText(text)) return false;
    ++empty;
  }
  return true;
}

}  // namespace kp
