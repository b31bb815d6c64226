/*
 * Feeds print requests to the parameter object as JSON text, as request files and as URL queries,
 * and checks the fields they fill. JSON is read in one of two dialects chosen by APIVersion, where
 * 0 lets the keys decide. The JSON readers report a problem as returned text, empty on success,
 * while the query reader throws EConvertError. A query is first kept by name in Options and then
 * read into the fields, so a test can look at either stage.
 */
#include "ModelTestSupport.h"

#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "model/requests/APIParams.h"

#include <QTemporaryDir>
#include "model/data/AllFieldsMain.h"

namespace kp {
namespace {

class APIParamsTest : public ModelTest {
 protected:
  // Returns the error text of FromJSON, which is empty on success. Text that is not valid JSON has
  // to go through FromJSONText instead, which reports the parse error.
  QString Read(const char* json) { return params.FromJSON(Json::parse(json)); }
  static QString Fixture(const char* name) {
    return QStringLiteral(KP_TEST_DATA_DIR "/") + QString::fromLatin1(name);
  }
  TAPIParams params;
};

TEST_F(APIParamsTest, Version2Body) {
  // Values are taken loosely: the number 5 becomes the text "5", the text "3" becomes the number
  // 3, and 1 or "true" counts as true. Names such as "Force" and "READY" match in any case, and
  // the unknown usage "x" falls back to dsuAuto.
  ASSERT_EQ(Read(R"({"label": "Box", "printQuantity": 5, "printer": "printToPdf",
                     "printData": {"source": "READY", "data": [{"Item": "A1"}, {"Item": "B2"}]},
                     "dataSourceUsage": {"label": "deny", "import": "Force", "dataEntry": "x"},
                     "dataEntryOptions": {"repeatDataEntry": "TRUE"},
                     "printOptions": {"copies": "3"},
                     "outputFile": "/tmp/out.pdf", "simulatePrint": 1, "enableUI": true,
                     "asyncPrintMode": "false", "returnPrintResult": "true"})"),
            "");
  EXPECT_EQ(params.LabelName, "Box");
  EXPECT_EQ(params.PrintQuantity, "5");
  // The request uses the public name printToPdf; the field holds the internal name of the built-in
  // printer.
  EXPECT_EQ(params.PrinterName, "KestrelpadBuildInPrinter_PDF");
  EXPECT_EQ(params.PrintDataSource, pdsReady);
  ASSERT_TRUE(params.PrintData);
  EXPECT_EQ(params.PrintData->Count(), 2);
  EXPECT_EQ(params.LabelUsage, dsuDeny);
  EXPECT_EQ(params.ImportUsage, dsuForce);
  EXPECT_EQ(params.DataEntryUsage, dsuAuto);
  EXPECT_TRUE(params.RepeatDataEntry);
  ASSERT_TRUE(params.PrintOptions);
  EXPECT_EQ(params.PrintOptions->Copies.Get(), 3);
  EXPECT_EQ(params.OutputFile, "/tmp/out.pdf");
  EXPECT_TRUE(params.SimulatePrint);
  EXPECT_TRUE(params.EnableUI);
  EXPECT_FALSE(params.AsyncPrintMode);
  EXPECT_TRUE(params.ReturnPrintResult);
}

TEST_F(APIParamsTest, Version1Body) {
  // Must be set before reading, because it selects the key names: version 1 takes the label from
  // templateName and ignores the label key of version 2.
  params.APIVersion = 1;
  ASSERT_EQ(Read(R"({"templateName": "Box", "printerName": "Office Laser",
                     "dataSource": {"sourceType": "template", "readyData": "x"},
                     "fileName": "out.png", "showProgress": true, "label": "ignored"})"),
            "");
  EXPECT_EQ(params.LabelName, "Box");
  EXPECT_EQ(params.PrinterName, "Office Laser");
  // In version 1 the source type "template" stands for an import, so readyData is not used even
  // though it is present.
  EXPECT_EQ(params.PrintDataSource, pdsImport);
  EXPECT_TRUE(params.Data.isEmpty());  // version 1 has no data key for an import
  EXPECT_EQ(params.OutputFile, "out.png");
  EXPECT_TRUE(params.EnableUI);

  TAPIParams pdf;
  pdf.APIVersion = 1;
  pdf.FromJSON(Json::parse(R"({"dataSource": {"sourceType": "PdfFile", "pdfFile": "a.pdf"}})"));
  EXPECT_EQ(pdf.PrintDataSource, pdsPdf);
  EXPECT_EQ(pdf.PDFFile, "a.pdf");
}

