// The data fields page: the field list (virtual fields, removal, renaming, order, the read
// from the source) and the settings of the focused field, checked in the saved import settings.
#include "gui/importsettings/pages/DataFieldsPage.h"
#include "gui/importsettings/pages/FieldListGrid.h"
#include "pages/PagesFixture.h"

#include "foundation/LangConst.h"
#include "support/PlainLabel.h"
#include "template/Design.h"
#include "template/LabelElements.h"
#include "template/LabelTemplate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace kp {
namespace {

// Exercises the field list and the settings of the focused field by clicking and typing, then
// compares the source's fields in memory and in the saved JSON. Prompts, pickers and messages go
// through the fixture's dialogs object, which hands out prepared answers in order and records what
// was shown. The settings controls follow the focused row through a short timer, so tests focus a
// row with Focus, which waits for it. Edits reach the field without StoreControls, which is why
// the JSON can be read straight after a click.
class DataFieldsPageTest : public test::PagesFixture {
 protected:
  // Adds a CSV source whose fields carry only a name. The source owns the fields, and the returned
  // reference lets a test change it later behind the page.
  TImportDataSource& SourceWithFields(const QStringList& names) {
    TImportDataSource& source = AddSource(Kinds().edtCSV);
    for (const QString& name : names) {
      auto field = std::make_unique<TFieldProps>();
      field->SetTemplateVarName(name);
      source.DataFields.push_back(std::move(field));
    }
    return source;
  }
  // Focuses the row and lets the settings timer fire.
  static void Focus(TDataFieldsPage& page, int row) {
    page.gridDataFieldList->FocusRow(row);
    // qWait keeps the event loop running, which the timer needs; a plain sleep would leave the
    // controls on the previous field.
    QTest::qWait(150);
  }
  Json FieldJson(int index) const { return SourceJson()["dataFields"][index]; }
  // Reads the first source in memory, in list order, so it shows moves and removals as well as
  // names.
  QStringList FieldNames() const {
    QStringList names;
    for (const auto& field : settings->Items[0]->DataFields)
      names << field->StoredTemplateVarName();
    return names;
  }
};

TEST_F(DataFieldsPageTest, VirtualFieldsAreAddedByANewNameOnly) {
  SourceWithFields({"price"});
  TDataFieldsPage page(state);
  page.LoadControls();
  // One answer is used per click. "Price" repeats "price" in another case, "   " is blank,
  // "<cancel>" closes the prompt, and " Total " is a new name with spaces to trim.
  dialogs->Answers = {"Price", "   ", "<cancel>", " Total "};
  for (int i = 0; i < 2; ++i) {
    // Reset on each pass, because a refused name still sets the flag although no field is added.
    state.IsDataFieldsChanged = false;
    QTest::mouseClick(page.btnAddDataField, Qt::LeftButton);
    EXPECT_TRUE(state.IsDataFieldsChanged) << i;
  }
  state.IsDataFieldsChanged = false;
  // The cancelled prompt is the one outcome here that leaves the flag alone. The name check below
  // covers all three clicks so far.
  QTest::mouseClick(page.btnAddDataField, Qt::LeftButton);
  EXPECT_FALSE(state.IsDataFieldsChanged);
  EXPECT_EQ(FieldNames(), QStringList{"price"});
  EXPECT_EQ(dialogs->Titles.first(), QStringLiteral("Add virtual data field"));

  QTest::mouseClick(page.btnAddDataField, Qt::LeftButton);
  EXPECT_EQ(FieldNames(), (QStringList{"price", "Total"}));
  // The new field is appended and takes the focus, so its row is 1 after "price".
  EXPECT_EQ(page.gridDataFieldList->FocusedRow(), 1);
  EXPECT_EQ(FieldJson(1)["templateVarType"].get<int>(), tvtVirtualDataField);
}

TEST_F(DataFieldsPageTest, SettingsControlsWriteIntoTheFocusedFieldAtOnce) {
  SourceWithFields({"code", "name"});
  // Replaces the formula editor with one that accepts at once. The other editors stay empty
  // because this test opens none of them.
  InstallImportSettingsContext(test::PageEditors(
      [](QString& formula, const TDataRec*, QWidget*) {
        // The outer spaces are there to be trimmed: the field must store "#formula#Upper([name])".
        formula = QStringLiteral(" #formula#Upper([name]) ");
        return true;
      },
      {}, {}, {}));
  TDataFieldsPage page(state);
  page.LoadControls();
  page.show();
  Focus(page, 1);
  // Index 3 is the Integer entry, saved as ptInteger.
  page.cbDataFieldType->setCurrentIndex(3);
  QTest::keyClicks(page.edDataFieldAlias, QStringLiteral("Product "));
  QTest::mouseClick(page.chbDataFieldAliasReplaceFieldName, Qt::LeftButton);
  QTest::mouseClick(page.btnFormulaToGetParameterValueChange, Qt::LeftButton);
  QTest::mouseClick(page.chbConvertRelativePathToAbsolute, Qt::LeftButton);
  QTest::mouseClick(page.chbIsQuickSearchField, Qt::LeftButton);
  page.cbConvertRichTextToHTML->setCurrentIndex(2);
  // The trailing space must survive, since it is a delimiter itself. The alias and the cell
  // address, in contrast, are trimmed.
  QTest::keyClicks(page.edColumnValuesDelimiters, QStringLiteral(",; "));
  QTest::keyClicks(page.edCellAddress, QStringLiteral(" M2 "));
  // StoreControls is not called before this, so each value found here was written by its own
  // control.
  const Json field = FieldJson(1);
  EXPECT_EQ(field["type"].get<int>(), ptInteger);
  EXPECT_EQ(Text(field["alias"]), QStringLiteral("Product"));
  EXPECT_TRUE(field["aliasIsTheName"].get<bool>());
  EXPECT_EQ(Text(field["formulaToGetValue"]), QStringLiteral("#formula#Upper([name])"));
  // The stored key begins with a Cyrillic "с", as the files have it.
  EXPECT_TRUE(field["\xD1\x81onvertRelativePathToAbsolute"].get<bool>());
  EXPECT_TRUE(field["isDefaultSearchField"].get<bool>());
  EXPECT_EQ(field["convertRichTextToHTML"].get<int>(), crtFull);
  EXPECT_EQ(Text(field["valueDelimiters"]), QStringLiteral(",; "));
  EXPECT_EQ(Text(field["cellAddress"]), QStringLiteral("M2"));
  // The first field keeps its type, which shows that the edits went to the focused row alone.
  EXPECT_EQ(FieldJson(0)["type"].get<int>(), ptString);
  EXPECT_TRUE(state.IsDataFieldsChanged);
  EXPECT_EQ(page.btnFormulaToGetParameterValueChange->text(), QStringLiteral("Change formula"));

  // Another field shows its own settings; coming back shows these again.
  Focus(page, 0);
  EXPECT_EQ(page.edDataFieldAlias->text(), QString());
  EXPECT_EQ(page.btnFormulaToGetParameterValueChange->text(), QStringLiteral("Set formula"));
  Focus(page, 1);
  EXPECT_EQ(page.cbDataFieldType->currentText(), QStringLiteral("Integer"));
  EXPECT_EQ(page.edCellAddress->text(), QStringLiteral("M2"));
  Picture(page, QStringLiteral("ImportSettings_DataFields"));
  page.pcDataFieldSettings->setCurrentIndex(1);
  Picture(page, QStringLiteral("ImportSettings_DataFields_Advanced"));
}

TEST_F(DataFieldsPageTest, OneFieldOfTheSourceHoldsEachRole) {
  struct Case {
    // A pointer to member lets the table name a check box before a page exists; page.*c.box then
    // picks it from the page.
    QCheckBox* TDataFieldsPage::*box;
    const char* key;
  };
  // Each of these roles belongs to at most one field of a source, so giving it to another field
  // must take it from the first.
  const Case cases[] = {
      {&TDataFieldsPage::chbUseAsSourceForPrintQuantity, "useAsSourceForPrintQuantity"},
      {&TDataFieldsPage::chbGroupPrintedPagesByThisField, "groupPrintedPagesByThisField"},
      {&TDataFieldsPage::chbIsBarcodeField, "isBarcodeField"},
  };
  SourceWithFields({"a", "b", "c"});
  TDataFieldsPage page(state);
  page.LoadControls();
  page.show();
  for (const Case& c : cases) {
    Focus(page, 0);
    QTest::mouseClick(page.*c.box, Qt::LeftButton);
    Focus(page, 2);
    // The box must show the third field's own state. Were it still checked from the first field,
    // the next click would clear the role instead of setting it.
    EXPECT_FALSE((page.*c.box)->isChecked()) << c.key;
    QTest::mouseClick(page.*c.box, Qt::LeftButton);
    // One snapshot serves both checks, so the loss in field 0 and the gain in field 2 are seen
    // together.
    const Json fields = SourceJson()["dataFields"];
    EXPECT_FALSE(fields[0][c.key].get<bool>()) << c.key;
    EXPECT_TRUE(fields[2][c.key].get<bool>()) << c.key;
  }
  // Quick search fields are any number.
  Focus(page, 0);
  QTest::mouseClick(page.chbIsQuickSearchField, Qt::LeftButton);
  Focus(page, 1);
  QTest::mouseClick(page.chbIsQuickSearchField, Qt::LeftButton);
  EXPECT_TRUE(FieldJson(0)["isDefaultSearchField"].get<bool>());
  EXPECT_TRUE(FieldJson(1)["isDefaultSearchField"].get<bool>());
}

TEST_F(DataFieldsPageTest, RemovesRenamesAndMovesTheFocusedField) {
  SourceWithFields({"a", "b", "c"});
  TDataFieldsPage page(state);
  page.LoadControls();
  page.show();
  Focus(page, 0);
  QTest::mouseClick(page.btnDataFieldUp, Qt::LeftButton);  // the first stays
  // Moving down swaps "a" with "b", and the focus travels with the field to row 1, so the rename
  // below acts on "a".
  QTest::mouseClick(page.btnDataFieldDown, Qt::LeftButton);
  EXPECT_EQ(FieldNames(), (QStringList{"b", "a", "c"}));
  EXPECT_EQ(page.gridDataFieldList->FocusedRow(), 1);

  // The new name is trimmed before it is stored: " alpha " becomes "alpha".
  dialogs->Answers = {" alpha "};
  QTest::mouseClick(page.btnEditDataField, Qt::LeftButton);
  EXPECT_EQ(dialogs->Texts.last(), QStringLiteral("a"));  // prefilled
  EXPECT_EQ(FieldNames(), (QStringList{"b", "alpha", "c"}));
  EXPECT_EQ(page.gridDataFieldList->RowText(1), QStringLiteral("alpha"));

  // The search hides rows; a hidden focus enables no field button.
  QTest::keyClicks(page.gridDataFieldList->Search, QStringLiteral("c"));
  QTest::qWait(150);
  EXPECT_EQ(page.gridDataFieldList->FocusedRow(), -1);
  EXPECT_FALSE(page.btnDelDataField->isEnabled());
  EXPECT_FALSE(page.pcDataFieldSettings->isVisible());
  page.gridDataFieldList->Search->clear();

  Focus(page, 2);
  QTest::mouseClick(page.btnDelDataField, Qt::LeftButton);
  EXPECT_EQ(page.gridDataFieldList->FocusedRow(), 1);  // the last visible one
  // No new Focus is needed, because each removal hands the focus to a remaining row: "c" goes
  // first, then "alpha", then "b".
  QTest::mouseClick(page.btnDelDataField, Qt::LeftButton);
  QTest::mouseClick(page.btnDelDataField, Qt::LeftButton);
  EXPECT_TRUE(FieldNames().isEmpty());
  // The settings panel is hidden by the timer too, so its state is checked only after the wait.
  QTest::qWait(150);
  EXPECT_FALSE(page.pcDataFieldSettings->isVisible());
  EXPECT_FALSE(page.btnDelDataField->isEnabled());
}

TEST_F(DataFieldsPageTest, TheAliasIsOfferedAmongTheLabelsFieldsThatTheSourceLacks) {
  struct Case {
    const char* name;
    QStringList texts;  // of the label's elements
    QStringList offered;
  };
  // The source has just "code". In the second case the elements use code, Weight and Sku, so the
  // two missing ones are offered, without the source's own field.
  const Case cases[] = {
      {"no field used", {}, {}},
      {"fields used",
       {"#formula#[code]", "#formula#[Weight] + [Sku]"},
       {"Sku", "Weight"}},  // sorted
  };
  for (const Case& c : cases) {
    TLabelTemplate label;
    TDesign& design = *label.Designs().First();
    for (const QString& text : c.texts) {
      auto element = test::NewPlainElement(design, eltRoundRectangle, 1, 1, 20, 5,
                                           QStringLiteral("Liberation Sans"));
      // The text is set before the element is moved into the design, as the pointer is empty
      // afterwards.
      element->SetText(text);
      design.Elements().Add(std::move(element));
    }
    settings = std::make_unique<TImportSettings>(&label);
    // The old settings went away with the assignment above, so the state must point to the new
    // ones before the source is added.
    state.ImportSettings = settings.get();
    SourceWithFields({"code"});
    settings->SetAllFieldsSettingsFromDataFields();
    // The dialogs object lives through all cases, so its records are cleared to let each case
    // count its own.
    dialogs->Texts.clear();
    dialogs->SelectLists.clear();
    dialogs->Answers = {QStringLiteral("Sku")};
    TDataFieldsPage page(state);
    page.LoadControls();
    page.show();
    ASSERT_TRUE(page.btnSelectDataFieldFromLabel->isVisible()) << c.name;
    QTest::mouseClick(page.btnSelectDataFieldFromLabel, Qt::LeftButton);
    // With nothing to offer, a message appears instead of a list and the alias stays empty; the
    // prepared answer is not used.
    if (c.offered.isEmpty()) {
      EXPECT_EQ(dialogs->Texts, QStringList{LangConst("cMsg583")}) << c.name;
      EXPECT_EQ(page.edDataFieldAlias->text(), QString()) << c.name;
    } else {
      ASSERT_EQ(dialogs->SelectLists.size(), 1) << c.name;
      EXPECT_EQ(dialogs->SelectLists[0], c.offered) << c.name;
      EXPECT_EQ(Text(FieldJson(0)["alias"]), QStringLiteral("Sku")) << c.name;
    }
  }
}

TEST_F(DataFieldsPageTest, ReadingFromTheSourceKeepsVirtualFieldsAndTheirSettings) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("items.csv"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The header names three fields. "Total" is also a virtual field of the source, while "Extra"
  // and "old" do not occur in the file.
  file.write("name;price;Total\r\nPen;1.5;3\r\n");
  // Closing flushes the text to disk; otherwise the page could read an empty file.
  file.close();
  TImportDataSource& source = SourceWithFields({"old"});
  source.ConnStr = path;
  source.FieldsDelimiter = QStringLiteral(";");
  source.FieldsQuoteChar = QStringLiteral("\"");
  for (const char* name : {"Total", "Extra"}) {
    auto field = std::make_unique<TFieldProps>();
    field->SetTemplateVarName(QString::fromLatin1(name));
    field->TemplateVarType = tvtVirtualDataField;
    // Both virtual fields get a formula, which shows later whether their settings outlive the
    // read.
    field->FormulaToGetFieldValue = QStringLiteral("#formula#[price] * 2");
    source.DataFields.push_back(std::move(field));
  }
  int stores = 0;
  TDataFieldsPage page(state);
  page.Hooks.StoreAll = [&] { ++stores; };
  page.LoadControls();
  QTest::mouseClick(page.btnReadDataFieldsFromSource, Qt::LeftButton);
  EXPECT_EQ(stores, 1);
  // "old" goes because it is neither in the file nor virtual. "Total" takes its place from the
  // header, and "Extra" is kept after the fields that were read.
  EXPECT_EQ(FieldNames(), (QStringList{"name", "price", "Total", "Extra"}));
  const Json fields = SourceJson()["dataFields"];
  // Found in the file, "Total" turns from a virtual into a plain data field, yet keeps its
  // formula.
  EXPECT_EQ(fields[2]["templateVarType"].get<int>(), tvtDataField);
  EXPECT_EQ(Text(fields[2]["formulaToGetValue"]), QStringLiteral("#formula#[price] * 2"));
  EXPECT_EQ(fields[3]["templateVarType"].get<int>(), tvtVirtualDataField);
  EXPECT_EQ(page.gridDataFieldList->RowCount(), 4);
  EXPECT_TRUE(state.IsDataFieldsChanged);

  // A source that does not read leaves the list as it was.
  state.IsDataFieldsChanged = false;
  // The reference is still good, since reading replaces the source's fields and not the source
  // itself.
  source.ConnStr = folder.filePath(QStringLiteral("missing.csv"));
  QTest::mouseClick(page.btnReadDataFieldsFromSource, Qt::LeftButton);
  EXPECT_EQ(FieldNames(), (QStringList{"name", "price", "Total", "Extra"}));
  EXPECT_FALSE(state.IsDataFieldsChanged);
}

}  // namespace
}  // namespace kp
