#include "PrintDataTestSupport.h"

#include "printdata/JSONPrintDataReader.h"

namespace kp {
namespace {

class JSONPrintDataReaderTest : public PrintDataTest {
 protected:
  QString ReadFile(const QByteArray& bytes, int codePage) {
    TImportDataSource& source = AddSource(kinds->edtJSON);
    source.DataFieldsLoadedFromSource.push_back(fields->PrintQuantity);  // from a load before
    const QString error = ReadPrintDataFromJSONFile(
        *context.PrintData, &source, WriteFile(QStringLiteral("data.json"), bytes), codePage);
    loaded = static_cast<int>(source.DataFieldsLoadedFromSource.size());
    return error;
  }
  int loaded = 0;
};

// A file that holds an array is read one record at a time, any other one whole; both ways
// give the same records and the same errors, and a text that is no JSON adds no field.
TEST_F(JSONPrintDataReaderTest, FilesOfRecordsInEveryForm) {
  struct Case {
    const char* name;
    QByteArray bytes;
    int codePage;
    const char* error;
    const char* names;  // the Name column
    int loaded;         // fields loaded from the source
  };
  const Case cases[] = {
      {"array", R"([{"Name":"a"},{"Name":"b","N":2}])", 65001, "", "a|b", 2},
      {"byte-order mark", "\xEF\xBB\xBF\n [{\"Name\":\"a\"}]", 65001, "", "a", 1},
      {"request", R"({"printData":{"source":"ready","data":[{"Name":"r"}]}})", 65001, "", "r", 1},
      {"bytes that are no UTF-8 are read leniently", "[{\"Name\":\"caf\xE9\"}]", 65001, "",
       "caf\xEF\xBF\xBD", 1},
      {"code page", "[{\"Name\":\"caf\xE9\"}]", 1252, "", "caf\xC3\xA9", 1},
      {"an element that is no object", R"([{"Name":"a"},5])", 65001,
       "Error reading JSON: A print-data record is not an object.", "", 1},
      {"cut short", R"([{"Name":"a"},{"Fresh":)", 65001, "Error parsing JSON", "", 0},
      {"empty", "", 65001, "Error parsing JSON", "", 0},
  };
  for (const Case& c : cases) {
    context.ImportSettings->Items.clear();
    context.PrintData->Clear();
    EXPECT_EQ(ReadFile(c.bytes, c.codePage), QString::fromUtf8(c.error)) << c.name;
    EXPECT_EQ(Column(QStringLiteral("Name")), QString::fromUtf8(c.names)) << c.name;
    EXPECT_EQ(loaded, c.loaded) << c.name;
  }
  EXPECT_EQ(Field(QStringLiteral("Fresh")), nullptr);
  EXPECT_EQ(fields->GetFieldByTemplateVarName(QStringLiteral("N"))->FieldDataType(), ptFloat);
}

}  // namespace
}  // namespace kp
