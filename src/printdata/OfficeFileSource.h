// Reading a data source through the spreadsheet reader: delimited text of a CSV source (from
// its file or from bytes) in virtual mode, cell by cell into records.
#pragma once

#include <QByteArray>
#include <QString>

namespace kp {

class TImportContext;

// Reads the file (empty: the source's LoadPath), or the bytes when given, for the context's
// current data source. Error text. Workbooks of the spreadsheet kind are not read yet.
QString LoadOfficeFile(TImportContext& context, const QString& fileName,
                       const QByteArray* data = nullptr);

}  // namespace kp
