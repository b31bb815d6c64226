/*
 * Loads the rows of a spreadsheet or delimited text file into the records of an import.
 * LoadOfficeFile picks one of three routes: streaming the cells to a TCellReader, opening the
 * whole workbook with its formats, or going through the functions library, which also steps in
 * when the workbook cannot be opened or its reading throws. The last two choose a sheet, then pass
 * each row's texts to a TTextRowReader together with a callback that converts a cell for a given
 * field. Errors come back as text, and an empty text means success.
 */
#include "printdata/OfficeFileSource.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/FormatSettings.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/Result.h"
#include "foundation/TextUtils.h"
#include "foundation/UserInteraction.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "platform/spreadsheet/CellReference.h"
#include "platform/spreadsheet/FunctionsLibrary.h"
#include "printdata/AfterImportProcessing.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/CellReader.h"
#include "printdata/ImportContext.h"
#include "printdata/TextRowReader.h"
#include "scripting/content/MatchEvalHelper.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace kp {

namespace {

// The row reader's own limit; columns beyond it are left out before their texts are gathered.
constexpr int kMaxColumns = TTextRowReader::kMaxColumns;

QString ReadFileError(const QString& path) {
  return GetLangConst(QStringLiteral("cMsg253")) + QStringLiteral(" \"") + path +
         QStringLiteral("\".");
}

// A reader's error that names the file it failed on: the readers' texts about a damaged part
// of a package do not.
QString FileError(const QString& path, const QString& reason) {
  // A reason that already contains the path is passed on unchanged, so the file is not named
  // twice.
  if (path.isEmpty() || reason.contains(path)) return reason;
  return ReadFileError(path) + u' ' + reason;
}

void LogAlternativeReader(const QString& path) {
  AddToLog(QStringLiteral("An alternative way (FPS) to read the office file \"") + path +
               QStringLiteral("\" will be used."),
           lmtInfo);
}

// Only these endings, in this letter case, are read by the workbook reader itself.
bool IsReadByWorkbookReader(const QString& path) {
  // The suffix is what follows the last dot: "report.v2.xlsx" gives xlsx. "BOOK.XLSX" does not
  // match and goes to the functions library.
  const QString suffix = QFileInfo(path).suffix();
  return suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm") ||
         suffix == QLatin1String("xlsb") || suffix == QLatin1String("xls");
}

// Zero stands for no date and gives an empty text, so a numeric cell holding 0 leaves a date field
// empty as well.
QString DateText(TDateTime value) {
  return value == 0 ? QString() : FormatDateTimeText(true, false, false, value);
}

// Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2. NaN and the infinities give 0.
// Larger values are clamped first, because converting a double outside the range of qint64 is
// undefined in C++.
qint64 Truncated(double value) {
  if (!std::isfinite(value)) return 0;
  constexpr double kLimit = 9.2e18;  // within qint64
  return static_cast<qint64>(std::clamp(value, -kLimit, kLimit));
}

// A number shown in exponent form, written out in full with up to 13 decimals and no
// trailing zeros or decimal separator (1.23E+15 gives 1230000000000000).
QString NumberWithoutExponent(double value) {
  QString text = QString::number(value, 'f', 13);
  const qsizetype point = text.indexOf(u'.');
  if (point < 0) return text;
  // Walks back over the trailing zeros but stops at the point: 1.5000000000000 becomes 1.5. If
  // nothing but the point is left, it is cut off too.
  qsizetype end = text.size();
  while (end > point + 1 && text[end - 1] == u'0') --end;
  if (end == point + 1) return text.left(point);
  text.truncate(end);
  // QString::number writes a point whatever the locale, so the configured separator is put in
  // afterwards.
  text[point] = FormatSettings().decimalSeparator;
  return text;
}

// The HTML that a rich-text cell gives a text field asking for it; empty otherwise.
QString RichTextHtml(const TWorkbook& book, int sheet, int row, int col, const TFieldProps& field) {
  // An empty result tells SheetCellValue to use the shown text. That happens for barcode fields,
  // for fields that want no HTML and for cells without formatting runs of their own.
  if (field.ConvertRichTextToHTML == crtNone || field.IsBarcodeField) return {};
  const TRichText* rich = book.RichText(sheet, row, col);
  if (!rich || !rich->HasFormattingRuns()) return {};
  // The simple form is returned without the alignment wrapper that the full form may get below.
  if (field.ConvertRichTextToHTML == crtSimple)
    return DecodeHTMLEntities(book.HtmlSimple(sheet, row, col));
  const QString html = book.HtmlFull(sheet, row, col);
  const char* align = nullptr;
  switch (book.HorizontalAlignment(sheet, row, col)) {
    case THorizontalAlignment::haLeft:
      align = "left";
      break;
    case THorizontalAlignment::haCenter:
      align = "center";
      break;
    case THorizontalAlignment::haRight:
      align = "right";
      break;
    case THorizontalAlignment::haFill:
    case THorizontalAlignment::haJustify:
    case THorizontalAlignment::haDistributed:
      align = "justify";
      break;
    // These two alignments get no wrapper; all the others have set align by the time it is used.
    case THorizontalAlignment::haGeneral:
    case THorizontalAlignment::haCenterAcrossSelection:
      return html;
  }
  return QStringLiteral("<div style=\"text-align: %1;\">").arg(QLatin1String(align)) + html +
         QStringLiteral("</div>");
}

// The value of a workbook cell for the field, from its stored value and the text it shows.
QVariant SheetCellValue(const TWorkbook& book, int sheet, int row, int col,
                        const TFieldProps& field, const QString& shown) {
  // Numbers and booleans are mostly converted from the stored value, so the display format cannot
  // distort them. Text fields take the shown text, and other kinds of cell are parsed from it.
  const TCellValue cell = book.CellValue(sheet, row, col);
  const bool number = cell.type == TCellType::ctNumber;
  const bool boolean = cell.type == TCellType::ctBoolean;
  switch (field.FieldDataType()) {
    case ptString: {
      // A number keeps its look, such as 12.50, in a text field. Only a positive exponent is
      // written out in full; 1E-05 stays as shown.
      if (number)
        return shown.contains(QLatin1String("E+"), Qt::CaseInsensitive)
                   ? NumberWithoutExponent(cell.number)
                   : shown;
      if (boolean) return shown;
      const QString html = RichTextHtml(book, sheet, row, col, field);
      return html.isEmpty() ? shown : html;
    }
    case ptFloat:
      if (number) return cell.number;
      if (boolean) return cell.AsBoolean() ? 1.0 : 0.0;
      return StrToFloatLenient(shown, false);
    case ptDate:
      if (number) return DateText(cell.number);
      if (boolean) return shown;
      return DateText(TextToDateTime(shown, false));  // no date: an empty text
    case ptInteger:
      if (number) return Truncated(cell.number);
      if (boolean) return static_cast<qint64>(cell.AsBoolean() ? 1 : 0);
      return StrToInt64Lenient(shown, false);
    case ptBoolean:
      // The fraction is dropped before the test, so 0.5 gives false and -1.2 gives true.
      if (number) return Truncated(cell.number) != 0;
      if (boolean) return cell.AsBoolean();
      return StrToBoolLenient(shown, false);
    default:
      return {};
  }
}

// The workbook's chosen sheet, row by row, with the values converted from the cells; the
// sheet's pictures go to the records of the rows they are anchored at. sheetIndex is the
// sheet read, -1 for none.
QString ReadSheet(TImportContext& context, TImportDataSource& source, TWorkbook& book,
                  int& sheetIndex) {
  QString error;
  // The print server's "StopReading": the load ends as cancelled.
  switch (ChooseSheet(source, book.SheetNames(),
                      UnpickedSheetAnswer(context, TUnpickedSheet::Cancel), sheetIndex, error)) {
    case TSheetChoice::Chosen:
      break;
    case TSheetChoice::Failed:
      sheetIndex = -1;
      return error;
    case TSheetChoice::Cancelled:
      sheetIndex = -1;
      return kOperationCanceledByUser;
    // Only the sheet names were wanted: no error, but no rows either. The index of -1 keeps
    // LoadOfficeFile from filling the cell address fields.
    case TSheetChoice::NamesOnly:
      sheetIndex = -1;
      return {};
  }
  book.SetActiveSheet(sheetIndex);
  const TSheet& sheet = book.Sheet(sheetIndex);
  const int rowCount = sheet.RowCount();
  const int columnCount = std::min(sheet.ColCount(), kMaxColumns);
  const std::vector<TSheetImage>& images = sheet.Images();
  // Stays null when the sheet has no pictures or there is no field catalogue, which turns off the
  // picture steps below.
  TFieldProps* imageField = nullptr;
  if (!images.empty())
    if (TAllFieldsMain* catalogue = AllFieldsMain()) imageField = catalogue->ExcelEmbeddedImage;
  Progress::SetMaxMinPos(rowCount, 0, true);

  TTextRowReader rows(context, source);
  QStringList texts;
  for (int row = 0; row < rowCount; ++row) {
    texts.clear();
    for (int col = 0; col < columnCount; ++col)
      texts.append(book.DisplayText(sheetIndex, row, col));
    // Works on this row only: it refers to the current row and to texts, which the next turn
    // refills. The column has to be below columnCount, the number of texts gathered.
    const auto valueOf = [&](int col, const TFieldProps& field) {
      return SheetCellValue(book, sheetIndex, row, col, field, texts[col]);
    };
    TDataRec* record = nullptr;
    // The workbook counts rows from 0 and the row reader from 1. A false result ends the reading,
    // and whatever error holds then is returned. The record stays null for a row that yields none.
    if (!rows.ReadSheetRow(row + 1, texts, valueOf, record, error)) break;
    if (record && imageField) {
      // Each record gets a picture field, left without data when no picture starts in its row. If
      // several start there, the first in the sheet's list is taken.
      TFieldValue& value = record->FieldsValues.emplace_back(imageField);
      const auto image = std::find_if(images.begin(), images.end(), [row](const TSheetImage& i) {
        return i.anchor.fromRow == row;
      });
      if (image != images.end()) value.SetBinary(image->data);
    }
    // Progress moves only every 100 rows: a sheet of 250 rows reports 100 and 200.
    if ((row + 1) % 100 == 0) Progress::SetPos(row + 1);
  }
  auto& loaded = source.DataFieldsLoadedFromSource;
  // The source may already list the picture field, and it must not appear twice.
  if (imageField && std::find(loaded.begin(), loaded.end(), imageField) == loaded.end())
    loaded.push_back(imageField);
  return error;
}

// Data fields with a cell address take that cell's value in every record.
void FillCellAddressFields(TImportContext& context, TImportDataSource& source,
                           const TWorkbook& book, int sheetIndex) {
  // Runs after ReadSheet, because it writes into records that have to exist by then, and uses the
  // sheet that was chosen there.
  TAllFieldsMain* catalogue = AllFieldsMain();
  if (!catalogue) return;
  for (const auto& dataField : source.DataFields) {
    int row = 0;
    int col = 0;
    // Fields whose address does not parse as a cell reference are passed over.
    if (!ParseCellReference(dataField->CellAddress, row, col)) continue;
    TFieldProps* field =
        catalogue->GetOrAddField(dataField->TemplateVarName(), QString(), ptString, fptTemplateVar);
    if (!field) continue;
    source.DataFieldsLoadedFromSource.push_back(field);
    const QVariant value =
        SheetCellValue(book, sheetIndex, row, col, *field, book.DisplayText(sheetIndex, row, col));
    // The cell is converted once and its value set in all records of the print data, including
    // those that were there before this load.
    for (const auto& record : context.PrintData->Items) record->SetValue(field, value);
  }
}

// Delimited text of a CSV source, or a workbook read without its formats: the cells go to a
// TCellReader while the file is read.
QString ReadVirtual(TImportContext& context, TImportDataSource& source, const QString& path,
                    const QByteArray* data, bool isCSV) {
  TOpenOptions options;
  if (isCSV) {
    options.format = TSpreadsheetFormat::sfDelimitedText;
    // Only the first character of the delimiter setting counts; an empty setting leaves a null
    // character.
    options.text.delimiter = source.FieldsDelimiter.isEmpty() ? QChar() : source.FieldsDelimiter[0];
    options.text.quote = u'"';
    // The source's encoding applies only when the file is read by its path, not to bytes already
    // in memory.
    options.text.codePage = data ? 0 : source.EncodingID;
    options.text.detectByteOrderMark = false;
  }
  TCellReader reader(context, source);
  TVirtualModeHandler handler = reader.Handler();
  // The sheet choice's own error (a missing sheet) is no error of the file.
  QString choiceError;
  // Wraps the reader's own callback to keep the text of its exception, then throws it on so the
  // reading still stops. The comparison with result.ErrS below relies on this copy.
  handler.startReading = [&reader, &choiceError](const QStringList& names) {
    try {
      return reader.OnStartReading(names);
    } catch (const std::exception& e) {
      choiceError = QString::fromUtf8(e.what());
      throw;
    }
  };
  const TResult result = data ? TWorkbook::ReadVirtualData(*data, options, handler)
                              : TWorkbook::ReadVirtual(path, options, handler);
  // Called on failure too, before the result is looked at.
  reader.Finish();
  if (!result.IsOk()) {
    // CSV errors, a failed sheet choice and a cancelled load are returned word for word; other
    // errors get the file's name added.
    if (isCSV || result.ErrS == choiceError || result.ErrS == kOperationCanceledByUser)
      return result.ErrS;
    return FileError(path, result.ErrS);
  }
  // The file may have been read without trouble while the cell reader met an error of its own.
  return reader.Error();
}

QString ReadLibraryWorkbook(TImportContext& context, TImportDataSource& source,
                            TFunctionsLibrary& library) {
  // The counterpart of ReadSheet for the functions library, which delivers texts only. Its calls
  // put either the result or the error text into the same argument, which is why a failed call
  // returns name or cell as the error.
  QString text;
  int sheetCount = 0;
  if (!library.GetPagesCount(sheetCount, text)) return text;
  QStringList names;
  for (int i = 0; i < sheetCount; ++i) {
    QString name;
    if (!library.GetPageName(i, name)) return name;
    names.append(name);
  }
  int sheetIndex = -1;
  QString error;
  // Passes TakeFirst as the answer for an unpicked sheet, where ReadSheet passes Cancel.
  switch (ChooseSheet(source, names, UnpickedSheetAnswer(context, TUnpickedSheet::TakeFirst),
                      sheetIndex, error)) {
    case TSheetChoice::Chosen:
      break;
    case TSheetChoice::Failed:
      return error;
    case TSheetChoice::Cancelled:
      return kOperationCanceledByUser;
    case TSheetChoice::NamesOnly:
      return {};
  }
  int rowCount = 0;
  int columnCount = 0;
  // The page has to be set before its rows and columns are counted. The chain stops at the first
  // failure, so text holds the error of that call.
  if (!library.SetPage(sheetIndex, text) || !library.GetRowCount(rowCount, text) ||
      !library.GetColCount(columnCount, text))
    return text;
  columnCount = std::min(columnCount, kMaxColumns);
  Progress::SetMaxMinPos(rowCount, 0, true);

  TTextRowReader rows(context, source);
  QStringList texts;
  for (int row = 0; row < rowCount; ++row) {
    texts.clear();
    for (int col = 0; col < columnCount; ++col) {
      QString cell;
      if (!library.GetCell(row, col, cell)) return cell;
      texts.append(ReplaceOfficeEscapes(cell));
    }
    // There is no stored number to fall back on here, so typed fields are parsed from the cell's
    // text.
    const auto valueOf = [&texts](int col, const TFieldProps& field) {
      return TextToFieldValue(texts[col], field);
    };
    TDataRec* record = nullptr;
    if (!rows.ReadSheetRow(row + 1, texts, valueOf, record, error)) break;
    if (record) Progress::IncPos(1);
  }
  return error;
}

}  // namespace

