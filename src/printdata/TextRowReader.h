// The row rules of the text and sheet readers (fixed-width text, delimited text and workbooks
// through the functions library, workbook sheets): data-row limits, the headers row, the field
// list and one record per data row.
#pragma once

#include "model/data/TextPool.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace kp {

class TDataRec;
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

  // The value of the cell in the column (from 0) for the field.
  using TValueOf = std::function<QVariant(int column, const TFieldProps& field)>;
  // A row of a sheet: the cell texts name the columns and decide emptiness, valueOf gives each
  // data cell's value, and an empty row ends the data when the source detects its last row by
  // empty fields. record is the record a data row appended, else none. No progress step.
  bool ReadSheetRow(int row, const QStringList& texts, const TValueOf& valueOf, TDataRec*& record,
                    QString& error);

 private:
  // The row rules for one row; false when reading ends, else record is the record appended
  // (none for a row that is not data).
  bool ReadAnyRow(int row, const QStringList& cells, const TValueOf* valueOf, bool endAtEmptyRow,
                  TDataRec*& record, QString& error);
  void BuildFieldList(const QStringList& cells, bool isHeadersRow);
  // The first cells that are read (skipped columns not counted), up to four, are all empty.
  bool IsEmptyRow(const QStringList& texts) const;

  TImportContext& context_;
  TImportDataSource& source_;
  std::vector<TFieldProps*> columns_;  // one catalogue field per column
  std::vector<bool> skipped_;
  std::vector<TTextPool> texts_;  // by column
};

// How many leading empty cells make a row empty; a text shorter than that of blanks only is an
// empty cell.
inline constexpr int kEmptyCellsEndingTheData = 4;
bool IsEmptyCellText(const QString& text);

// The value of a cell text by the field's data type: lenient numbers and Booleans, texts and
// dates as they are; an invalid value for other types.
QVariant TextToFieldValue(const QString& text, const TFieldProps& field);

}  // namespace kp
