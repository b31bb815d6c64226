// Reading a data source through the spreadsheet reader: workbooks (.xlsx, .xlsm, .xls, .ods)
// with their formats, images and cell-address fields, delimited text of a CSV source (from its
// file or from bytes) in virtual mode, and the functions library for the files the reader is
// not asked to read or fails on.
#pragma once

#include <QByteArray>
#include <QString>

namespace kp {

class TImportContext;

// Reads the file (empty: the source's LoadPath), or the bytes when given, for the context's
// current data source. Error text, kOperationCanceledByUser when the user cancelled.
QString LoadOfficeFile(TImportContext& context, const QString& fileName,
                       const QByteArray* data = nullptr);
// Reads the workbook LoadPath through the functions library, cell texts as the sheet shows
// them. Error text.
QString LoadOfficeFileByFunctionsLibrary(TImportContext& context);

}  // namespace kp
