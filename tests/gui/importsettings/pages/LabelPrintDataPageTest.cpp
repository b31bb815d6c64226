// The label print data page: the merge rule and its fields, the print marks, the default
// quantity and the import before printing, checked in the saved import settings.
#include "gui/importsettings/pages/LabelPrintDataPage.h"
#include "pages/PagesFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

namespace kp {
namespace {

// Checks how the label print data page edits the merge rule, the two field lists, the print marks
// and the import options. Tests prepare values directly in the print data settings, let
// LoadControls show them, work the widgets and read the JSON. The merge rule, the field lists and
// the import check box are written at once, while the marks and the default quantity are read
// after StoreControls. A page over reloaded settings then shows that the stored values come back.
class LabelPrintDataPageTest : public test::PagesFixture {
 protected:
  Json PrintJson() const { return SettingsJson()["printDataSettings"]; }
  // Writing through this reference bypasses the page, so a page that is already loaded shows the
  // change only after another LoadControls.
  TImportPrintDataSettings& Print() { return *settings->PrintDataSettings; }
};

TEST_F(LabelPrintDataPageTest, TheUpdateRulesShowTheirFieldGroupsAndAreWrittenAtOnce) {
  struct Case {
    int rule;
    bool fields;
    int height;
  };
  // Rules that update records need fields to match by, so they show the field panel and the taller
  // group; the other two hide it.
  const Case cases[] = {{ralpdUpdateOnly, true, 265},
                        {ralpdAdd, false, 70},
                        {ralpdUpdateAndAdd, true, 265},
                        {ralpdClearAndAdd, false, 70}};
  // Starting from Add makes the first case a real change; a combo box sends no index signal when
  // the same index is set again.
  Print().PrintDataMergeRules = ralpdAdd;
  TLabelPrintDataPage page(state);
  page.LoadControls();
  page.show();
  EXPECT_FALSE(page.panMergeFields->isVisible());
  for (const Case& c : cases) {
    // The combo index equals the rule's value, and the same number is saved as "type".
    page.cboxPrintDataMergeRules->setCurrentIndex(c.rule);
    EXPECT_EQ(PrintJson()["type"].get<int>(), c.rule);
    EXPECT_EQ(page.panMergeFields->isVisible(), c.fields) << c.rule;
    // Heights are given for 96 dpi and scaled in whole numbers, multiplying first: at 144 dpi 70
    // becomes 105 and 265 becomes 397.
    EXPECT_EQ(page.grpPrintDataMergeRules->height(), c.height * page.logicalDpiY() / 96) << c.rule;
  }
  EXPECT_TRUE(page.btnPrintDataMergeRules_help->toolTip().startsWith(QStringLiteral(
      "Clear and add\r\n\tClears Label print data and adds records\r\n\r\nAdd\r\n")));
  page.cboxPrintDataMergeRules->setCurrentIndex(ralpdUpdateAndAdd);
  Print().SynchroFields = QStringList{"sku", "size"};
  Print().MutableFields = QStringList{"price"};
  page.LoadControls();
  Picture(page, QStringLiteral("ImportSettings_LabelPrintData"));
}

TEST_F(LabelPrintDataPageTest, RemovingAFieldSelectsTheOneNowAtItsPlace) {
  Print().PrintDataMergeRules = ralpdUpdateOnly;
  Print().SynchroFields = QStringList{"a", "b", "c"};
  // The field picker answers "a" whatever it is offered, for both lists.
  InstallImportSettingsContext(test::PageEditors(
      {}, {},
      [](const std::vector<TFieldProps*>&, const QString&, QWidget*) { return QString("a"); }, {}));
  TLabelPrintDataPage page(state);
  page.LoadControls();
  page.show();
  QListWidget& list = *page.lbPrintDataMergeRules_SynchroFields;
  QTest::mouseClick(page.btnDelSynchroField, Qt::LeftButton);  // nothing selected
  EXPECT_EQ(Print().SynchroFields.size(), 3);
  // Removing the last row leaves nothing at index 2, so the selection falls back to row 1.
  list.setCurrentRow(2);
  QTest::mouseClick(page.btnDelSynchroField, Qt::LeftButton);
  EXPECT_EQ(list.currentRow(), 1);
  // A repeated name is accepted and appended, and the selection is cleared.
  QTest::mouseClick(page.btnAddSynchroField, Qt::LeftButton);  // a name already there
  EXPECT_EQ(Print().SynchroFields, (QStringList{"a", "b", "a"}));
  EXPECT_TRUE(list.selectedItems().isEmpty());
  // Removing "b" moves the second "a" up to row 1. Both remaining rows read "a", so only the row
  // number tells which one is selected.
  list.setCurrentRow(1);
  QTest::mouseClick(page.btnDelSynchroField, Qt::LeftButton);
  EXPECT_EQ(list.currentItem()->text(), QStringLiteral("a"));
  EXPECT_EQ(list.currentRow(), 1);
  QTest::mouseClick(page.btnAddMutableField, Qt::LeftButton);
  const Json print = PrintJson();
  EXPECT_EQ(print["synchroFields"], Json::array({"a", "a"}));
  EXPECT_EQ(print["mutableFields"], Json::array({"a"}));
}

TEST_F(LabelPrintDataPageTest, StoresTheMarksTheQuantityAndTheImportBeforePrinting) {
  // Both actions are set to Keep to show that the two combo boxes treat it differently.
  Print().MarkForPrintingSettings.AddedRecordsAction = TMarkForPrintingAction::Keep;
  Print().MarkForPrintingSettings.UnchangedRecordsAction = TMarkForPrintingAction::Keep;
  TLabelPrintDataPage page(state);
  page.LoadControls();
  page.show();
  // Keep shows as Auto for added records and is stored as 0, whereas unchanged records keep it and
  // store 3.
  EXPECT_EQ(page.cbMarkForPrintingSettings_AddedRecords->currentText(), QStringLiteral("Auto"));
  EXPECT_EQ(page.cbMarkForPrintingSettings_UnchangedRecords->currentText(),
            QStringLiteral("Keep unchanged"));
  page.cbMarkForPrintingSettings_UpdatedRecords->setCurrentIndex(2);
  // Typing adds to the text already there, so the field is emptied first; the spaces typed next
  // are trimmed on storing.
  page.edDefaultPrintQuantity->clear();
  QTest::keyClicks(page.edDefaultPrintQuantity, QStringLiteral(" [qty] "));
  QTest::mouseClick(page.chbAutoImportBeforePrint, Qt::LeftButton);
  EXPECT_TRUE(SettingsJson()["loadDataBeforePrinting"].get<bool>());  // at once
  page.StoreControls();
  const Json settingsJson = SettingsJson();
  // This refers into the local copy above, which must outlive it; a reference into a temporary
  // result would dangle.
  const Json& marks = settingsJson["printDataSettings"]["markForPrintingSettings"];
  EXPECT_EQ(JSONValueText(marks["addedRecordsAction"]), QStringLiteral("0"));
  EXPECT_EQ(JSONValueText(marks["updatedRecordsAction"]), QStringLiteral("2"));
  EXPECT_EQ(JSONValueText(marks["unchangedRecordsAction"]), QStringLiteral("3"));
  EXPECT_EQ(Text(settingsJson["printDataSettings"]["defaultPrintQuantity"]),
            QStringLiteral("[qty]"));

  TLabelPrintDataPage reloaded(Reloaded());
  reloaded.LoadControls();
  EXPECT_EQ(reloaded.cbMarkForPrintingSettings_UpdatedRecords->currentText(),
            QStringLiteral("Unmark"));
  EXPECT_EQ(reloaded.edDefaultPrintQuantity->text(), QStringLiteral("[qty]"));
  EXPECT_TRUE(reloaded.chbAutoImportBeforePrint->isChecked());
}

}  // namespace
}  // namespace kp
