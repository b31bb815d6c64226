/*
 * Takes print data through its JSON form and back: in a file, as a bare JSON object, and as text
 * kept inside a label. Records go into a context's PrintData, the context's import settings choose
 * which fields are written, and reading fills a context again. The contexts of a test share one
 * field catalogue, so a field name means the same field on both sides. Reading is also tried on
 * older versions and broken input, and the names of the designer's file and its history copies are
 * checked.
 */
#include "PrintDataTestSupport.h"

#include "foundation/LangConst.h"
#include "model/data/DataFieldHelpers.h"
#include "model/settings/JsonFile.h"
#include "printdata/PrintDataFile.h"
#include "template/LabelTemplate.h"

#include <QDir>
#include <QRegularExpression>

namespace kp {
namespace {

class PrintDataFileTest : public PrintDataTest {
 protected:
  TFieldProps* Make(const char* name) {
    return fields->GetOrAddField(QString::fromLatin1(name), QString(), ptString, fptTemplateVar);
  }
  // The target's PrintData takes ownership. The reference returned stays good while more records
  // are added, because each record is its own heap object; the first test relies on this to give
  // the second record its details after adding the third.
  TDataRec& AddRecord(TImportContext& target,
                      std::initializer_list<std::pair<const char*, const char*>> values,
                      bool marked) {
    auto record = std::make_unique<TDataRec>();
    for (const auto& [name, value] : values) record->SetValue(Make(name), QString::fromUtf8(value));
    record->SelectedForPrint = marked;
    return *target.PrintData->Add(std::move(record));
  }
  // Reads a print-data object into the context; the error text.
  QString ReadText(const char* json) {
    return PrintDataFromJSON(Json::parse(json), context, false);
  }
};

// Goes from a source context to a file and from there into the fixture's context. The middle
// record is both the only unmarked one and the only one with details, so a mark or a detail that
// slips to a neighbour shows up.
TEST_F(PrintDataFileTest, WrittenOnOneLineAndReadBackWithMarksAndDetails) {
  TImportContext source;
  auto csv = std::make_unique<TImportDataSource>(source.ImportSettings.get());
  for (const char* name : {"Code", "Name"})
    csv->DataFields.push_back(
        CreateDataFieldProps(QString::fromLatin1(name), QString(), ptString, fptTemplateVar));
  source.ImportSettings->Items.push_back(std::move(csv));
  TRecordDetailsSettings& details = source.ImportSettings->PrintDataSettings->RecordDetailsSettings;
  // Detail records have a field list of their own, apart from the source's DataFields; it becomes
  // the "fields" array inside "details".
  details.SetEnabled(true);
  details.FieldSet.AddFieldByName(QStringLiteral("Item"));
  AddRecord(source, {{"Code", "1"}, {"Name", "Äpfel"}}, true);
  TDataRec& second = AddRecord(source, {{"Code", "2"}, {"Name", "Birnen"}}, false);
  AddRecord(source, {{"Code", "3"}, {"Name", "Kirschen"}}, true);
  for (const char* item : {"x", "y"}) {
    auto detail = std::make_unique<TDataRec>();
    detail->SetValue(Make("Item"), QString::fromLatin1(item));
    second.RecordDetails.Add(std::move(detail));
  }
  const QString path = TempPath(QStringLiteral("data.json"));
  ASSERT_EQ(SavePrintDataToFile(source, true, path), "");
  const QByteArray bytes = ReadBytes(path);
  // The file starts with a UTF-8 byte order mark, and its version is the number SetUp puts into
  // ProgramVersion.
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF{\"version\":2634,\"modifiedDate\":"));
  // The only line feed is the one of the closing CR LF, so the whole object stands on one line.
  EXPECT_EQ(bytes.count('\n'), 1);
  EXPECT_TRUE(bytes.endsWith("}\r\n"));
  EXPECT_TRUE(bytes.contains("\"fields\":[\"Code\",\"Name\"]"));
  // The detail was never marked, hence Selected 0; the comma at the end shows that the row for "y"
  // follows.
  EXPECT_TRUE(
      bytes.contains("\"details\":{\"fields\":[\"Item\"],\"rows\":[{\"Selected\":0,"
                     "\"values\":[\"x\"]},"));

