/*
 * Covers the meta structure of a label: five numbered sections of entries, each entry naming
 * another template, and the way an entry's location is turned into the path of an existing file.
 * The fixture supplies one label, whose structure meta() returns, and changes are collected
 * through Record as in the other template tests. Resolution looks at the disk, so those tests
 * build real files in a temporary folder and set the meta label's LocationOnLoad before they
 * resolve anything, because its folder is searched too.
 */
#include "TemplateTestSupport.h"

#include "model/settings/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kp {
namespace {

class MetaLabelTest : public TemplateTest {
 protected:
  TMetaLabelStructure& meta() { return label.MetaLabelStructure(); }

  // The folder must already exist, since QFile creates no directories. A failed ASSERT_TRUE leaves
  // only this helper, not the calling test, and it is the reason the return type is void.
  static void Touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("{}");
  }

  TLabelTemplate label;
};

TEST_F(MetaLabelTest, NewStructureAndEntryPositions) {
  EXPECT_EQ(meta().StructureType(), mtstNormal);
  EXPECT_EQ(meta().Script(), "#pascal#");
  EXPECT_FALSE(meta().GroupByTemplate());
  for (int i = 0; i < TMetaLabelStructure::kSectionCount; ++i)
    EXPECT_EQ(meta().Items(i).Count(), 0) << i;
  // The section numbers are fixed positions, with the primary templates at 2 and the end of the
  // job at 4. Comparing addresses shows that Items() returns the section itself.
  EXPECT_EQ(&meta().Items(2), &meta().PrimaryTemplates());
  EXPECT_EQ(&meta().Items(4), &meta().EndJobTemplates());
  EXPECT_THROW(meta().Items(5), TException);

  TMetaLabelStructureElement* entry = meta().PrimaryTemplates().AddNew();
  EXPECT_EQ(entry->Owner(), &meta());
  EXPECT_EQ(entry->FormulaToGetTemplateName(), "#formula#");
  EXPECT_EQ(entry->ConditionalPrintFormula(), "#formula#");
  EXPECT_EQ(entry->PrintQuantityFormula(), "#formula#");
  EXPECT_EQ(meta().GetElementListIndex(entry), 2);
  EXPECT_EQ(meta().GetElementList(entry), &meta().PrimaryTemplates());

  meta().EndGroupTemplates().AddNew();
  meta().EndGroupTemplates().AddNew();
  TMetaLabelStructureElement* third = meta().EndGroupTemplates().AddNew();
  // Two indexes describe an entry: its zero-based place within its section, 2 for the third one,
  // and the number of the section, here 3.
  EXPECT_EQ(meta().GetElementIndex(third), 2);
  EXPECT_EQ(meta().GetElementListIndex(third), 3);

  // The entry names this structure as its owner but was never added to a section. Lookups go by
  // membership, so they answer -1 or null.
  TMetaLabelStructureElement stray(&meta());
  EXPECT_EQ(meta().GetElementListIndex(&stray), -1);
  EXPECT_EQ(meta().GetElementIndex(&stray), -1);
  EXPECT_EQ(meta().GetElementList(&stray), nullptr);
}

TEST_F(MetaLabelTest, AssignCopiesEntriesIntoTheSameSections) {
  TLabelTemplate source;
  TMetaLabelStructure& from = source.MetaLabelStructure();
  from.SetStructureType(mtstScript);
  from.SetScript("#javascript#print()");
  from.SetGroupByTemplate(true);
  // Two entries with different field names let the loop below check that the copy keeps their
  // order.
  for (const char* field : {"Lot", "Batch"}) {
    TMetaLabelStructureElement* entry = from.StartGroupTemplates().AddNew();
    entry->SetGroupFieldName(field);
    entry->SetTemplateLocation("/labels/group.ktpl");
    entry->SetConditionalPrint(true);
    entry->SetConditionalPrintFormula("#formula#[Qty]>0");
  }
  from.EndJobTemplates().AddNew()->SetPrintQuantityFormula("#formula#2");
  meta().PrimaryTemplates().AddNew();  // replaced by the copy

  meta().Assign(from);
  EXPECT_EQ(meta().StructureType(), mtstScript);
  EXPECT_EQ(meta().Script(), "#javascript#print()");
  EXPECT_TRUE(meta().GroupByTemplate());
  EXPECT_EQ(meta().PrimaryTemplates().Count(), 0);
  ASSERT_EQ(meta().StartGroupTemplates().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const TMetaLabelStructureElement* copy = meta().StartGroupTemplates().Items(i);
    const TMetaLabelStructureElement* original = from.StartGroupTemplates().Items(i);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->Owner(), &meta());
    EXPECT_EQ(copy->GroupFieldName(), original->GroupFieldName());
    EXPECT_EQ(copy->TemplateLocation(), "/labels/group.ktpl");
    EXPECT_TRUE(copy->ConditionalPrint());
    EXPECT_EQ(copy->ConditionalPrintFormula(), "#formula#[Qty]>0");
  }
  ASSERT_EQ(meta().EndJobTemplates().Count(), 1);
  EXPECT_EQ(meta().EndJobTemplates().First()->PrintQuantityFormula(), "#formula#2");
}

