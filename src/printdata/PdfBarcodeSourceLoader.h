// The loader of the PDF kind: every page of a PDF file rendered and searched for barcodes of the
// kind the source names, one record per barcode read.
#pragma once

#include "printdata/DataSourceLoaders.h"

#include <QString>

namespace kp {

class TPdfBarcodeSourceLoader : public IDataSourceLoader {
 public:
  QString Load(TImportContext& context, TImportDataSource& source) const override;
  bool RecordsNameTheirFields() const override { return true; }
};

// Appends a record per barcode of the file, page after page and on a page from top to bottom,
// each holding the trimmed text in the field "UniqueCode", or in the first data field when the
// source configures some. A file that is no PDF gives no records; one that starts as a PDF but
// cannot be read, or is locked, is an error that names it. Row limits and fields-only mode do
// not apply. Error text; kOperationCanceledByUser keeps the records read until then.
QString LoadPDFBarcodes(TImportContext& context, const QString& path);

}  // namespace kp