  context.ImportSettings->Assign(*source.ImportSettings);
  ASSERT_EQ(LoadPrintDataFromFile(context, false, path), "");
  ASSERT_EQ(Count(), 3);
  EXPECT_EQ(Column(QStringLiteral("Name")), "Äpfel|Birnen|Kirschen");
  EXPECT_FALSE(context.PrintData->Items[1]->SelectedForPrint);
  EXPECT_TRUE(context.PrintData->Items[2]->SelectedForPrint);
  // Record indexes count from 1, so the item at position 2 has index 3.
  EXPECT_EQ(context.PrintData->Items[2]->RecordIndex, 3);
  EXPECT_EQ(context.PrintData->Items[0]->RowState, rsAdded);
  // No record was given a quantity and the file lists only Code and Name, so this 1 is filled in
  // by the reading.
  EXPECT_EQ(Text(0, QStringLiteral("PrintQuantity")), "1");
  const auto& readDetails = context.PrintData->Items[1]->RecordDetails.Items;
  ASSERT_EQ(readDetails.size(), 2u);
  EXPECT_EQ(Text(*readDetails[1], QStringLiteral("Item")), "y");
  EXPECT_TRUE(context.PrintDataChanged);
}

// The cases come in pairs around a version limit. An ID column is dropped up to 2614 and kept from
// 2615; LabelLocation goes into the field "label" up to 1515 and keeps its own name from 1516. The
// last two cases cover rows that are shorter or longer than the field list.
TEST_F(PrintDataFileTest, ReadingFollowsTheFilesVersion) {
  struct Case {
    const char* json;
    const char* field;
    const char* value;
  };
  const Case cases[] = {
      {R"({"version":2614,"fields":["ID","A"],"rows":[{"values":["7","a"]}]})", "ID", "<none>"},
      {R"({"version":2615,"fields":["ID","A"],"rows":[{"values":["7","a"]}]})", "ID", "7"},
      {R"({"version":1515,"fields":["LabelLocation"],"rows":[{"values":["/l.ktpl"]}]})", "label",
       "/l.ktpl"},
      {R"({"version":1516,"fields":["LabelLocation"],"rows":[{"values":["/l.ktpl"]}]})",
       "LabelLocation", "/l.ktpl"},
      {R"({"version":2634,"fields":["A","B"],"rows":[{"values":["a"]}]})", "B", "<none>"},
      {R"({"version":2634,"fields":["A"],"rows":[{"values":["a","surplus"]}]})", "A", "a"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(ReadText(c.json), "") << c.json;
    // One record after every case also shows that a read replaces the records of the read before.
    ASSERT_EQ(Count(), 1) << c.json;
    EXPECT_EQ(Text(0, QString::fromLatin1(c.field)), QLatin1String(c.value)) << c.json;
  }
  // Seven rows give six records: 2 and true mark a record, while 0, false, a missing Selected and
  // the text "x" do not, and the bare 5 is no object and gives no record.
  ASSERT_EQ(ReadText(R"({"version":2634,"fields":["A"],"rows":[{"Selected":2},{"Selected":true},
      {"Selected":0},{"Selected":false},{},{"Selected":"x"},5]})"),
            "");
  QString marks;
  for (const auto& record : context.PrintData->Items) marks += record->SelectedForPrint ? '1' : '0';
  EXPECT_EQ(marks, "110000");

  // With neither fields nor rows the result is empty print data without an error, but fields
  // without rows are an error, and so is an object without a version.
  EXPECT_EQ(ReadText(R"({"version":2634})"), "");
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(ReadText(R"({"fields":[]})"), GetLangConst(QStringLiteral("cMsg250")));
  EXPECT_TRUE(ReadText(R"({"version":2634,"fields":["A"]})")
                  .startsWith(QLatin1String("Incorrect JSON file")));
}

TEST_F(PrintDataFileTest, OnlyTheSettingsFieldsAreWrittenWhenTheyListAny) {
  auto source = std::make_unique<TImportDataSource>(context.ImportSettings.get());
  source->SetImportSettingsType(kinds->edtCSV);
  for (const char* name : {"A", "B"})
    source->DataFields.push_back(
        CreateDataFieldProps(QString::fromLatin1(name), QString(), ptString, fptTemplateVar));
  context.ImportSettings->Items.push_back(std::move(source));
  // C has a value but is not among the source's DataFields, so it must not reach the file.
  TDataRec& record = AddRecord(context, {{"A", "1"}, {"B", "2"}, {"C", "3"}}, true);
  record.SetValue(fields->PrintQuantity, QStringLiteral("2"));
  record.SetValue(fields->IsSelectedForPrint, true);
  Json obj = Json::object();
  ASSERT_EQ(PrintDataToJSON(obj, context, true), "");
  // PrintQuantity is written after the listed fields although the settings do not name it;
  // IsSelectedForPrint has a value too and gets no column.
  EXPECT_EQ(obj["fields"], Json::parse(R"(["A","B","PrintQuantity"])"));
  EXPECT_EQ(obj["rows"][0]["values"], Json::parse(R"(["1","2","2"])"));
}

