// The readers of the CSV kind (delimited text through the spreadsheet reader or the functions
// library, fixed-width text, inline text) and of the clipboard kind. Each appends the records
// of the context's current data source to its print data and returns an error text.
#pragma once

#include <QList>
#include <QString>

namespace kp {

class TImportContext;

// The file LoadPath by the reader the delimiter and quote character choose.
QString LoadCSVFile(TImportContext& context);
// Fields of the widths listed in FieldsQuoteChar.
QString LoadFixedLengthFile(TImportContext& context);
// The CSV text held in ConnStr.
QString LoadInlineCSV(TImportContext& context);
// Print data in the JSON request form (a text holding "ready") from the clipboard; any other
// text loads nothing.
QString ReadClipboardData(TImportContext& context);

// The field widths of a fixed-width source: integers separated by commas or blanks, a text in
// double quotes counting as one item; other items are ignored.
QList<int> ParseFieldWidths(const QString& text);

}  // namespace kp
