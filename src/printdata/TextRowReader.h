// The row rules of the text readers (fixed-width text, delimited text through the functions
// library): data-row limits, the headers row, the field list and one record per data row.
#pragma once

#include "model/data/TextPool.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kp {

class TFieldProps;
class TImportContext;
class TImportDataSource;

class TTextRowReader {
 public:
  static constexpr int kMaxColumns = 300;

  // Empties the source's loaded fields and skipped columns.
  TTextRowReader(TImportContext& context, TImportDataSource& source);

  // Sets the progress bar's range to the number of rows.
  void Begin(int rowCount);
  // One row (numbered from 1) with the texts of its columns. False when reading ends: error is
  // then kOperationCanceledByUser, or empty at a row limit or after the field list in
  // fields-only mode.
  bool ReadRow(int row, const QStringList& cells, QString& error);

 private:
  void BuildFieldList(const QStringList& cells, bool isHeadersRow);

  TImportContext& context_;
  TImportDataSource& source_;
  std::vector<TFieldProps*> columns_;  // one catalogue field per column
  std::vector<bool> skipped_;
  std::vector<TTextPool> texts_;  // by column
};

// The value of a cell text by the field's data type: lenient numbers and Booleans, texts and
// dates as they are; an invalid value for other types.
QVariant TextToFieldValue(const QString& text, const TFieldProps& field);

}  // namespace kp
