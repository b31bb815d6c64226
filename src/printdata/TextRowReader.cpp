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
    if (name.isEmpty()) name = QStringLiteral("Field ") + QString::number(i + 1);
    TFieldProps* field = catalogue->GetOrAddField(name, QString(), ptString, fptTemplateVar);
    columns_.push_back(field);
    source_.DataFieldsLoadedFromSource.push_back(field);
    const bool skip = !source_.IsRetriveingDataFieldsFromSourceMode &&
                      !source_.DataFields.empty() &&
                      !source_.GetDataFieldByTemplateVarName(name, true);
    skipped_.push_back(skip);
    if (skip) source_.FieldIndexesToSkip.push_back(i);
  }
  texts_.resize(columns_.size());
}

bool TTextRowReader::ReadRow(int row, const QStringList& cells, QString& error) {
  error.clear();
  if (ProgressCancelRequested()) {
    error = kOperationCanceledByUser;
    return false;
  }
  const int first = source_.DataFirstRow;
  const int last = source_.DataLastRow;
  if (first > 0 && last > 0 && last < first) return false;
  if (last > 0 && row > last) return false;
  const bool isHeadersRow = source_.HeadersRow > 0 && row == source_.HeadersRow;
  if (first > 0 && row < first && !isHeadersRow) return true;

  const int columnCount = std::min<int>(static_cast<int>(cells.size()), kMaxColumns);
  if (isHeadersRow ||
      (source_.HeadersRow == 0 && static_cast<int>(columns_.size()) < columnCount)) {
    BuildFieldList(cells, isHeadersRow);
    // Fields-only mode needs nothing beyond the field list.
    if (source_.IsRetriveingDataFieldsFromSourceMode) return false;
  }
  if (isHeadersRow) return true;

  auto record = std::make_unique<TDataRec>();
  record->FieldsValues.reserve(columns_.size() + kValuesAddedAfterImport);
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (skipped_[i]) continue;
    const QString text =
        i < static_cast<size_t>(cells.size()) ? cells[static_cast<int>(i)] : QString();
    TFieldProps& field = *columns_[i];
    record->FieldsValues.emplace_back(&field, field.FieldDataType() == ptString
                                                  ? QVariant(texts_[i].Shared(text))
                                                  : TextToFieldValue(text, field));
  }
  context_.PrintData->Add(std::move(record));
  Progress::IncPos(1);
  return true;
}

}  // namespace kp
