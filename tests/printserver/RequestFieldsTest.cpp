// Print requests as the print server's triggers run them, each with records of 2,000 field names
// never seen before: the fields live as long as their request, so ten such requests leave the
// field catalogue as the first one left it (the tenth is then no slower than the first).
#include "print/OutputTestSupport.h"

#include "foundation/JsonHelpers.h"
#include "model/data/AllFieldsMain.h"
#include "model/requests/APIParams.h"
#include "print/job/PrintHelper.h"
#include "print/job/PrintLayer.h"
#include "print/job/PrintResult.h"

namespace kp {
namespace {

class RequestFieldsTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    objects.PrintLayer();
  }
};

TEST_F(RequestFieldsTest, TheFieldsOfARequestsRecordsGoWithTheRequest) {
  ASSERT_NO_FATAL_FAILURE(UsePrintHistory());
  const QString label = SaveNameLabel(QStringLiteral("Fields"));
  TAllFieldsMain& catalogue = objects.Fields();
  const auto print = [&](int request) {
    Json record = Json::object();
    record["Name"] = "Ada";
    record["PrintQuantity"] = "1";
    for (int k = 0; k < 2000; ++k)
      record[QStringLiteral("new%1_%2").arg(request).arg(k).toStdString()] = k;
    Json body = Json::object();
    body["label"] = label.toStdString();
    body["printer"] = "printToPdf";
    body["enableUI"] = false;
    body["outputFile"] = QString(out + QStringLiteral("%1.pdf").arg(request)).toStdString();
    body["printData"] = Json::object({{"source", "ready"}, {"data", Json::array({record})}});
    TAPIParams params;
    EXPECT_EQ(params.FromJSONText(QString::fromStdString(body.dump())), QString());
    const TPrintResult result =
        TPrintHelper::RunPrintOperation(TPrintHelper::TPrintConfig::Init().WithAPIParams(&params));
    EXPECT_TRUE(result.IsOK()) << request << ": " << result.ErrS().toStdString();
  };
  print(0);
  const int afterFirst = catalogue.Count();
  for (int request = 1; request < 10; ++request) print(request);
  EXPECT_EQ(catalogue.Count(), afterFirst);
  EXPECT_EQ(catalogue.TransientFieldCount(), 0);
  EXPECT_EQ(catalogue.GetFieldByTemplateVarName(QStringLiteral("new9_1")), nullptr);
}

}  // namespace
}  // namespace kp
