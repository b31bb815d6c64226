#include "printdata/OfficeFileSource.h"

#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/CellReader.h"
#include "printdata/ImportContext.h"

namespace kp {

QString LoadOfficeFile(TImportContext& context, const QString& fileName, const QByteArray* data) {
  TImportDataSource* source = context.GetDataSource();
  if (!source) return QStringLiteral("No data source to read.");
  source->DataFieldsLoadedFromSource.clear();
  source->FieldIndexesToSkip.clear();
  const TAllImportSettingsTypes* kinds = AllImportSettingsTypesMain();
  if (!kinds || !source->IsKind(kinds->edtCSV))
    return QStringLiteral("Reading spreadsheet files is not available yet.");

  TOpenOptions options;
  options.format = TSpreadsheetFormat::sfDelimitedText;
  options.text.delimiter = source->FieldsDelimiter.isEmpty() ? QChar() : source->FieldsDelimiter[0];
  options.text.quote = u'"';
  options.text.codePage = data ? 0 : source->EncodingID;
  options.text.detectByteOrderMark = false;

  TCellReader reader(context, *source);
  const TVirtualModeHandler handler = reader.Handler();
  const TResult result =
      data ? TWorkbook::ReadVirtualData(*data, options, handler)
           : TWorkbook::ReadVirtual(fileName.isEmpty() ? source->LoadPath : fileName, options,
                                    handler);
  reader.Finish();
  if (!result.IsOk()) return result.ErrS;
  return reader.Error();
}

}  // namespace kp
