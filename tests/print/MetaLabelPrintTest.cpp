// Meta labels: the records their structure makes of the print data (job and group labels,
// primary labels and their quantities, the entries' formulas), a structure script run through
// the script host, and a meta label printed to PDF in the order of its records.
#include "OutputTestSupport.h"

#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/JsonHelpers.h"
#include "foundation/SafeFile.h"
#include "model/data/AllTablesMain.h"
#include "model/requests/APIParams.h"
#include "model/settings/FolderMacros.h"
#include "print/job/MetaLabelPrintData.h"
#include "print/job/PrintHelper.h"
#include "print/job/PrintLogDatabase.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "scripthost/ScriptHost.h"
#include "scripthost/TestScriptEngine.h"
#include "template/MetaLabelStructureElement.h"

#include <map>

namespace kp {

namespace {

using test::TTestScriptEngine;

// Fixture for expanding a meta label in memory. Its structure refers to small label files saved
// beforehand, and their file names show in the result which entry made a record.
class MetaLabelPrintTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    for (const char* name : {"Start", "Head", "Sub", "Item", "Extra", "Tail", "SubTail", "End"})
      labels[name] = SaveSheetLabel(QString::fromLatin1(name), {});
    meta.SetTemplateType(ttMeta);
  }

  TMetaLabelStructure& Structure() { return meta.MetaLabelStructure(); }
  // Adds an entry that refers to one of the saved labels. The name must be one of those saved in
  // SetUp: the map lookup would otherwise insert an empty location without complaint. Entries
  // outside the group sections leave groupField empty.
  TMetaLabelStructureElement* Entry(TMetaLabelStructureElements& section, const char* label,
                                    const char* groupField = "") {
    TMetaLabelStructureElement* entry = section.AddNew();
    entry->SetTemplateLocation(labels[label]);
    entry->SetGroupFieldName(QString::fromLatin1(groupField));
    return entry;
  }

  // Records r1, r2, ... with the values given for each, by field name.
  TDataRecords& Records(const std::vector<std::map<QString, QString>>& rows) {
    // Expansion replaces the contents of this list, so each case has to start from fresh records.
    records.Clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      auto record = std::make_unique<TDataRec>();
      // The name goes along into the records made from this one, which lets the expected lists
      // tell the source of each label.
      record->SetValue(Field(QStringLiteral("Name")), QStringLiteral("r%1").arg(i + 1));
      for (const auto& [name, value] : rows[i]) {
        // The quantity belongs in the built-in field that Shown reads. Field registers the other
        // names as catalogue fields, which makes them known and thus usable for grouping.
        TFieldProps* field =
            name == QStringLiteral("PrintQuantity") ? AllFieldsMain()->PrintQuantity : Field(name);
        record->SetValue(field, value);
      }
      records.Add(std::move(record));
    }
    return records;
  }

  // The meta label's records as "label record:quantity"; the label by its file name.
  QStringList Expand() {
    // The list is both input and output: the print data goes in and the meta label's records come
    // back in its place. An empty string means success.
    EXPECT_EQ(GetMetaLabelPrintData(QString(), &meta, &records), QString());
    return Shown(records);
  }
  // Writes a record as "Item r2:3". A missing part stays empty, so a record without a label gives
  // " r3:2" and one without a name "Start :1".
  QStringList Shown(const TDataRecords& list) {
    QStringList shown;
    for (const auto& record : list.Items)
      shown << ExtractFileNameOnly(record->GetValue(AllFieldsMain()->label).toString()) + u' ' +
                   record->GetValue(Field(QStringLiteral("Name"))).toString() + u':' +
                   record->GetValue(AllFieldsMain()->PrintQuantity).toString();
    return shown;
  }

  // Locations of the saved label files by their short names.
  std::map<QString, QString> labels;
  TLabelTemplate meta;
  // Filled by Records, then overwritten by the expansion.
  TDataRecords records;
};

