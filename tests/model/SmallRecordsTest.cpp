/*
 * Covers several small settings types that do not depend on one another: length units, page
 * formats, batch printing, scanned barcodes, log priorities and old ini files. Most tests build
 * their own objects and compare results directly. Only batch printing uses the settings fixture,
 * because its validation resolves a folder placeholder and looks for a real file.
 */
#include "SettingsTestSupport.h"

#include "model/settings/BatchPrintingSettings.h"
#include "model/settings/LegacyIniFile.h"
#include "model/settings/LogPriorities.h"
#include "model/settings/PageFormat.h"
#include "model/settings/ScanAndPrint.h"
#include "model/settings/UnitOfLength.h"

#include <QLocale>

namespace kp {
namespace {

TEST(UnitOfLength, FactorsAndPreviousUnit) {
  // The default locale applies to the whole process, so it is kept here and put back once both
  // objects are built. The unit is chosen in the constructor, so restoring it then changes nothing
  // for them.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  TUnitOfLengthClass us;
  EXPECT_EQ(us.UnitOfLength(), uolInch);
  // The factor converts from millimetres: 25.4 mm times 1/25.4 is 1 inch.
  EXPECT_DOUBLE_EQ(us.Factor, 1 / 25.4);
  EXPECT_EQ(us.FloatFormat, "%.5f");
  EXPECT_EQ(us.DisplayFormat, "0.00000 in");
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  TUnitOfLengthClass metric;
  QLocale::setDefault(saved);
  EXPECT_EQ(metric.UnitOfLength(), uolMM);
  metric.SetUnitOfLength(uolCM);
  EXPECT_EQ(metric.PrevUnitOfLength, uolMM);
  EXPECT_DOUBLE_EQ(metric.PrevFactor, 1.0);
  EXPECT_DOUBLE_EQ(metric.Factor, 0.1);
  EXPECT_EQ(metric.EnglishName(), "cm");
  // For a value outside the enumeration the display format falls back to millimetres, while the
  // English name becomes "unknown".
  metric.SetUnitOfLength(static_cast<TUnitOfLength>(9));
  EXPECT_EQ(metric.DisplayFormat, "0.0 mm");
  EXPECT_EQ(metric.EnglishName(), "unknown");
}

TEST(PageFormats, FindBySize) {
  TPageFormats formats;
  for (auto [name, x, y] : {std::tuple{"Zero", 0.f, 297.f}, std::tuple{"Letter", 215.9f, 279.4f},
                            std::tuple{"A4", 210.f, 297.f}}) {
    formats.Items.push_back(std::make_unique<TPageFormat>());
    formats.Items.back()->Name = name;
    formats.Items.back()->SizeMMX = x;
    formats.Items.back()->SizeMMY = y;
  }
  // A width of 210.05 is close enough to 210, but 211 is not. A true second argument also matches
  // the size turned round, so 297 x 210 finds A4. The third decides about a miss: true gives null,
  // false gives the first entry, here "Zero".
  EXPECT_EQ(formats.FindPageFormatBySize({210.05, 297}, false, true)->Name, "A4");
  EXPECT_EQ(formats.FindPageFormatBySize({297, 210}, true, true)->Name, "A4");
  EXPECT_EQ(formats.FindPageFormatBySize({211, 297}, false, true), nullptr);
  EXPECT_EQ(formats.FindPageFormatBySize({211, 297}, false, false)->Name, "Zero");
  TPageFormats copy;
  copy.Assign(formats);
  EXPECT_TRUE(copy.IsTheSame(formats));
  // Changing the copy must not reach the original, and the comparison takes Index into account.
  copy.Items[2]->Index = 4;
  EXPECT_FALSE(copy.IsTheSame(formats));
}

// Lets a test change the connection text and the file flag between two calls of Validate.
class FileSource : public IBatchPrintingDataSource {
 public:
  QString ConnectionText() const override { return connection; }
  bool IsAFile() const override { return isFile; }
  QString connection;
  bool isFile = true;
};

class BatchPrintingTest : public SettingsTest {};

TEST_F(BatchPrintingTest, Validate) {
  TBatchPrintingSettings batch;
  EXPECT_EQ(batch.Validate(), "ImportDataSource is null.");
  FileSource source;
  source.connection = " [PrintData]/batch.csv ";
  source.isFile = false;
  batch.DataSource = &source;
  // Validate also corrects the settings: 100 is raised to the minimum of 300, while 301 is kept.
  // This happens even when it returns an error, and so does resolving [PrintData] into
  // CurrentFilePath.
  batch.PollingInterval = 100;
  EXPECT_EQ(batch.Validate(), "Batch printing is only available if the data source is a file.");
  EXPECT_EQ(batch.PollingInterval, 300);
  EXPECT_EQ(batch.CurrentFilePath, settings->Locations.Folders.PrintData + "/batch.csv");

  source.isFile = true;
  batch.PollingInterval = 301;
  // The message quotes the trimmed connection text with its placeholder, not the resolved path.
  EXPECT_EQ(batch.Validate(), "File \"[PrintData]/batch.csv\" does not exist.");
  EXPECT_EQ(batch.PollingInterval, 301);
  WriteBytes(batch.CurrentFilePath, "a;b\r\n");
  EXPECT_EQ(batch.Validate(), "");
  batch.TrackingType = 1;
  EXPECT_EQ(batch.Validate(), "Folder \"\" does not exist.");
  batch.FolderPath = "/no/such/folder";
  EXPECT_EQ(batch.Validate(), "");

  // A tracking type without a name is written as an empty string.
  batch.TrackingType = 5;
  Json obj = Json::object();
  batch.ToJSON(obj);
  EXPECT_EQ(obj.dump(),
            R"({"trackingType":"","changeDetectionType":"byModifiedDateTime",)"
            R"("fileActionAfterPrinting":"delete","pollingInterval":301,)"
            R"("folderPath":"/no/such/folder","showBatchPrintConfirmationDialog":true})");
}

TEST(ScanAndPrint, ClearAndCaptions) {
  TScanAndPrint scan;
  // A new object has quantity 0, but Clear sets it to 1.
  EXPECT_EQ(scan.QuantityToPrint, 0);
  scan.ScannedBarcodeList.Items.push_back(std::make_unique<TScannedBarcode>());
  scan.Clear();
  EXPECT_EQ(scan.QuantityToPrint, 1);
  EXPECT_TRUE(scan.ScannedBarcodeList.Items.empty());
  TScannedBarcode barcode;
  barcode.Status = 2;
  EXPECT_EQ(barcode.GetStatusCaption(), "Not found.");
  barcode.Status = 5;
  EXPECT_EQ(barcode.GetStatusCaption(), "");
}

TEST(LogPriorities, TextForm) {
  // Each name stands for one bit, info 1, warn 2 and error 4, so info and error give 5 and the
  // blank entry adds nothing. Names are case-sensitive, hence 0 for "INFO".
  EXPECT_EQ(StrToLogPriorities("info, ,error"), 5);
  EXPECT_EQ(StrToLogPriorities("INFO"), 0);
  EXPECT_EQ(LogPrioritiesToStr(7), "info,warn,error");
  EXPECT_EQ(LogPrioritiesToStr(2), "warn");
}

TEST(LegacyIniFile, WindowsRules) {
  QTemporaryDir dir;
  const QString path = dir.filePath("x.ini");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The byte order mark of little-endian UTF-16. The text below is written in the byte order of
  // the machine, so it matches the mark only on a little-endian one.
  file.write("\xFF\xFE");
  const QString text =
      "[System]\r\nName = 'Grüße, Welt'\r\nNumber=$1F\r\nBad=12x\r\nName=second\r\n";
  file.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  file.close();
  TLegacyIniFile ini;
  ASSERT_EQ(ini.Load(path), "");
  // Section and key ignore case, the surrounding quotes are removed, and the first of two equal
  // keys wins, so "second" is not returned.
  EXPECT_EQ(ini.ReadString("SYSTEM", "name", ""), "Grüße, Welt");
  // A leading $ marks a hexadecimal number: 1F is 16 + 15 = 31.
  EXPECT_EQ(ini.ReadInteger("system", "Number", 0), 31);
  // "12x" is not read as 12; a value that is not a number throughout gives the default, just like
  // a missing key.
  EXPECT_EQ(ini.ReadInteger("system", "Bad", 7), 7);
  EXPECT_EQ(ini.ReadInteger("system", "Missing", 7), 7);
  EXPECT_FALSE(ini.Load(dir.filePath("none.ini")).isEmpty());
}

}  // namespace
}  // namespace kp
