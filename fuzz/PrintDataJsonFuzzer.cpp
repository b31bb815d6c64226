// JSON print data: an array of records, the array a data source names, or a whole request.
#include "FuzzSupport.h"

#include "model/data/DataRecords.h"
#include "printdata/ImportDataSource.h"
#include "printdata/ImportSettings.h"
#include "printdata/JSONPrintDataReader.h"
#include "support/TestCoreObjects.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kp::fuzz::InitFuzzing(false);
  // Never destroyed, as the application object is not; held where the leak check sees it.
  static auto* objects = new kp::test::TTestCoreObjects;
  objects->Fields();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = kp::fuzz::Text(data, size);
  {
    kp::TDataRecords records;
    kp::ReadPrintDataFromJSONText(records, nullptr, text, false);
  }
  kp::TImportSettings settings;
  kp::TImportDataSource source(&settings);
  source.PrintDataArrayName = QStringLiteral("items");
  kp::TDataRecords records;
  kp::ReadPrintDataFromJSONText(records, &source, text, false);
  return 0;
}