// A start label takes its values from the first record of its job or group and an end label from
// the last, so Tail of group A shows r2 and End shows r3. Entries grouped by an unknown field are
// left out, while the primary labels still print.
TEST_F(MetaLabelPrintTest, JobAndGroupLabelsAroundThePrimaryLabels) {
  const std::vector<std::map<QString, QString>> abb = {{{"Grp", "A"}, {"PrintQuantity", "2"}},
                                                       {{"Grp", "A"}, {"PrintQuantity", "3"}},
                                                       {{"Grp", "B"}, {"PrintQuantity", "4"}}};
  struct Case {
    const char* name;
    const char* groupField;
    std::vector<std::map<QString, QString>> rows;
    QStringList expected;
  };
  const Case cases[] = {
      // One primary label keeps each record's own quantity; the others print once.
      {"groups A, A, B",
       "Grp",
       abb,
       {"Start r1:1", "Head r1:1", "Item r1:2", "Item r2:3", "Tail r2:1", "Head r3:1", "Item r3:4",
        "Tail r3:1", "End r3:1"}},
      {"a group field that is no known field",
       "NoSuchField",
       abb,
       {"Start r1:1", "Item r1:2", "Item r2:3", "Item r3:4", "End r3:1"}},
      // Job labels still print, from empty records.
      {"no records", "Grp", {}, {"Start :1", "End :1"}},
  };
  for (const Case& c : cases) {
    // The structure lives in the fixture's meta label, so the entries of the previous case would
    // otherwise add to these.
    Structure().Clear();
    Entry(Structure().StartJobTemplates(), "Start");
    Entry(Structure().StartGroupTemplates(), "Head", c.groupField);
    Entry(Structure().PrimaryTemplates(), "Item");
    Entry(Structure().EndGroupTemplates(), "Tail", c.groupField);
    Entry(Structure().EndJobTemplates(), "End");
    Records(c.rows);
    EXPECT_EQ(Expand(), c.expected) << c.name;
  }
}

TEST_F(MetaLabelPrintTest, NestedGroupLevelsCloseInsideTheirOuterGroup) {
  // Levels in the order the group fields first appear: start groups, then end groups.
  Entry(Structure().StartGroupTemplates(), "Head", "Grp");
  // SubTail is added before Tail, but Head has already named Grp, which makes Grp the outer level
  // and Sub the inner one.
  Entry(Structure().EndGroupTemplates(), "SubTail", "Sub");
  Entry(Structure().EndGroupTemplates(), "Tail", "Grp");
  Entry(Structure().PrimaryTemplates(), "Item");
  Records({{{"Grp", "A"}, {"Sub", "x"}, {"PrintQuantity", "1"}},
           {{"Grp", "A"}, {"Sub", "y"}, {"PrintQuantity", "1"}},
           {{"Grp", "B"}, {"Sub", "y"}, {"PrintQuantity", "1"}}});
  // From r1 to r2 only Sub changes, so SubTail closes alone. From r2 to r3 Sub stays "y", yet the
  // change of Grp ends the inner group as well, and SubTail r2 comes before Tail r2.
  EXPECT_EQ(Expand(),
            (QStringList{"Head r1:1", "Item r1:1", "SubTail r1:1", "Item r2:1", "SubTail r2:1",
                         "Tail r2:1", "Head r3:1", "Item r3:1", "SubTail r3:1", "Tail r3:1"}));
}

TEST_F(MetaLabelPrintTest, SeveralPrimaryLabelsAlternatePerCopy) {
  Entry(Structure().PrimaryTemplates(), "Item");
  Entry(Structure().PrimaryTemplates(), "Extra");
  // Quantities that are no number, empty or 0 print nothing.
  Records({{{"PrintQuantity", "3"}},
           {{"PrintQuantity", "0"}},
           {{"PrintQuantity", ""}},
           {{"PrintQuantity", "many"}},
           {{"PrintQuantity", "1"}}});
  // With more than one primary label the quantity becomes rounds: 3 copies of r1 give Item and
  // Extra three times, each record with quantity 1, so that the labels come out as sets and not as
  // three of one kind followed by three of the other.
  EXPECT_EQ(Expand(), (QStringList{"Item r1:1", "Extra r1:1", "Item r1:1", "Extra r1:1",
                                   "Item r1:1", "Extra r1:1", "Item r5:1", "Extra r5:1"}));
}

