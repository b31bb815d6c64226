// Delimited text: the spreadsheet layer's reader under every delimiter, quote and encoding
// choice, and an inline CSV source imported into print data (headers row, row limits, field
// list). The first two bytes choose the options; the rest is the text.
#include "FuzzSupport.h"

#include "model/settings/AppSettings.h"
#include "platform/spreadsheet/Workbook.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportData.h"
#include "printdata/ImportDataSource.h"
#include "support/TestCoreObjects.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>

namespace {

const QChar kDelimiters[] = {u',', u';', u'\t', u'|', QChar()};
const QChar kQuotes[] = {u'"', u'\'', QChar()};
const int kCodePages[] = {0, 65001, 1200, 1201, 1252, 1251, 932, 437};

std::unique_ptr<QTemporaryDir> dataFolder;

void ReadWorkbook(const QByteArray& bytes, const kp::TOpenOptions& options) {
  kp::TWorkbook book;
  if (!book.OpenData(bytes, options).IsOk() || book.SheetCount() == 0) return;
  const kp::TSheet& sheet = book.Sheet(0);
  const int rows = std::min(sheet.RowCount(), 64);
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < 16; ++col) book.DisplayText(0, row, col);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kp::fuzz::InitFuzzing(false);
  // Never destroyed, as the application object is not; held where the leak check sees it.
  static auto* objects = new kp::test::TTestCoreObjects;
  objects->Fields();
  objects->FormulaFunctions();
  objects->Tables();
  objects->ImportSettingsTypes();
  // In the working folder, which scripts/fuzz.sh gives each target.
  dataFolder =
      std::make_unique<QTemporaryDir>(QDir::currentPath() + QStringLiteral("/data-XXXXXX"));
  kp::TAppSettings& settings = objects->Settings();
  settings.ProgramVersion = 2634;
  settings.Locations.Folders.Data = dataFolder->path() + u'/';
  settings.MachineKeyFileName = dataFolder->path() + QStringLiteral("/machine.key");
  settings.Locations.Folders.History = dataFolder->path() + QStringLiteral("/History/");
  settings.InitDefaultLocations();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t choice = data[0];
  const std::uint8_t rows = data[1];
  const QByteArray bytes = kp::fuzz::Bytes(data + 2, size - 2);

  kp::TOpenOptions options;
  options.format = kp::TSpreadsheetFormat::sfDelimitedText;
  options.text.delimiter = kDelimiters[choice % std::size(kDelimiters)];
  options.text.quote = kQuotes[(choice / 8) % std::size(kQuotes)];
  options.text.codePage = kCodePages[(choice / 32) % std::size(kCodePages)];
  options.text.detectByteOrderMark = (rows & 0x80) != 0;
  ReadWorkbook(bytes, options);

  kp::TImportContext context;
  auto& items = context.ImportSettings->Items;
  items.push_back(std::make_unique<kp::TImportDataSource>(context.ImportSettings.get()));
  kp::TImportDataSource& source = *items.back();
  source.SetImportSettingsType(kp::AllImportSettingsTypesMain()->edtCSV);
  source.InitEncodingID();
  source.ConnStr = QString::fromUtf8(bytes);
  source.IsInline = true;
  source.FieldsDelimiter =
      options.text.delimiter.isNull() ? QString() : QString(options.text.delimiter);
  source.FieldsQuoteChar = options.text.quote.isNull() ? QString() : QString(options.text.quote);
  source.HeadersRow = rows & 0x03;
  source.DataFirstRow = (rows >> 2) & 0x03;
  source.DataLastRow = (rows >> 4) & 0x07;
  kp::ImportData(context, 0, false);
  return 0;
}
