/*
 * Tests small helpers used around printing data: page range text, printer names for display, field
 * and data type lookups, cleaning a list of names, and filling a record with common values. The
 * page range functions need no setup; the other tests use the shared fixture with its settings and
 * fields.
 */
#include "SettingsTestSupport.h"

#include "model/data/DataPrintHelpers.h"
#include "model/data/DataRec.h"
#include "model/settings/PageRanges.h"

#include <QDateTime>
#include <QSysInfo>

namespace kp {
namespace {

TEST(PageRanges, ParseAndWriteBack) {
  struct Case {
    const char* text;
    QList<int> pages;
  };
  // The last page is 9, which is what * stands for in "7-*" and "0, *". Parts that make no sense,
  // such as "a", "-4" or "1-2-3", and backward ranges such as "5-2" are skipped without an error.
  // Repeated pages and page 0 are kept.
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
  // A range is not cut at the last page, so kMaxParsedPages is what keeps such a text from filling
  // the memory.
  EXPECT_EQ(ParsePageRanges("1-2147483647", 9).size(), kMaxParsedPages);

  EXPECT_EQ(PageListToRangeText({1, 2, 3, 5, 9}, 9), "1-3, 5, *");
  // The list is sorted first, two neighbouring pages already form a range, and the last page is
  // written as *.
  EXPECT_EQ(PageListToRangeText({9, 8, 1}, 9), "1, 8-*");
  EXPECT_EQ(PageListToRangeText({}, 9), "");
  QList<int> scattered;
  // 1001 even numbers have no neighbours to join. The result is then empty and not a shortened
  // list, so a caller cannot tell it from the text for no pages.
  for (int i = 0; i < 1001; ++i) scattered.append(i * 2);
  EXPECT_EQ(PageListToRangeText(scattered, 0), "");
}

class HelpersTest : public SettingsTest {};

TEST_F(HelpersTest, PrinterDisplayNames) {
  EXPECT_EQ(GetPrinterDisplayName("\\\\srv\\Label", false), "Label (srv)");
  EXPECT_EQ(GetPrinterDisplayName("\\\\srv", false), "\\\\srv");
  EXPECT_EQ(GetPrinterDisplayName("\\\\abcd", false), "\\\\abcd");
  EXPECT_EQ(GetPrinterDisplayName("Zebra", true), "Zebra (network device)");
  // A name without a server part gets this machine's name, cut to 51 characters. The test cuts it
  // too, so that it also holds on hosts with longer names.
  EXPECT_EQ(GetPrinterDisplayName("Zebra", false),
            "Zebra (" + QSysInfo::machineHostName().left(51) + ")");
  // The target is shortened to its drive or server, while a path with neither is shown whole. For
  // a network device the target is left out.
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
  // The name still does not fit, so the alias alone is enough to make it a barcode field.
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

  // Lines are trimmed and compared without regard to case, and the first spelling stays. "ZEBRA*"
  // is kept because the star is ordinary text here, not a wildcard.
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
  // Without settings nothing is filled in, not even the label values that do not come from the
  // settings.
  EXPECT_EQ(record.ValuesCount(), 0);
  FillCommonDynamicValues(&record, &label, settings);
  EXPECT_EQ(record.GetValue(fields->selectedPrinter), QVariant("Zebra"));
  EXPECT_EQ(record.GetValue(fields->UserName), QVariant("operator"));
  EXPECT_EQ(record.GetValue(fields->labelName), QVariant("price"));
  EXPECT_EQ(record.GetValue(fields->designName), QVariant("Front"));
  // The record holds a date-time value, so it is converted back for the comparison. The fraction
  // .5 means noon.
  EXPECT_EQ(QDateTimeToDateTime(record.GetValue(fields->LabelCreateDate).toDateTime()), 46000.5);
}

}  // namespace
}  // namespace kp