TEST_F(MetaLabelPrintTest, EntryFormulasNameTheLabelDecideAndCount) {
  TMetaLabelStructureElement* entry = Entry(Structure().PrimaryTemplates(), "Extra");
  // The formula takes the place of the entry's fixed label: Extra never appears in the result, not
  // even for r3, whose formula names no label file.
  entry->SetFormulaToGetTemplateName(QStringLiteral("#formula#[Which]"));
  entry->SetConditionalPrint(true);
  entry->SetConditionalPrintFormula(QStringLiteral("#formula#[Keep]"));
  entry->SetPrintQuantityFormula(QStringLiteral("#formula#[Copies]"));
  // A job label has a quantity formula too. It is evaluated for the record the label is made from,
  // here the last one, so End prints 2 and not 7.
  Entry(Structure().EndJobTemplates(), "End")
      ->SetPrintQuantityFormula(QStringLiteral("#formula#[Copies]"));
  const QString missing = dir.path() + QStringLiteral("/Missing.ktpl");
  Records({{{"Which", labels["Item"]}, {"Keep", "1"}, {"Copies", "7"}},
           {{"Which", labels["Item"]}, {"Keep", "0"}, {"Copies", "7"}},
           // A name that is no label file leaves the label empty; the print reports it.
           {{"Which", missing}, {"Keep", "1"}, {"Copies", "2"}}});
  // r1 prints 7 by its formula, as the rows have no PrintQuantity. r2 is dropped because its
  // condition gives 0.
  EXPECT_EQ(Expand(), (QStringList{"Item r1:7", " r3:2", "End r3:2"}));
}

TEST_F(MetaLabelPrintTest, TheStructureScriptBuildsThePrintData) {
  // The expansion reaches scripts through the host and engine registered here, so both must be in
  // place before the first Expand.
  objects.ContentScriptHost(std::make_unique<TScriptHost>());
  TTestScriptEngine::Reset();
  TTestScriptEngine::Install(objects);
  const TLabelTemplate* caller = nullptr;
  TTemplateType callerType = ttUnknown;
  int recordsSeen = -1;
  // A cover label first, then every record with the item label.
  TTestScriptEngine::Define("build", [&](TScript& s) {
    caller = s.ScriptContext.Caller.Label;
    // The type is read while the script runs, because the label behind the pointer does not
    // outlive the expansion.
    if (caller) callerType = caller->TemplateType();
    recordsSeen = s.FuncGetRecordCount();
    // The item label is set before the insertion, while the indexes still match the incoming
    // records. The inserted record has no name or quantity of its own, so it shows as "Start :1"
    // once its quantity is set.
    for (int i = 0; i < recordsSeen; ++i) s.FuncSetFieldValueEx("label", labels["Item"], i);
    s.FuncInsertRecord(0);
    s.FuncSetFieldValueEx("label", labels["Start"], 0);
    s.FuncSetFieldValueEx("PrintQuantity", "1", 0);
  });
  // Stands for a script that breaks off; its message has to arrive in the error text that
  // GetMetaLabelPrintData returns.
  TTestScriptEngine::Define("fail", [](TScript&) { throw TException("no structure today"); });
  Structure().SetStructureType(mtstScript);
  // Sections do not count for a script structure.
  Entry(Structure().EndJobTemplates(), "End");

  Structure().SetScript(QStringLiteral("#pascal#build"));
  Records({{{"PrintQuantity", "2"}}, {{"PrintQuantity", "1"}}});
  EXPECT_EQ(Expand(), (QStringList{"Start :1", "Item r1:2", "Item r2:1"}));
  EXPECT_EQ(recordsSeen, 2);
  // The script runs for a copy of the meta label (gone once the records are made).
  ASSERT_NE(caller, nullptr);
  // Only the addresses are compared, since the copy must not be read any more.
  EXPECT_NE(caller, &meta);
  EXPECT_EQ(callerType, ttMeta);

  Structure().SetScript(QStringLiteral("#javascript#fail"));
  Records({{{"PrintQuantity", "1"}}});
  // Called directly because Expand expects an empty error text.
  EXPECT_TRUE(GetMetaLabelPrintData(QString(), &meta, &records).contains("no structure today"));
  // The functions defined above hold references to local variables of this test, so they must not
  // stay registered after it ends.
  TTestScriptEngine::Uninstall(objects);
  TTestScriptEngine::Reset();
}

