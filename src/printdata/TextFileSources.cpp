/*
 * Loads print data from delimited text, fixed-width text, inline text and the clipboard. The
 * settings of the context's current data source choose the path: a file goes to the fixed-width
 * code here, the office file reader or the functions library, inline text to the office file
 * reader, and a JSON request to the JSON reader. The fixed-width and library paths cut the text
 * into cells and hand each row to TTextRowReader, which applies the row limits and adds the
 * records. An empty result means no error, which includes having found nothing to load.
 */
#include "printdata/TextFileSources.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/JsonHelpers.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "model/data/FieldTypes.h"
#include "platform/spreadsheet/DelimitedTextReader.h"
#include "platform/spreadsheet/FunctionsLibrary.h"
#include "printdata/ImportContext.h"
#include "printdata/JSONPrintDataReader.h"
#include "printdata/OfficeFileSource.h"
#include "printdata/TextRowReader.h"

#include <QFile>

namespace kp {

namespace {

// As FieldsDelimiter this marks a fixed-width file, and FieldsQuoteChar then holds the list of
// widths instead of a quote character.
const QString kFieldLengthDelimiter = QStringLiteral("<FieldLength>");

QString ReadFileError(const QString& path) {
  return GetLangConst(QStringLiteral("cMsg253")) + QStringLiteral(" \"") + path +
         QStringLiteral("\".");
}

// The code page as the functions library names it: utf8, utf16 or the number.
QString LibraryEncodingText(int codePage) {
  QString text = EncodingToStr(codePage, true);
  const qsizetype dash = text.indexOf(u'-');
  if (dash >= 0) text.remove(dash, 1);
  return text;
}

QString LoadCSVByFunctionsLibrary(TImportContext& context, TImportDataSource& source) {
  TFunctionsLibrary library;
  // The library calls take this text by reference: it goes in as the path and comes back as the
  // error text when a call fails.
  QString text = source.LoadPath;
  try {
    if (!library.OpenFile(text, TFunctionsLibrary::kKindDelimitedText, source.FieldsDelimiter,
                          source.FieldsQuoteChar, LibraryEncodingText(source.EncodingID)))
      return text;
  } catch (...) {
    // The reason goes to the log; the caller gets the file's name.
    const QString error = ReadFileError(source.LoadPath);
    AddToLog(error + u' ' + CurrentExceptionMessage(), lmtError);
    return error;
  }
  QString error;
  int rowCount = 0;
  int columnCount = 0;
  if (!library.SetPage(0, text) || !library.GetRowCount(rowCount, text) ||
      !library.GetColCount(columnCount, text)) {
    error = text;
  } else {
    columnCount = std::min(columnCount, TTextRowReader::kMaxColumns);
    TTextRowReader reader(context, source);
    reader.Begin(rowCount);
    for (int row = 0; row < rowCount && error.isEmpty(); ++row) {
      QStringList cells;
      for (int col = 0; col < columnCount; ++col) {
        QString cell;
        if (!library.GetCell(row, col, cell)) {
          // On failure the cell holds the error text instead of a value.
          error = cell;
          break;
        }
        cells.append(cell);
      }
      // ReadRow also returns false without an error, at the last row or in fields-only mode, so an
      // empty error here is a normal end.
      if (!error.isEmpty() || !reader.ReadRow(row + 1, cells, error)) break;
    }
  }
  // The closing text is kept apart, so that it can't replace the error of the read.
  QString closing;
  library.CloseFile(closing);
  return error;
}

// A JSON print request: an object with its print data ("printData", or "dataSource" of the
// first API version). A word such as "already" in any other text makes no request of it.
bool IsJSONPrintRequest(const QString& text) {
  Json value;
  QString error;
  if (!ParseJSONText(text, value, error) || !value.is_object()) return false;
  return JSONObjectMember(value, "printData") || JSONObjectMember(value, "dataSource");
}

}  // namespace

// Quotes only switch the splitting off and are not kept. For example, 10, 5 "3" gives the items
// 10, an empty one, 5 and 3, and the empty one is dropped, leaving the widths 10, 5 and 3.
QList<int> ParseFieldWidths(const QString& text) {
  QStringList items;
  QString item;
  bool quoted = false;
  for (const QChar c : text) {
    if (c == u'"') {
      quoted = !quoted;
    } else if (!quoted && (c == u',' || c.isSpace())) {
      items.append(item);
      item.clear();
    } else {
      item.append(c);
    }
  }
  items.append(item);
  QList<int> widths;
  for (const QString& entry : items) {
    int width = 0;
    const QString trimmed = entry.trimmed();
    // A width of 0 is kept and makes a column that stays empty; a negative number is dropped like
    // any other item that is no width.
    if (!trimmed.isEmpty() && TryStrToInt(trimmed, width) && width >= 0) widths.append(width);
  }
  return widths;
}

QString LoadCSVFile(TImportContext& context) {
  TImportDataSource* source = context.GetDataSource();
  if (!source) return QStringLiteral("No data source to read.");
  source->DataFieldsLoadedFromSource.clear();
  source->FieldIndexesToSkip.clear();
  // Tested before the quote character, because a fixed-width source keeps its widths in that
  // setting.
  if (source->FieldsDelimiter == kFieldLengthDelimiter) return LoadFixedLengthFile(context);
  if (source->FieldsQuoteChar == QLatin1String("\"")) return LoadOfficeFile(context, QString());
  return LoadCSVByFunctionsLibrary(context, *source);
}

QString LoadFixedLengthFile(TImportContext& context) {
  TImportDataSource* source = context.GetDataSource();
  if (!source) return QStringLiteral("No data source to read.");
  // Made before the widths are checked, so the loaded fields of an earlier read are emptied even
  // when there are no widths and nothing is read.
  TTextRowReader reader(context, *source);
  QList<int> widths = ParseFieldWidths(source->FieldsQuoteChar);
  if (widths.isEmpty()) return {};
  if (widths.size() > TTextRowReader::kMaxColumns) widths.resize(TTextRowReader::kMaxColumns);

  QFile file(source->LoadPath);
  if (!file.open(QIODevice::ReadOnly)) return ReadFileError(source->LoadPath);
  TDelimitedTextOptions options;
  options.codePage = source->EncodingID;
  QString text;
  const TResult decoded = TDelimitedTextReader::Decode(file.readAll(), options, text);
  if (!decoded.IsOk()) return ReadFileError(source->LoadPath);
  // The pairs go first: replacing each CR on its own first would turn one CR LF into two line ends
  // and add an empty row.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
  // One line at a time: a large file is not split into a list of all its lines.
  const qsizetype lineCount = text.isEmpty() ? 0 : text.count(u'\n') + !text.endsWith(u'\n');
  // A line end at the very end starts no further row: a text of two lines counts 2 with or without
  // it.
  reader.Begin(static_cast<int>(lineCount));
  QString error;
  qsizetype lineStart = 0;
  for (int row = 0; row < lineCount; ++row) {
    qsizetype lineEnd = text.indexOf(u'\n', lineStart);
    if (lineEnd < 0) lineEnd = text.size();
    const QString line = text.mid(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    QStringList cells;
    int start = 0;
    for (const int width : widths) {
      // Widths 3 and 4 cut "abcdefgh" into "abc" and "defg", and the "h" is ignored. Past the end
      // of a short line the cells are empty.
      cells.append(line.mid(start, width).trimmed());
      start += width;
    }
    if (!reader.ReadRow(row + 1, cells, error)) break;
  }
  return error;
}

QString LoadInlineCSV(TImportContext& context) {
  TImportDataSource* source = context.GetDataSource();
  if (!source) return QStringLiteral("No data source to read.");
  // The reader gets the address of this local array, so it must last until the call returns.
  const QByteArray bytes = source->ConnStr.toUtf8();
  return LoadOfficeFile(context, QString(), &bytes);
}

QString ReadClipboardData(TImportContext& context) {
  TImportDataSource* source = context.GetDataSource();
  if (!source) return QStringLiteral("No data source to read.");
  QString text;
  try {
    text = UserInteraction().GetClipboardText();
    if (text.isEmpty()) return GetLangConst(QStringLiteral("cMsg223"));
  } catch (...) {
    return CurrentExceptionMessage();
  }
  // Other text on the clipboard is no error: the load ends with no records.
  if (!IsJSONPrintRequest(text)) return {};
  // Zero switches the row limits and the headers row off, as a request has no rows to count. This
  // changes the data source itself.
  source->DataFirstRow = 0;
  source->DataLastRow = 0;
  source->HeadersRow = 0;
  return ReadPrintDataFromJSONText(*context.PrintData, source, text, false);
}

}  // namespace kp