TEST_F(MetaLabelTest, ClearFreesTheEntriesAndReports) {
  meta().StartJobTemplates().AddNew();
  meta().PrimaryTemplates().AddNew();
  meta().SetScript("#pascal#begin end.");
  // Recording starts after the set-up, and Clear runs outside an update, so each removal reports
  // separately. Sections that are already empty add nothing to the count.
  Record(label);
  meta().Clear();
  EXPECT_EQ(reports.size(), 3u);  // two entries removed, the script reset
  for (const TLabelChangeTypes& report : reports) EXPECT_EQ(report, TLabelChangeTypes(lctData));
  EXPECT_EQ(meta().StartJobTemplates().Count(), 0);
  EXPECT_EQ(meta().PrimaryTemplates().Count(), 0);
  EXPECT_EQ(meta().Script(), "#pascal#");
}

TEST_F(MetaLabelTest, EntriesResolveToTheirLabel) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString labels = dir.path() + "/labels/";
  ASSERT_TRUE(QDir().mkpath(labels));
  Touch(labels + "Meta.ktpl");
  Touch(labels + "Carton.ktpl");
  Touch(labels + "Pallet.ktpl");
  label.SetLocationOnLoad(labels + "Meta.ktpl");

  TMetaLabelStructureElement* existing = meta().PrimaryTemplates().AddNew();
  existing->SetTemplateLocation(labels + "Pallet");  // extension added
  TMetaLabelStructureElement* moved = meta().StartJobTemplates().AddNew();
  moved->SetTemplateLocation(dir.path() + "/gone/Carton.ktpl");
  TMetaLabelStructureElement* bare = meta().EndJobTemplates().AddNew();
  bare->SetTemplateLocation(" Carton ");
  TMetaLabelStructureElement* missing = meta().EndGroupTemplates().AddNew();
  missing->SetTemplateLocation(dir.path() + "/gone/Box.ktpl");

  EXPECT_EQ(meta().ResolveElementLocation(*existing), labels + "Pallet.ktpl");
  // The given folder doesn't exist, so the file name alone is tried beside the meta label, where
  // Carton.ktpl is found. The bare " Carton " is first trimmed and given its extension. Box.ktpl
  // exists nowhere, so only its file name remains.
  EXPECT_EQ(meta().ResolveElementLocation(*moved), labels + "Carton.ktpl");
  EXPECT_EQ(meta().ResolveElementLocation(*bare), labels + "Carton.ktpl");
  EXPECT_EQ(meta().ResolveElementLocation(*missing), "Box.ktpl");

  Record(label);
  // The resolved locations are written into the entries without a change report. For the missing
  // file this loses the folder: the entry holds just "Box.ktpl" afterwards.
  meta().ResolveAllElementLocations();
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(moved->TemplateLocation(), labels + "Carton.ktpl");
  EXPECT_EQ(existing->TemplateLocation(), labels + "Pallet.ktpl");
  EXPECT_EQ(missing->TemplateLocation(), "Box.ktpl");
}

TEST_F(MetaLabelTest, ResolutionFallsBackBesideTheMetaLabel) {
  // Both locations hold the labels folder as its macro.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TAppSettings& settings = objects.Settings();
  settings.Locations.Folders.Data = dir.path() + u'/';
  // The data folder must be set first, because the labels folder read on the next line is derived
  // from it here.
  settings.InitDefaultLocations();
  const QString labels = QDir(settings.Locations.Folders.Labels).absolutePath();
  ASSERT_TRUE(QDir().mkpath(labels + "/meta") && QDir().mkpath(labels + "/old"));
  Touch(labels + "/meta/Carton.ktpl");
  label.SetLocationOnLoad("[Labels]/meta/Meta.ktpl");
  TMetaLabelStructureElement* entry = meta().PrimaryTemplates().AddNew();
  entry->SetTemplateLocation("[Labels]/old/Carton.ktpl");

  // The macro expands to the old folder, which has no such file yet, so the name is tried in the
  // folder of Meta.ktpl.
  EXPECT_EQ(meta().ResolveElementLocation(*entry), labels + "/meta/Carton.ktpl");
  // The entry's own location while its file exists.
  Touch(labels + "/old/Carton.ktpl");
  // Both files exist now and the entry's own location wins. The earlier call neither changed the
  // entry nor kept its result, or this one would still return the path under meta.
  EXPECT_EQ(meta().ResolveElementLocation(*entry), labels + "/old/Carton.ktpl");
}

}  // namespace
}  // namespace kp