TEST_F(MetaLabelPrintTest, PrintsToPdfInTheOrderOfItsRecords) {
  ASSERT_NO_FATAL_FAILURE(UsePrintHistory());
  // Saves a label of 100 × 50 mm, large enough for a text box of 90 × 25 mm at 5, 5. The text
  // identifies the printed page, either directly or through a formula filled from the record.
  const auto textLabel = [&](const QString& name, const QString& text) {
    auto label = MakeSheetLabel(name, TSheet{.labelWidth = 100, .labelHeight = 50});
    AddText(*label, text, 5, 5, 90, 25, 16);
    return SaveLabel(*label, name);
  };
  const QString start = textLabel(QStringLiteral("JobCover"), QStringLiteral("JobStartPage"));
  const QString head = textLabel(QStringLiteral("GroupCover"), QStringLiteral("#formula#[Grp]"));
  const QString item = textLabel(QStringLiteral("ItemLabel"), QStringLiteral("#formula#[Name]"));
  // The meta label needs a file because the request names it by location. Its own sheet yields no
  // page; only the labels of its structure do.
  auto metaLabel = MakeSheetLabel(QStringLiteral("Meta"), {});
  metaLabel->SetTemplateType(ttMeta);
  TMetaLabelStructure& s = metaLabel->MetaLabelStructure();
  s.StartJobTemplates().AddNew()->SetTemplateLocation(start);
  TMetaLabelStructureElement* group = s.StartGroupTemplates().AddNew();
  group->SetTemplateLocation(head);
  group->SetGroupFieldName(QStringLiteral("Grp"));
  s.PrimaryTemplates().AddNew()->SetTemplateLocation(item);
  const QString location = SaveLabel(*metaLabel, QStringLiteral("Meta"));
  // Makes Grp a known field before the request is read; with an unknown group field the group
  // cover would not be printed.
  Field(QStringLiteral("Grp"));

  Json body = Json::object();
  body["label"] = location.toStdString();
  body["printer"] = "printToPdf";
  const QString pdf = out + QStringLiteral("meta.pdf");
  body["outputFile"] = pdf.toStdString();
  body["enableUI"] = false;
  Json rows = Json::array();
  const std::pair<const char*, const char*> data[] = {
      {"ItemOne", "GroupAlpha"}, {"ItemTwo", "GroupAlpha"}, {"ItemThree", "GroupBeta"}};
  for (const auto& [name, grp] : data)
    rows.push_back({{"Name", name}, {"Grp", grp}, {"PrintQuantity", "1"}});
  body["printData"] = {{"source", "ready"}, {"data", rows}};
  TAPIParams request;
  // The request is parsed from JSON text, so the run covers the path from the text to the finished
  // file.
  ASSERT_EQ(request.FromJSONText(QString::fromStdString(body.dump())), QString());
  const TPrintResult result =
      TPrintHelper::RunPrintOperation(TPrintHelper::TPrintConfig::Init().WithAPIParams(&request));
  ASSERT_TRUE(result.IsOK()) << result.ErrS().toStdString();

  QStringList files;
  // Labels of different templates may end up in more than one job or file. The paths are therefore
  // taken from the result in job order, and the test checks the sequence of pages without fixing
  // the number of files.
  for (const TPrintJobResult& job : result.PrintJobs) files << job.SavedFilePathList;
  ASSERT_FALSE(files.isEmpty());
  QStringList pages;
  // With "-" pdftotext writes to standard output and ends each page with a form feed, which serves
  // as the separator here. Blank pieces are skipped and white space is reduced, so that only the
  // words count.
  for (const QString& file : files)
    for (const QString& page : Run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")})
                                   .split(u'\f', Qt::SkipEmptyParts))
      if (!page.trimmed().isEmpty()) pages << page.simplified();
  // The first two records share GroupAlpha and thus one cover; the change to GroupBeta brings the
  // second cover before ItemThree.
  EXPECT_EQ(pages, (QStringList{"JobStartPage", "GroupAlpha", "ItemOne", "ItemTwo", "GroupBeta",
                                "ItemThree"}))
      << files.join(u' ').toStdString();
}

}  // namespace

}  // namespace kp