TEST_F(PrintDataFileTest, TheDesignersFileAndItsHistoryCopies) {
  settings->UserSettings.UseDifferentPrintDataForEachTemplate = false;
  const QString folder = settings->Locations.Folders.PrintData;
  EXPECT_EQ(GetPrintDataFileName(context), folder + QStringLiteral("/SharedPrintableData.json"));
  // The suffix is set without a context, so it is cleared again before the names below, which are
  // expected without one.
  SetPrintDataUserFileSuffix(QStringLiteral("_U1"));
  EXPECT_EQ(GetPrintDataFileName(context), folder + QStringLiteral("/SharedPrintableData_U1.json"));
  SetPrintDataUserFileSuffix(QString());
  settings->UserSettings.UseDifferentPrintDataForEachTemplate = true;
  context.PrintDataFileKey = QStringLiteral("GUID-1");
  EXPECT_EQ(GetPrintDataFileName(context), folder + QStringLiteral("/GUID-1.json"));
  // The key comes from a label file: it cannot lead the file out of its folder.
  context.PrintDataFileKey = QStringLiteral("../../Escaped");
  // Each slash becomes a hyphen while the dots stay: "../../Escaped" turns into "..-..-Escaped", a
  // plain file name.
  EXPECT_EQ(GetPrintDataFileName(context), folder + QStringLiteral("/..-..-Escaped.json"));
  EXPECT_TRUE(GetPrintDataHistoryFileName(context, QDateTime::currentDateTime())
                  .startsWith(settings->Locations.Folders.History))
      << GetPrintDataHistoryFileName(context, QDateTime::currentDateTime()).toStdString();
  EXPECT_FALSE(GetPrintDataHistoryFileName(context, QDateTime::currentDateTime()).contains("../"));
  context.PrintDataFileKey = QStringLiteral("GUID-1");

  // A file that is not there is no error and leaves the records alone.
  AddRecord(context, {{"A", "kept"}}, true);
  // Without a path the name follows from the key, and GUID-1.json has not been written yet.
  EXPECT_EQ(LoadPrintDataFromFile(context, false), "");
  EXPECT_EQ(Column(QStringLiteral("A")), "kept");

  settings->UserSettings.SavePrintDataToHistory = true;
  ASSERT_EQ(SavePrintDataToFile(context, true), "");
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/GUID-1.json")));
  // One save writes the main file and one copy, whose name adds eight and six digits to the key.
  const QStringList copies =
      QDir(TempPath(QStringLiteral("History/PrintData"))).entryList(QDir::Files);
  ASSERT_EQ(copies.size(), 1);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^GUID-1_\\d{8}_\\d{6}\\.json$"))
                  .match(copies[0])
                  .hasMatch())
      << copies[0].toStdString();

  WriteFile(QStringLiteral("broken.json"), "{not json");
  EXPECT_EQ(
      LoadPrintDataFromFile(context, false, TempPath(QStringLiteral("broken.json"))),
      QStringLiteral("Incorrect JSON file \"") + TempPath(QStringLiteral("broken.json")) + u'"');
}

TEST_F(PrintDataFileTest, PrintDataInsideTheLabel) {
  TLabelTemplate label;
  label.SetLocation(QStringLiteral("/labels/shelf.ktpl"));
  AddRecord(context, {{"A", "1"}}, true);
  ASSERT_EQ(SavePrintDataToLabel(label, context, true), "");
  // Unlike the file, the text in the label starts directly with the brace, without a byte order
  // mark.
  EXPECT_TRUE(label.PrintData().startsWith(QLatin1String("{\"version\":")));
  TImportContext back;
  ASSERT_EQ(LoadPrintDataFromLabel(label, back, false), "");
  ASSERT_EQ(back.PrintData->Count(), 1);
  EXPECT_EQ(Text(*back.PrintData->Items[0], QStringLiteral("A")), "1");

  // This is valid JSON but an array instead of an object; the error names the label by the
  // location set above.
  label.SetPrintData(QStringLiteral("[1,2]"));
  EXPECT_EQ(LoadPrintDataFromLabel(label, back, false),
            "Incorrect JSON embedded in the label \"/labels/shelf.ktpl\"");
}

}  // namespace
}  // namespace kp