TEST_F(APIParamsTest, PrintDataSourceNamesByVersion) {
  struct Case {
    int version;
    const char* name;
    TPrintDataSource expected;
  };
  // Each version knows only its own names, compared without regard to case: "ready" works in
  // version 2 and "readydata" in version 1. The name of the other version gives pdsUnknown, not an
  // error.
  const Case cases[] = {{2, "READY", pdsReady},
                        {2, "readyData", pdsUnknown},
                        {2, "importLocation", pdsImportLocation},
                        {2, "Pdf", pdsPdf},
                        {2, "label", pdsLabel},
                        {1, "template", pdsImport},
                        {1, "ready", pdsUnknown},
                        {1, "readydata", pdsReady}};
  for (const auto& c : cases) {
    params.APIVersion = c.version;
    EXPECT_EQ(params.StrToPrintDataSource(c.name), c.expected) << c.version << " " << c.name;
  }
}

TEST_F(APIParamsTest, DialectDetection) {
  // With 0 the version is found from the keys. printData decides for version 2 here, although the
  // dataSource key of version 1 is present too.
  params.APIVersion = 0;
  ASSERT_EQ(Read(R"({"label": "B", "dataSource": {}, "printData": {"source": "label",
                     "data": "x"}})"),
            "");
  EXPECT_EQ(params.APIVersion, 2);
  EXPECT_EQ(params.LabelName, "B");
  EXPECT_EQ(params.Data, "x");

  TAPIParams missing;
  missing.APIVersion = 0;
  // Without a data object the request is rejected before any field is filled, so the label stays
  // empty.
  EXPECT_EQ(missing.FromJSON(Json::parse(R"({"label": "B"})")), "printData object is missing.");
  EXPECT_TRUE(missing.LabelName.isEmpty());
}

TEST_F(APIParamsTest, BareArrayIsPrintDataOnly) {
  params.LabelName = "Kept";
  // An array at the top level is taken as the records themselves; the label set before and the
  // print data source are left alone.
  ASSERT_EQ(Read(R"([{"Item": "A1"}])"), "");
  ASSERT_TRUE(params.PrintData);
  EXPECT_EQ(params.PrintData->Count(), 1);
  EXPECT_EQ(params.LabelName, "Kept");
  EXPECT_EQ(params.PrintDataSource, pdsUnknown);
}

TEST_F(APIParamsTest, BodyOverridesItsRequestQuery) {
  // The query inside "request" is read first and the other keys are laid over it: label goes from
  // "a" to "b", while printQuantity stays 2 because the body does not name it. Options still shows
  // the query's own "a".
  ASSERT_EQ(Read(R"({"request": "/labels/print?label=a&printQuantity=2", "label": "b"})"), "");
  EXPECT_EQ(params.LabelName, "b");
  EXPECT_EQ(params.PrintQuantity, "2");
  EXPECT_EQ(params.Options.value("label"), "a");
}

