#include "SettingsTestSupport.h"

#include "model/SharedCounter.h"
#include "model/data/DataPrintHelpers.h"
#include "model/data/DataRec.h"
#include "model/settings/PageRanges.h"

#include <QDateTime>
#include <QSysInfo>

#include "support/LocalHttpServer.h"

#include <map>
#include <mutex>
#include <string>

namespace kp {
namespace {

TEST(PageRanges, ParseAndWriteBack) {
  struct Case {
    const char* text;
    QList<int> pages;
  };
  const Case cases[] = {
      {"1-3, 5, 7-*", {1, 2, 3, 5, 7, 8, 9}},
      {"*-2", {}},
      {"3-3", {3}},
      {"5-2", {}},
      {"a,,", {}},
      {"1-2-3, -4, 2, 2", {2, 2}},
      {"0, *", {0, 9}},
      {"4 - 5", {4, 5}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePageRanges(c.text, 9), c.pages) << c.text;
  EXPECT_EQ(ParsePageRanges("1-2147483647", 9).size(), kMaxParsedPages);

  EXPECT_EQ(PageListToRangeText({1, 2, 3, 5, 9}, 9), "1-3, 5, *");
  EXPECT_EQ(PageListToRangeText({9, 8, 1}, 9), "1, 8-*");
  EXPECT_EQ(PageListToRangeText({}, 9), "");
  QList<int> scattered;
  for (int i = 0; i < 1001; ++i) scattered.append(i * 2);
  EXPECT_EQ(PageListToRangeText(scattered, 0), "");
}

class HelpersTest : public SettingsTest {};

TEST_F(HelpersTest, PrinterDisplayNames) {
  EXPECT_EQ(GetPrinterDisplayName("\\\\srv\\Label", false), "Label (srv)");
  EXPECT_EQ(GetPrinterDisplayName("\\\\srv", false), "\\\\srv");
  EXPECT_EQ(GetPrinterDisplayName("\\\\abcd", false), "\\\\abcd");
  EXPECT_EQ(GetPrinterDisplayName("Zebra", true), "Zebra (network device)");
  EXPECT_EQ(GetPrinterDisplayName("Zebra", false),
            "Zebra (" + QSysInfo::machineHostName().left(51) + ")");
  EXPECT_EQ(FormatPrinterAndTarget("P", false, "D:\\out\\a.prn"), "P > D:");
  EXPECT_EQ(FormatPrinterAndTarget("P", false, "\\\\files\\share\\a.prn"), "P > \\\\files");
  EXPECT_EQ(FormatPrinterAndTarget("P", false, "/tmp/a.prn"), "P > /tmp/a.prn");
  EXPECT_EQ(FormatPrinterAndTarget("P", true, "a.b"), "P (network device)");
}

TEST_F(HelpersTest, FieldsAndLines) {
  TFieldProps field;
  for (const char* name : {"Barcode", "code", "BAR-CODE"}) {
    field.SetTemplateVarName(name);
    EXPECT_TRUE(IsBarcodeFieldByName(field)) << name;
  }
  field.SetTemplateVarName("Article");
  EXPECT_FALSE(IsBarcodeFieldByName(field));
  field.SetTemplateVarAlias("barcode");
  EXPECT_TRUE(IsBarcodeFieldByName(field));
  field.SetTemplateVarName("");
  field.SetTemplateVarAlias("");
  EXPECT_FALSE(IsBarcodeFieldByName(field));

  fields->GetOrAddField("Article", "", ptString, fptCatalogField)->Caption = "Item";
  EXPECT_EQ(GetFieldCaption("Article"), "Item");
  EXPECT_EQ(GetFieldCaption("Unknown"), "Unknown");
  EXPECT_EQ(GetDataTypeCaption(ptInteger), "Number");
  EXPECT_EQ(GetDataTypeCaption(ptParam), "Data field");
  EXPECT_EQ(GetDataTypeCaption(ptBLOB), "");
  EXPECT_EQ(DBFieldTypeToDataType(dbkLargeint), ptInteger);
  EXPECT_EQ(DBFieldTypeToDataType(dbkTimeStampOffset), ptDate);
  EXPECT_EQ(DBFieldTypeToDataType(dbkFMTBcd), ptFloat);
  EXPECT_EQ(DBFieldTypeToDataType(dbkBlob), ptBLOB);
  EXPECT_EQ(DBFieldTypeToDataType(dbkOraClob), ptString);

  QStringList lines{" Zebra ", "", "zebra", "HP", "  ", "ZEBRA*"};
  RemoveEmptyAndDuplicateLines(lines);
  EXPECT_EQ(lines, QStringList({"Zebra", "HP", "ZEBRA*"}));
}

TEST_F(HelpersTest, CommonDynamicValues) {
  settings->Users.CurrentUser->Location = "/data/Users/operator.json";
  TLabelDynamicFacts label;
  label.PrinterName = "Zebra";
  label.Location = "/data/Labels/price.ktpl";
  label.DesignName = "Front";
  label.CreateDate = 46000.5;
  TDataRec record;
  FillCommonDynamicValues(&record, &label, nullptr);
  EXPECT_EQ(record.ValuesCount(), 0);
  FillCommonDynamicValues(&record, &label, settings);
  EXPECT_EQ(record.GetValue(fields->selectedPrinter), QVariant("Zebra"));
  EXPECT_EQ(record.GetValue(fields->UserName), QVariant("operator"));
  EXPECT_EQ(record.GetValue(fields->labelName), QVariant("price"));
  EXPECT_EQ(record.GetValue(fields->designName), QVariant("Front"));
  EXPECT_EQ(QDateTimeToDateTime(record.GetValue(fields->LabelCreateDate).toDateTime()), 46000.5);
}

// A counter service on 127.0.0.1 that keeps its counters in memory.
class CounterServer {
 public:
  CounterServer() : server_([this](const test::HttpRequest& request) { return Answer(request); }) {}
  QString Address() const { return QString::fromStdString(server_.Url("/api/")); }
  std::string LastPath() {
    const auto requests = server_.Requests();
    return requests.empty() ? std::string() : requests.back().target;
  }

 private:
  test::HttpReply Answer(const test::HttpRequest& request) {
    std::lock_guard lock(countersLock_);
    const std::string& method = request.method;
    const Json body = Json::parse(request.body, nullptr, false);
    const std::string prefix = "/api/counters/";
    Json answer;
    std::string name = request.target.substr(prefix.size());
    const bool reserve = name.size() > 8 && name.ends_with("/reserve");
    if (reserve) name.resize(name.size() - 8);
    if (name == "broken") {
      return test::HttpReply::Text(Json{{"error", "Counter store is read-only"}}.dump(), 500, "X");
    } else if (name == "odd") {
      answer = {{"value", 1}};
    } else if (method == "GET") {
      answer = {{"startNumber", counters_[name]}};
    } else if (method == "PUT") {
      counters_[name] = body["startNumber"].get<qint64>();
      answer = {{"startNumber", counters_[name]}};
    } else if (reserve) {
      answer = {{"startNumber", counters_[name]}};
      counters_[name] += body["range"].get<qint64>();
    } else {
      return test::HttpReply::Text({}, 404, "X");
    }
    return test::HttpReply::Text(answer.dump());
  }

  std::mutex countersLock_;  // guards counters_
  std::map<std::string, qint64> counters_;
  test::LocalHttpServer server_;  // last: stopped before the counters go
};

TEST_F(HelpersTest, SharedCounterReadSetAndReserve) {
  ScopedLog log(DataPath("log.log"));
  CounterServer server;
  SetSharedCounterServiceAddress(server.Address());
  const QString name = "G1_D1_7 a/b";
  qint64 start = 0;
  ASSERT_EQ(SetSharedCounterStartNumber(name, start, false, 0), "");
  EXPECT_EQ(start, 0);
  EXPECT_EQ(server.LastPath(), "/api/counters/G1_D1_7%20a%2Fb");  // one escaped segment
  start = 100;
  ASSERT_EQ(SetSharedCounterStartNumber(name, start, true, 0), "");
  ASSERT_EQ(SetSharedCounterStartNumber(name, start, true, 25), "");
  EXPECT_EQ(start, 100);
  ASSERT_EQ(SetSharedCounterStartNumber(name, start, false, 0), "");
  EXPECT_EQ(start, 125);

  EXPECT_EQ(SetSharedCounterStartNumber("broken", start, true, 0), "Counter store is read-only");
  EXPECT_FALSE(SetSharedCounterStartNumber("odd", start, false, 0).isEmpty());
  SetSharedCounterServiceAddress("http://127.0.0.1:1");
  EXPECT_FALSE(SetSharedCounterStartNumber(name, start, false, 0).isEmpty());
  SetSharedCounterServiceAddress("");

  const QString text = log.Text();
  EXPECT_TRUE(text.contains("Set new start number for counter \"G1_D1_7 a/b\" to 100."));
  EXPECT_TRUE(
      text.contains("Set new start number for counter \"G1_D1_7 a/b\". Range: 25. "
                    "Previous start number: 100. New start number: 125."));
  EXPECT_TRUE(text.contains(
      "Error setting new start number for counter \"broken\": Counter store is read-only"));
  EXPECT_TRUE(text.contains("Error getting new start number for counter \"odd\":"));
}

}  // namespace
}  // namespace kp
