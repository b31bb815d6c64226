/*
 * Checks the two steps that rewrite a list of records in place: the mapping that deals records out
 * to label designs, and the expansion of a meta label into the labels it is made of. Each test
 * fills the fixture's one list, lets the function under test reshape it, and compares the result
 * as short strings of name and quantity. After a mapping the quantity holds one number per label
 * design, such as "1, 0". Since the list is changed in place, it has to be filled anew before each
 * run.
 */
#include "JobTestSupport.h"

#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "print/job/MetaLabelPrintData.h"
#include "print/job/RecordsMappingApply.h"
#include "template/MetaLabelStructureElement.h"

namespace kp {

namespace {

class PrintDataShapingTest : public PrintJobTest {
 protected:
  // Records named r1, r2, ... in the field "Name".
  TDataRecords& Records(int count) {
    // Drops what the last case left, including its quantities; the new records have none set, so
    // an untouched one shows as "r1:".
    records.Clear();
    for (int i = 1; i <= count; ++i) {
      auto record = std::make_unique<TDataRec>();
      record->SetValue(Field(QStringLiteral("Name")), QStringLiteral("r%1").arg(i));
      records.Add(std::move(record));
    }
    return records;
  }
  // Each record as "name:quantity".
  QStringList Shown(const TDataRecords& list, const TFieldProps* key) {
    QStringList shown;
    for (const auto& record : list.Items)
      shown << record->GetValue(key).toString() + u':' +
                   record->GetValue(AllFieldsMain()->PrintQuantity).toString();
    return shown;
  }

