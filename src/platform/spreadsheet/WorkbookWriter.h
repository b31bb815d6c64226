// A workbook to be written row by row (cells with their types and an optional picture per
// row) and saved as .xlsx or .ods.
#pragma once

#include "foundation/Conversions.h"
#include "foundation/Result.h"
#include "platform/spreadsheet/Workbook.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

namespace kp {

enum class TWriteCellType : quint8 { wtText, wtNumber, wtDate, wtInteger };

struct TWriteCell {
  TWriteCellType type = TWriteCellType::wtText;
  QString text;       // wtText
  double number = 0;  // wtNumber, wtInteger; wtDate as a day count since 1899-12-30

  static TWriteCell Text(QString value);
  static TWriteCell Number(double value);
  static TWriteCell Date(TDateTime value);
  static TWriteCell Integer(qint64 value);
};

struct TWriteRow {
  std::vector<TWriteCell> cells;
  QByteArray image;  // PNG, JPEG, GIF or BMP, placed in the cell after the row's last cell
};

class TWorkbookWriter {
 public:
  // Excel's longest cell text; longer texts are cut there.
  static constexpr int kMaxCellTextLength = 32767;

  explicit TWorkbookWriter(QString sheetName = QStringLiteral("Sheet1"));

  const QString& SheetName() const { return sheetName_; }
  const std::map<int, TWriteRow>& Rows() const { return rows_; }
  void Clear() { rows_.clear(); }

  // Writes the row with that number (from 0), replacing an earlier one of the same number.
  TResult AddRow(int row, std::vector<TWriteCell> cells, const QByteArray& image = {});
  // Saves through a temporary file beside the target, renamed into place once complete.
  // The old .xls format cannot be written; asking for it gives an error naming .xlsx.
  TResult SaveToFile(const QString& fileName, TSpreadsheetFormat format) const;

  // A cell from its text and type code as the export writes them: 0 text, 1 number in the
  // regional decimal form, 2 date and time (DateTimeText or ISO 8601), 3 integer; any other
  // code is text. A text that does not read as its type stays text, and so does an integer
  // too long for a spreadsheet number to keep every digit.
  static TWriteCell CellFromText(const QString& text, int typeCode);
  // Date and time in the system region's short date and long time form (four-digit year, no
  // time zone, no time at midnight) and its reading back.
  static QString DateTimeText(TDateTime value);
  static bool ParseDateTimeText(const QString& text, TDateTime& value);

  // Recognised picture formats by their first bytes; "png", "jpeg", "gif", "bmp" or empty.
  static QString ImageFormat(const QByteArray& data);

 private:
  QString sheetName_;
  std::map<int, TWriteRow> rows_;
};

}  // namespace kp