TEST_F(APIParamsTest, OutputFileNameType) {
  // The marker at the start is what makes an output name a formula. Type "text" removes it, and
  // "formula" adds it if missing but does not double it.
  const QString marker = "#formula#";
  Read(R"({"outputFile": "#formula#'a'", "outputFileNameType": "text"})");
  EXPECT_EQ(params.OutputFile, "'a'");
  Read(R"({"outputFile": "#formula#'a'", "outputFileNameType": "Formula"})");
  EXPECT_EQ(params.OutputFile, marker + "'a'");
  Read(R"({"outputFile": "'a'", "outputFileNameType": "formula"})");
  EXPECT_EQ(params.OutputFile, marker + "'a'");
}

TEST_F(APIParamsTest, RequestFiles) {
  // The blanks around the path show that it is trimmed before the file is opened.
  ASSERT_EQ(params.LoadFromFile(" " + Fixture("request_v2.json") + " "), "");
  EXPECT_EQ(params.LabelName, "Box");
  EXPECT_EQ(params.PrintQuantity, "3");
  EXPECT_EQ(params.PrinterName, "KestrelpadBuildInPrinter_PDF");
  ASSERT_TRUE(params.PrintData);
  EXPECT_EQ(params.PrintData->Count(), 1);

  // Ready data given as an absolute path to a file of records.
  TAPIParams byPath;
  // When data is a text and not an array, it can be the path of a file, whose records are then
  // loaded as the print data.
  const QString body = QStringLiteral(R"({"printData": {"source": "ready", "data": "%1"}})")
                           .arg(Fixture("request_records.json"));
  ASSERT_EQ(byPath.FromJSONText(body), "");
  ASSERT_TRUE(byPath.PrintData);
  EXPECT_EQ(byPath.PrintData->Count(), 2);

  TAPIParams missing;
  // A missing file and broken JSON give different messages. The first is compared through
  // GetLangConst, so the test does not depend on the language in use.
  EXPECT_EQ(missing.LoadFromFile("/no/such/request.json"), GetLangConst("cMsg255"));
  EXPECT_EQ(missing.FromJSONText("{oops"), "Error reading JSON: Error parsing JSON");
}

TEST_F(APIParamsTest, RequestFileNamingItselfEnds) {
  QTemporaryDir dir;
  // The file names itself as the source of its data, so following the path without a limit would
  // never end. Loading has to stop with an error text.
  const QString path = dir.filePath("loop.json");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      QStringLiteral(R"({"printData": {"source": "ready", "data": "%1"}})").arg(path).toUtf8());
  // Closing writes out the buffered text; without it the file could still be empty when it is
  // loaded.
  file.close();
  EXPECT_TRUE(params.LoadFromFile(path).startsWith(GetLangConst("cMsg253")));
}

TEST_F(APIParamsTest, FieldSettingsStayWithTheRequest) {
  // The type "none" leads to ptString, and 7, which is no valid conversion, to crtNone: values
  // that do not fit fall back without failing the request.
  ASSERT_EQ(Read(R"({"fieldSettings": {"Price": {"type": "none", "alias": "Cost",
                     "valueDelimiters": ";", "convertRichTextToHTML": 7,
                     "useAsPrintQuantity": true}}})"),
            "");
  ASSERT_TRUE(params.FieldSettings);
  ASSERT_EQ(params.FieldSettings->Count(), 1);
  // Points to an entry of the list that the next Read replaces, so it is not used after that.
  const TFieldProps* price = params.FieldSettings->At(0);
  EXPECT_EQ(price->StoredTemplateVarName(), "Price");
  EXPECT_EQ(price->FieldDataType(), ptString);
  EXPECT_EQ(price->StoredTemplateVarAlias(), "Cost");
  EXPECT_EQ(price->ValueDelimiters, ";");
  EXPECT_EQ(price->ConvertRichTextToHTML, crtNone);
  EXPECT_TRUE(price->UseAsSourceForPrintQuantity);
  // The program-wide catalogue is not changed by a request.
  EXPECT_EQ(fields->GetFieldByTemplateVarName("Price"), nullptr);

  ASSERT_EQ(Read(R"({"fieldSettings": {"Qty": {}}})"), "");
  ASSERT_EQ(params.FieldSettings->Count(), 1);  // a later request replaces them
  EXPECT_EQ(params.FieldSettings->At(0)->StoredTemplateVarName(), "Qty");
}

TEST_F(APIParamsTest, QueryString) {
  // Blanks around names and values are dropped, "+" becomes a space, and "%%" stands for a single
  // percent sign. In data the "^" replaces the quotation mark, which would be awkward in an
  // address, and printOptions carries its JSON as Base64.
  params.FromURLQuery(
      "/labels/print? label=Box &printQuantity=2&simulatePrint&note=50%25+off&raw=100%%a"
      "&printer=printToImages&printDataSource=ready&data=[{^Item^:^A1^}]&enableUI=1"
      "&format=TEXT&encoding=utf-16&printOptions=eyJjb3BpZXMiOjJ9&city=K%C3%B6ln");
  EXPECT_EQ(params.LabelName, "Box");
  EXPECT_EQ(params.PrintQuantity, "2");
  // A name without "=" gets itself as value. That is not a true value, so the SimulatePrint field
  // stays false.
  EXPECT_EQ(params.Options.value("simulatePrint"), "simulatePrint");
  EXPECT_FALSE(params.SimulatePrint);
  EXPECT_EQ(params.Options.value("note"), "50% off");
  EXPECT_EQ(params.Options.value("raw"), "100%a");
  EXPECT_EQ(params.Options.value("city"), QString::fromUtf8("K\xc3\xb6ln"));
  EXPECT_EQ(params.PrinterName, "KestrelpadBuildInPrinter_Images");
  EXPECT_EQ(params.PrintDataSource, pdsReady);
  ASSERT_TRUE(params.PrintData);
  EXPECT_EQ(params.PrintData->Count(), 1);
  EXPECT_TRUE(params.EnableUI);
  EXPECT_TRUE(params.TextFormat);
  // 1200 is the Windows code page number of UTF-16 in little-endian order.
  EXPECT_EQ(params.Encoding, 1200);
  ASSERT_TRUE(params.PrintOptions);
  EXPECT_EQ(params.PrintOptions->Copies.Get(), 2);
}