QString LoadOfficeFileByFunctionsLibrary(TImportContext& context) {
  TImportDataSource* source = context.GetDataSource();
  if (!source) return QStringLiteral("No data source to read.");
  // Lists left by an earlier attempt are dropped, as this function also runs after the workbook
  // reader has failed partway.
  source->DataFieldsLoadedFromSource.clear();
  source->FieldIndexesToSkip.clear();
  const QString path = source->LoadPath;
  TFunctionsLibrary library;
  // Carries the path into OpenFile and the error text out of it.
  QString text = path;
  try {
    if (!library.OpenFile(text, TFunctionsLibrary::kKindWorkbook, QString(), QString(), QString()))
      return FileError(path, text);
  } catch (...) {
    const QString error = ReadFileError(path);
    AddToLog(error + u' ' + CurrentExceptionMessage(), lmtError);
    return error;
  }
  QString error;
  // Reading has its own try block, so CloseFile is reached whether it returns or throws. The text
  // from closing is dropped and cannot hide a reading error.
  try {
    error = ReadLibraryWorkbook(context, *source, library);
  } catch (...) {
    error = FileError(path, CurrentExceptionMessage());
  }
  QString closing;
  library.CloseFile(closing);
  return error;
}

// Bytes given in data are read in place of the file, and a given fileName takes precedence over
// the source's LoadPath in choosing the reader.
QString LoadOfficeFile(TImportContext& context, const QString& fileName, const QByteArray* data) {
  TImportDataSource* source = context.GetDataSource();
  if (!source) return QStringLiteral("No data source to read.");
  source->DataFieldsLoadedFromSource.clear();
  source->FieldIndexesToSkip.clear();
  const QString path = fileName.isEmpty() ? source->LoadPath : fileName;
  const TAllImportSettingsTypes* kinds = AllImportSettingsTypesMain();
  const bool isCSV = kinds && source->IsKind(kinds->edtCSV);
  // Without the table of kinds neither flag is set, and the file's ending alone decides. CSV and
  // Google Sheets sources are exempt from the ending test.
  const bool isGoogleSheet = kinds && source->IsKind(kinds->edtGoogleSheet);
  if (!isCSV && !isGoogleSheet && !IsReadByWorkbookReader(path)) {
    LogAlternativeReader(path);
    return LoadOfficeFileByFunctionsLibrary(context);
  }
  // This route has no second attempt: its error is final.
  if (isCSV || source->DoNotUseExcelFormatting)
    return ReadVirtual(context, *source, path, data, isCSV);

  TWorkbook book;
  QString failure;
  auto& records = context.PrintData->Items;
  // Remembers how many records there were, so that after an exception only the rows of this
  // attempt are removed. Without that, the functions library would add the same rows a second
  // time.
  const size_t before = records.size();
  try {
    const TResult opened = data ? book.OpenData(*data) : book.Open(path);
    if (opened.IsOk()) {
      int sheetIndex = -1;
      QString error = ReadSheet(context, *source, book, sheetIndex);
      // An error text from ReadSheet, such as a cancelled load, is returned as it is. Only a
      // workbook that does not open or an exception leads on to the functions library.
      if (!error.isEmpty()) return error;
      if (sheetIndex >= 0) FillCellAddressFields(context, *source, book, sheetIndex);
      return {};
    }
    failure = opened.ErrS;
  } catch (...) {
    failure = CurrentExceptionMessage();
    // The functions library reads the sheet again from its start.
    if (records.size() > before) records.resize(before);
  }
  // What the workbook reader cannot read, the functions library tries.
  AddToLog(QStringLiteral("Error reading office file \"") + path + QStringLiteral("\". Error=") +
               failure,
           lmtError);
  LogAlternativeReader(path);
  return LoadOfficeFileByFunctionsLibrary(context);
}

}  // namespace kp