  // The one list behind every reference that Records returns: a new call also changes what earlier
  // references show.
  TDataRecords records;
};

TEST_F(PrintDataShapingTest, RecordsMappingModes) {
  TLabelTemplate label;
  label.Designs().Add(std::make_unique<TDesign>(&label));
  label.Designs().Add(std::make_unique<TDesign>(&label));
  label.Designs().Items(1)->SetDesignType(dtForm);  // forms do not count: two label designs
  struct Case {
    const char* name;
    TRecordsMappingMode mode;
    int parts;
    const char* manual;
    int records;
    QStringList expected;
  };
  // Alternating, 7 records in 3 parts: 7 / 3 gives 2 whole rounds, r1 r3 r5 and r2 r4 r6, and r7
  // is left out. The first of each round goes to the first design, the others to the second. Two
  // records in 3 blocks give no whole part, so the list ends up empty, while 0 parts leave it as
  // it was.
  const Case cases[] = {
      {"alternating",
       rmmAlternatingRecords,
       3,
       "",
       7,
       {"r1:1, 0", "r3:0, 1", "r5:0, 1", "r2:1, 0", "r4:0, 1", "r6:0, 1"}},
      {"blocks without a whole part", rmmBlosks, 3, "", 2, {}},
      {"no parts", rmmBlosks, 0, "", 2, {"r1:", "r2:"}},
      {"mixed separators: ';' wins", rmmCustom, 2, "1=2\n2;2", 2, {"r2:0, 1"}},
      // A record named twice stands twice, each time as a record of its own; numbers below 1
      // name no record; the first number past the records ends the list.
      {"custom",
       rmmCustom,
       2,
       "2,1\n0,1\n-3,2\n2,2\nx,1\n1,1\n9,1\n1,2",
       2,
       {"r2:1, 0", "r2:0, 1", "r1:1, 0"}},
      {"custom without a separator", rmmCustom, 2, "1 2", 2, {"r1:", "r2:"}},
  };
  for (const Case& c : cases) {
    // The label is shared by the cases, so each one sets all three values and inherits nothing.
    label.RecordsMapping().SetMode(c.mode);
    label.RecordsMapping().SetParts(c.parts);
    label.RecordsMapping().SetManualData(QString::fromLatin1(c.manual));
    TDataRecords& list = Records(c.records);
    ApplyRecordsMapping(label, list);
    EXPECT_EQ(Shown(list, Field(QStringLiteral("Name"))), c.expected) << c.name;
    // A record named twice must not be one object listed twice: r2 needs "1, 0" and "0, 1" at
    // once.
    for (std::size_t i = 0; i < list.Items.size(); ++i)
      for (std::size_t j = i + 1; j < list.Items.size(); ++j)
        EXPECT_NE(list.Items[i].get(), list.Items[j].get()) << c.name;
  }
}

TEST_F(PrintDataShapingTest, MetaLabelExpandsGroupsAndPrimaryLabels) {
  const QString start = SaveSheetLabel(QStringLiteral("Start"), {});
  const QString head = SaveSheetLabel(QStringLiteral("Head"), {});
  const QString item = SaveSheetLabel(QStringLiteral("Item"), {});
  const QString tail = SaveSheetLabel(QStringLiteral("Tail"), {});
  TFieldProps* group = Field(QStringLiteral("Grp"));
  TLabelTemplate meta;
  meta.SetTemplateType(ttMeta);
  TMetaLabelStructure& s = meta.MetaLabelStructure();
  s.StartJobTemplates().AddNew()->SetTemplateLocation(start);
  TMetaLabelStructureElement* startGroup = s.StartGroupTemplates().AddNew();
  startGroup->SetTemplateLocation(head);
  startGroup->SetGroupFieldName(QStringLiteral("Grp"));
  s.PrimaryTemplates().AddNew()->SetTemplateLocation(item);
  TMetaLabelStructureElement* endGroup = s.EndGroupTemplates().AddNew();
  endGroup->SetTemplateLocation(tail);
  endGroup->SetGroupFieldName(QStringLiteral("Grp"));

  TDataRecords& list = Records(3);
  const char* groups[] = {"A", "A", "B"};
  // Groups A, A, B put the break between r2 and r3. Quantities 2, 3 and 4 stand apart from the 1
  // that the start, head and tail labels get.
  for (int i = 0; i < 3; ++i) {
    list.Items[i]->SetValue(group, QString::fromLatin1(groups[i]));
    list.Items[i]->SetValue(AllFieldsMain()->PrintQuantity, QString::number(i + 2));
  }
  ASSERT_EQ(GetMetaLabelPrintData(QString(), &meta, &list), QString());
  QStringList shown;
  // Head takes the first record of its group and Tail the last, hence "Tail r2" before "Head r3";
  // only Item keeps the record's own quantity.
  for (const auto& record : list.Items)
    shown << ExtractFileNameOnly(record->GetValue(AllFieldsMain()->label).toString()) + u' ' +
                 record->GetValue(Field(QStringLiteral("Name"))).toString() + u':' +
                 record->GetValue(AllFieldsMain()->PrintQuantity).toString();
  EXPECT_EQ(shown, (QStringList{"Start r1:1", "Head r1:1", "Item r1:2", "Item r2:3", "Tail r2:1",
                                "Head r3:1", "Item r3:4", "Tail r3:1"}));

  // A label that is no meta label leaves the records alone.
  TLabelTemplate plain;
  TDataRecords& two = Records(2);
  EXPECT_EQ(GetMetaLabelPrintData(QString(), &plain, &two), QString());
  EXPECT_EQ(two.Count(), 2);

  const QString text = DescribeMetaLabelStructure(s);
  EXPECT_TRUE(text.startsWith(GetLangConst(QStringLiteral("cMsg574")) + ":\r\n\t" + start + "\r\n"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("\t" + head + " | " + GetLangConst(QStringLiteral("cMsg620")) +
                            ":\"Grp\"\r\n"));
  // No label was saved under this name, so the description carries the message with the bare file
  // name, without its folder.
  s.PrimaryTemplates().First()->SetTemplateLocation(dir.path() + "/Gone.ktpl");
  EXPECT_TRUE(DescribeMetaLabelStructure(s).contains(
      FormatLangText(GetLangConst(QStringLiteral("cMsg269")), {"\"Gone.ktpl\""})));
}

}  // namespace

}  // namespace kp