TEST_F(APIParamsTest, QueryNamesAndValuesAreDecodedOnce) {
  // The query is split before it is decoded, so "%26" and "%3D" end up as plain characters inside
  // a value or a name. Decoding runs once: "a%2541" gives "a%41", and a second pass would wrongly
  // make it "aA".
  params.FromURLQuery("/labels/print?n%61me=a%2541&outputFile=b%26c.pdf&x%3Dy=1");
  EXPECT_EQ(params.Options.value("name"), "a%41");
  EXPECT_EQ(params.Options.value("x=y"), "1");
  EXPECT_EQ(params.OutputFile, "b&c.pdf");
}

TEST_F(APIParamsTest, QueryErrorsRaise) {
  // The second label raises the error while the first is already in Options. The fields are filled
  // only after the whole query has been read, so LabelName stays empty.
  EXPECT_THROW(params.FromURLQuery("?label=a&label=b"), EConvertError);
  EXPECT_EQ(params.Options.value("label"), "a");
  EXPECT_TRUE(params.LabelName.isEmpty());  // the fields are not read after an error

  TAPIParams bad;
  // A percent sign needs two hex digits after it: "%4" is cut short and "%zz" is not hex.
  EXPECT_THROW(bad.FromURLQuery("?x=%4"), EConvertError);
  EXPECT_THROW(bad.FromURLQuery("?y=%zz"), EConvertError);
  TAPIParams none;
  none.FromURLQuery("label=a");  // no query without "?"
  EXPECT_TRUE(none.Options.isEmpty());
}

TEST_F(APIParamsTest, ClassHelpers) {
  // Three ways to write JSON in a query: with "^" or a backtick in place of the quotation mark, or
  // as Base64. Surrounding blanks are dropped.
  EXPECT_EQ(TAPIParams::DecodeJSONParam(" {^copies^:2} "), R"({"copies":2})");
  EXPECT_EQ(TAPIParams::DecodeJSONParam("eyJjb3BpZXMiOjJ9"), R"({"copies":2})");
  EXPECT_EQ(TAPIParams::DecodeJSONParam("[`a`]"), R"(["a"])");
  // Built-in names are found in any case and come back from the reverse call in their fixed
  // spelling. A name that is not built in passes unchanged both ways, so real printers need no
  // entry.
  EXPECT_EQ(TAPIParams::APINameToPrinterName("printtoexcel"), "KestrelpadBuildInPrinter_Excel");
  EXPECT_EQ(TAPIParams::APINameToPrinterName("Office Laser"), "Office Laser");
  EXPECT_EQ(TAPIParams::PrinterNameToAPIName("KestrelpadBuildInPrinter_PDF"), "printToPdf");
  EXPECT_EQ(TAPIParams::PrinterNameToAPIName("Office Laser"), "Office Laser");
}

TEST_F(APIParamsTest, ClearKeepsTheRunSettings) {
  params.FromURLQuery("?label=a&printOptions={^copies^:2}");
  params.LaunchMode = lmPrint;
  params.DataFolder = "/data";
  params.PDFFile = "a.pdf";
  params.APIServerPort = 8080;
  // Clear empties what a request brought in and sets the port back to -1, but keeps the launch
  // mode, the data folder and the PDF file.
  params.Clear();
  EXPECT_TRUE(params.LabelName.isEmpty());
  EXPECT_TRUE(params.Options.isEmpty());
  EXPECT_EQ(params.APIServerPort, -1);
  // PrintOptions remains an object after clearing, only without values, so it can be used without
  // a null check.
  ASSERT_TRUE(params.PrintOptions);
  EXPECT_FALSE(params.PrintOptions->Copies.HasValue);
  EXPECT_EQ(params.LaunchMode, lmPrint);
  EXPECT_EQ(params.DataFolder, "/data");
  EXPECT_EQ(params.PDFFile, "a.pdf");
}

}  // namespace
}  // namespace kp
