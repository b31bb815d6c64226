/*
 * Offers spreadsheet reading and writing through simple calls that return true or false. OpenFile
 * comes first and picks the mode: a file name loads a workbook for the page and cell queries, an
 * empty name starts a writer for AddRow and SaveToFile. At most one of the two objects exists at a
 * time, and each call checks for the one it needs. The string that carries a result or an input
 * also brings back the error text.
 */
#include "platform/spreadsheet/FunctionsLibrary.h"

#include <QStringList>

namespace kp {

namespace {

const QString kNoFileOpen = QStringLiteral("No file is open.");

// Hyphens and case are ignored, so "UTF-8" and "utf8" are the same; "utf-16" means little-endian.
// Other text must be a code page number, and -1 tells the caller that it is not.
int CodePageOfEncoding(const QString& encoding) {
  QString e = encoding.trimmed().toLower();
  e.remove('-');
  if (e.isEmpty() || e == "utf8") return 65001;
  if (e == "utf16") return 1200;
  bool ok = false;
  const int codePage = e.toInt(&ok);
  return ok ? codePage : -1;
}

QStringList Lines(const QString& text) {
  QStringList lines = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split('\n');
  // The line break that ends the last line adds no entry: "a\nb\n" gives two lines, and an empty
  // text gives none. An empty last cell therefore needs a line break of its own.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace

bool TFunctionsLibrary::NeedWorkbook(QString& text) const {
  if (workbook_) return true;
  text = kNoFileOpen;
  return false;
}

bool TFunctionsLibrary::OpenFile(QString& text, int kind, const QString& delimiter,
                                 const QString& quote, const QString& encoding) {
  // The previous file or unsaved new workbook is dropped before anything is checked, so a failed
  // call leaves nothing open.
  workbook_.reset();
  writer_.reset();
  page_ = 0;
  if (text.isEmpty()) {
    writer_ = std::make_unique<TWorkbookWriter>();
    return true;
  }
  TOpenOptions options;
  if (kind == kKindDelimitedText) {
    options.format = TSpreadsheetFormat::sfDelimitedText;
    // A null character switches splitting or quoting off in the reader; of a longer string only
    // the first character counts.
    options.text.delimiter = delimiter.isEmpty() ? QChar() : delimiter.at(0);
    options.text.quote = quote.isEmpty() ? QChar() : quote.at(0);
    options.text.codePage = CodePageOfEncoding(encoding);
    // A byte-order mark in the file wins over the encoding named by the caller.
    options.text.detectByteOrderMark = true;
    if (options.text.codePage < 0) {
      text = QStringLiteral("Unknown encoding \"%1\".").arg(encoding);
      return false;
    }
  } else if (kind != kKindWorkbook) {
    text = QStringLiteral("Unknown file kind %1.").arg(kind);
    return false;
  }
  // Opened in a local first: NeedWorkbook takes a set workbook_ as an open file, so it must hold
  // only one that loaded.
  auto workbook = std::make_unique<TWorkbook>();
  const TResult result = workbook->Open(text, options);
  if (!result.IsOk()) {
    text = result.ErrS;
    return false;
  }
  workbook_ = std::move(workbook);
  return true;
}

bool TFunctionsLibrary::GetPagesCount(int& count, QString& text) {
  if (!NeedWorkbook(text)) return false;
  count = workbook_->SheetCount();
  return true;
}

bool TFunctionsLibrary::GetPageName(int index, QString& text) {
  if (!NeedWorkbook(text)) return false;
  if (index < 0 || index >= workbook_->SheetCount()) {
    text = QStringLiteral("There is no sheet %1.").arg(index);
    return false;
  }
  text = workbook_->SheetName(index);
  return true;
}

bool TFunctionsLibrary::SetPage(int index, QString& text) {
  if (!NeedWorkbook(text)) return false;
  if (index < 0 || index >= workbook_->SheetCount()) {
    text = QStringLiteral("There is no sheet %1.").arg(index);
    return false;
  }
  // The row, column and cell queries use page_, so it changes only after the range check.
  page_ = index;
  workbook_->SetActiveSheet(index);
  return true;
}

bool TFunctionsLibrary::GetRowCount(int& count, QString& text) {
  if (!NeedWorkbook(text)) return false;
  // A workbook without sheets counts as 0 rows, since page_ is then no valid index.
  count = workbook_->SheetCount() > 0 ? workbook_->Sheet(page_).RowCount() : 0;
  return true;
}

bool TFunctionsLibrary::GetColCount(int& count, QString& text) {
  if (!NeedWorkbook(text)) return false;
  count = workbook_->SheetCount() > 0 ? workbook_->Sheet(page_).ColCount() : 0;
  return true;
}

bool TFunctionsLibrary::GetCell(int row, int col, QString& text) {
  if (!NeedWorkbook(text)) return false;
  text = workbook_->DisplayText(page_, row, col);
  return true;
}

// Succeeds with nothing open too; rows not yet saved are lost.
bool TFunctionsLibrary::CloseFile(QString& text) {
  Q_UNUSED(text);
  workbook_.reset();
  writer_.reset();
  page_ = 0;
  return true;
}

bool TFunctionsLibrary::AddRow(QString& cellTexts, const QString& cellTypes, int row,
                               const QByteArray& image) {
  if (!writer_) {
    cellTexts = QStringLiteral("No new workbook is open.");
    return false;
  }
  const QStringList texts = Lines(cellTexts);
  const QStringList types = Lines(cellTypes);
  std::vector<TWriteCell> cells;
  cells.reserve(static_cast<size_t>(texts.size()));
  // Types pair with texts by line. A missing or non-numeric type becomes 0, so three texts with
  // types "1\n2" get 1, 2 and 0; surplus types are ignored.
  for (qsizetype i = 0; i < texts.size(); ++i)
    cells.push_back(TWorkbookWriter::CellFromText(texts[i], types.value(i).trimmed().toInt()));
  const TResult result = writer_->AddRow(row, std::move(cells), image);
  if (!result.IsOk()) {
    cellTexts = result.ErrS;
    return false;
  }
  return true;
}

bool TFunctionsLibrary::SaveToFile(QString& fileName, int format) {
  if (!writer_) {
    fileName = QStringLiteral("No new workbook is open.");
    return false;
  }
  // sfDetect stands for no match here, as a new file needs a definite format.
  TSpreadsheetFormat kind = TSpreadsheetFormat::sfDetect;
  if (format == kFormatXlsx) kind = TSpreadsheetFormat::sfXlsx;
  if (format == kFormatOds) kind = TSpreadsheetFormat::sfOds;
  if (format == kFormatXls) kind = TSpreadsheetFormat::sfXls;
  if (kind == TSpreadsheetFormat::sfDetect) {
    fileName = QStringLiteral("Unknown file format %1.").arg(format);
    return false;
  }
  // The writer stays in place after saving, until CloseFile or the next OpenFile drops it.
  const TResult result = writer_->SaveToFile(fileName, kind);
  if (!result.IsOk()) {
    fileName = result.ErrS;
    return false;
  }
  return true;
}

}  // namespace kp
