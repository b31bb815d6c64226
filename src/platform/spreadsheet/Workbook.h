// A spreadsheet workbook read from .xlsx, .ods, .xls or delimited text: sheets, cell values,
// the texts cells show under their number formats, rich text, merged cells and images.
#pragma once

#include "foundation/Result.h"
#include "platform/spreadsheet/NumberFormat.h"
#include "platform/spreadsheet/RichText.h"
#include "platform/spreadsheet/Sheet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kp {

enum class THorizontalAlignment : quint8 {
  haGeneral,
  haLeft,
  haCenter,
  haRight,
  haFill,
  haJustify,
  haCenterAcrossSelection,
  haDistributed,
};

enum class TSpreadsheetFormat : quint8 { sfDetect, sfXlsx, sfOds, sfXls, sfDelimitedText };

struct TCellStyle {
  int formatIndex = 0;  // into the workbook's number formats
  int fontIndex = 0;    // into the workbook's fonts
  THorizontalAlignment alignment = THorizontalAlignment::haGeneral;
};

// Delimited text: every field becomes a text cell of the only sheet.
struct TDelimitedTextOptions {
  QChar delimiter = ',';  // a null QChar keeps each line in one field
  QChar quote = '"';      // a null QChar reads quote characters as text
  // 65001 or 0 UTF-8, 1200 UTF-16 LE, 1201 UTF-16 BE, else a Windows code page number.
  int codePage = 0;
  // A byte-order mark at the start chooses the encoding over codePage. Without detection a
  // mark of the chosen encoding is still skipped, never read as text.
  bool detectByteOrderMark = false;
  // UTF-8 and UTF-16 text is read and decoded in pieces of about this many bytes, so that
  // reading a large file holds one piece at a time; other code pages are decoded whole.
  qint64 blockBytes = 1 << 20;
};

struct TOpenOptions {
  TSpreadsheetFormat format = TSpreadsheetFormat::sfDetect;  // detection never picks text
  TDelimitedTextOptions text;
};

class TWorkbook;

// A cell handed over in virtual mode.
struct TVirtualCell {
  int sheet = 0;
  int row = 0;
  int col = 0;
  int styleIndex = 0;  // the workbook's FormatValue gives the shown text
  TCellValue value;
};

// Virtual mode: cells go to cellRead while the file is read, and nothing is kept. A callback
// may raise kp::TException (or any std::exception); reading then ends with its message as the
// error.
struct TVirtualModeHandler {
  // All sheet names in workbook order in; the index of the sheet to read out (-1: none).
  std::function<int(const QStringList& sheetNames)> startReading;
  // Each non-empty cell of that sheet in row order; false stops reading.
  std::function<bool(const TWorkbook& workbook, const TVirtualCell& cell)> cellRead;
};

class TWorkbook {
 public:
  TWorkbook();

  // Reads the whole workbook; the active sheet is the one the file marks (else the first).
  TResult Open(const QString& path, const TOpenOptions& options = {});
  TResult OpenData(const QByteArray& data, const TOpenOptions& options = {});
  // Virtual mode on a file or on bytes.
  static TResult ReadVirtual(const QString& path, const TOpenOptions& options,
                             const TVirtualModeHandler& handler);
  static TResult ReadVirtualData(const QByteArray& data, const TOpenOptions& options,
                                 const TVirtualModeHandler& handler);

  int SheetCount() const { return static_cast<int>(sheets_.size()); }
  QString SheetName(int index) const;
  QStringList SheetNames() const;
  // The first sheet of that name without regard to letter case; -1 when there is none.
  int SheetIndexByName(const QString& name) const;
  int ActiveSheet() const { return activeSheet_; }
  void SetActiveSheet(int index);
  const TSheet& Sheet(int index) const { return sheets_.at(index); }

  // Cells by sheet, row and column, all from 0. Missing cells are empty.
  TCellValue CellValue(int sheet, int row, int col) const;
  QString DisplayText(int sheet, int row, int col) const;
  THorizontalAlignment HorizontalAlignment(int sheet, int row, int col) const;
  // The cell's rich text, nullptr for a plain cell.
  const TRichText* RichText(int sheet, int row, int col) const;
  // HTML of the cell's text in the simple and full forms (TRichText); a plain cell's text is
  // escaped only.
  QString HtmlSimple(int sheet, int row, int col) const;
  QString HtmlFull(int sheet, int row, int col) const;

  // The text a value shows in a cell of that style.
  QString FormatValue(const TCellValue& value, int styleIndex) const;
  const TCellStyle& Style(int index) const;
  const TCellFont& Font(int index) const;
  const TNumberFormat& NumberFormat(int index) const;
  bool Date1904() const { return date1904_; }

  // Building, for the readers.
  void Clear();
  TSheet& AddSheet(const QString& name);
  TSheet& MutableSheet(int index) { return sheets_.at(index); }
  int AddNumberFormat(const QString& code);
  int AddFont(const TCellFont& font);
  int AddStyle(const TCellStyle& style);
  int AddRichText(TRichText text);
  void SetDate1904(bool value) { date1904_ = value; }

 private:
  TResult Read(const QString& path, const QByteArray* data, const TOpenOptions& options,
               const TVirtualModeHandler* handler);
  const TCell* FindCell(int sheet, int row, int col) const;

  std::vector<TSheet> sheets_;
  int activeSheet_ = 0;
  bool date1904_ = false;
  std::vector<TNumberFormat> formats_;
  std::vector<TCellFont> fonts_;
  std::vector<TCellStyle> styles_;
  std::vector<TRichText> richTexts_;
};

}  // namespace kp
