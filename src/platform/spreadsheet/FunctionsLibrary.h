// The spreadsheet functions library's operations under their names, over our workbook reader
// and writer. Each returns true on success; on false, the text parameter named in the comment
// (the first text parameter) holds the error message.
#pragma once

#include "platform/spreadsheet/Workbook.h"
#include "platform/spreadsheet/WorkbookWriter.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace kp {

class TFunctionsLibrary {
 public:
  static constexpr int kKindWorkbook = -1;
  static constexpr int kKindDelimitedText = 6;
  static constexpr int kFormatXls = 2;
  static constexpr int kFormatXlsx = 4;
  static constexpr int kFormatOds = 5;

  // text: the path in, the error out. An empty path opens a new workbook for AddRow and
  // SaveToFile. kind -1 reads a workbook (.xlsx, .xlsm, .ods, .xls by their content), 6
  // delimited text with the first characters of delimiter and quote (none when empty) and
  // the encoding "utf8", "utf16" or a code page number (empty: UTF-8; a byte-order mark
  // decides when present). No sheet is selected: the first one is current.
  bool OpenFile(QString& text, int kind, const QString& delimiter, const QString& quote,
                const QString& encoding);
  bool GetPagesCount(int& count, QString& text);
  bool GetPageName(int index, QString& text);  // the name out in text
  bool SetPage(int index, QString& text);
  bool GetRowCount(int& count, QString& text);
  bool GetColCount(int& count, QString& text);
  // The cell's text as the sheet shows it; an empty text for a cell outside the sheet.
  bool GetCell(int row, int col, QString& text);
  bool CloseFile(QString& text);

  // One line per cell in cellTexts and in cellTypes (0 text, 1 number, 2 date, 3 integer);
  // the row is counted from 0. The error goes to cellTexts.
  bool AddRow(QString& cellTexts, const QString& cellTypes, int row, const QByteArray& image);
  // format 4 writes .xlsx and 5 .ods; 2 (.xls) is refused with an error naming .xlsx. The
  // error goes to fileName.
  bool SaveToFile(QString& fileName, int format);

 private:
  bool NeedWorkbook(QString& text) const;

  std::unique_ptr<TWorkbook> workbook_;
  std::unique_ptr<TWorkbookWriter> writer_;
  int page_ = 0;
};

}  // namespace kp
