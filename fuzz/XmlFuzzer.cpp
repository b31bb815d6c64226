// XML print data: the repeated elements under the root or a named array element, with nested
// detail records, and the Loftware print job. The first byte chooses the options; the rest is
// the text.
#include "FuzzSupport.h"

#include "model/data/DataRecords.h"
#include "model/data/RecordDetailsSettings.h"
#include "printdata/ImportDataSource.h"
#include "printdata/ImportSettings.h"
#include "printdata/XMLPrintDataReader.h"
#include "support/TestCoreObjects.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kp::fuzz::InitFuzzing(false);
  // Never destroyed, as the application object is not; held where the leak check sees it.
  static auto* objects = new kp::test::TTestCoreObjects;
  objects->Fields();
  objects->ImportSettingsTypes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t choice = data[0];
  const QString text = kp::fuzz::Text(data + 1, size - 1);
  {
    kp::TDataRecords records;
    kp::ReadLoftwareXMLText(records, nullptr, text);
  }
  kp::TImportSettings settings;
  kp::TRecordDetailsSettings& details = settings.PrintDataSettings->RecordDetailsSettings;
  details.SetEnabled((choice & 1) != 0);
  details.SetGenerationMethod(kp::dgmNestedRecords);
  details.SetDetailsArrayName(QStringLiteral("lines"));
  kp::TImportDataSource source(&settings);
  if (choice & 2) source.PrintDataArrayName = QStringLiteral("items");
  source.DataFirstRow = (choice >> 2) & 0x03;
  source.DataLastRow = (choice >> 4) & 0x07;
  kp::TDataRecords records;
  kp::ReadXMLText(records, &source, text);
  return 0;
}
