// The record details page: the generation method and what it shows, the field set and the
// sort order, the start field and the details array name, checked in the saved settings.
#include "gui/importsettings/pages/FieldListGrid.h"
#include "gui/importsettings/pages/RecordDetailsPage.h"
#include "pages/PagesFixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>

namespace kp {
namespace {

// Drives the record details page through its own widgets and reads the outcome from the settings'
// JSON. A test prepares Details() first, builds the page on the shared state, calls LoadControls
// and then clicks or types. DetailsJson() serializes the settings anew on each call, so a check
// made before StoreControls shows what the page wrote by itself. The field picker is replaced by a
// lambda that takes its answers from picks and notes in lastPreselected which name it was opened
// with.
class RecordDetailsPageTest : public test::PagesFixture {
 protected:
  Json DetailsJson() const { return SettingsJson()["printDataSettings"]["recordDetailsSettings"]; }
  TRecordDetailsSettings& Details() { return settings->PrintDataSettings->RecordDetailsSettings; }
  // The picker answers with these names in turn.
  void PickerAnswers(QStringList names) {
    // The lambda reads picks when it is called, so a second call of PickerAnswers drops the
    // answers left over from the first. It captures this; the base TearDown installs an empty
    // context, so the lambda is gone before the fixture is.
    picks = std::move(names);
    InstallImportSettingsContext(test::PageEditors(
        {}, {},
        [this](const std::vector<TFieldProps*>&, const QString& current, QWidget*) {
          lastPreselected = current;
          return picks.isEmpty() ? QString() : picks.takeFirst();
        },
        {}));
  }
  // Taken from the front, one per opened picker. An exhausted list gives an empty name, the same
  // as a cancelled picker.
  QStringList picks;
  QString lastPreselected;
};

TEST_F(RecordDetailsPageTest, TheMethodShowsItsPanels) {
  struct Case {
    bool enabled;
    int method;
    bool methods, arrayName, fields, startField;
  };
  // One page serves all rows in this order, so a row also checks that panels of the row before are
  // hidden again: the start field shown for dgmColumns has to vanish for dgmRows.
  const Case cases[] = {{false, dgmColumns, false, false, false, false},
                        {true, dgmColumns, true, false, true, true},
                        {true, dgmRows, true, false, true, false},
                        {true, dgmNestedRecords, true, true, true, false}};
  TRecordDetailsPage page(state);
  page.LoadControls();
  page.show();
  for (const Case& c : cases) {
    page.chbRD_Enabled->setChecked(c.enabled);
    // With details disabled the method buttons are expected to be hidden, so a method is clicked
    // only in the enabled rows.
    if (c.enabled) page.methodButtons->button(c.method)->click();
    EXPECT_EQ(page.rgRD_GenerationMethod->isVisible(), c.methods) << c.method;
    EXPECT_EQ(page.panDetailsArrayName->isVisible(), c.arrayName) << c.method;
    EXPECT_EQ(page.panFields->isVisible(), c.fields) << c.method;
    EXPECT_EQ(page.panStartField->isVisible(), c.startField) << c.method;
    const Json details = DetailsJson();  // written at once
    EXPECT_EQ(details["enabled"].get<bool>(), c.enabled);
    if (c.enabled) {
      EXPECT_EQ(details["generationMethod"].get<int>(), c.method);
    }
  }
}

TEST_F(RecordDetailsPageTest, ColumnGroupsTakeTypedNamesAndTheSortOrderKeepsItsFlags) {
  Details().SetEnabled(true);
  TRecordDetailsPage page(state);
  page.LoadControls();
  page.show();
  // The first four clicks take " qty " (trimmed to qty), a cancel, a blank text and "size"; the
  // cancel and the blank add no row. The fifth click takes "code", and "item code" is left for the
  // rename.
  dialogs->Answers = {" qty ", "<cancel>", "  ", "size", "code", "item code"};
  for (int i = 0; i < 4; ++i) QTest::mouseClick(page.btnRD_FieldSetAdd, Qt::LeftButton);
  EXPECT_EQ(dialogs->Titles.first(), QStringLiteral("Add data field"));
  QTest::mouseClick(page.btnRD_FieldSetAdd, Qt::LeftButton);
  // The rows are now qty, size, code, and adding has focused the new one, counted from 0.
  EXPECT_EQ(page.gridRD_FieldSet->FocusedRow(), 2);
  QTest::mouseClick(page.btnRD_FieldSetRename, Qt::LeftButton);
  // The scripted dialog records its text before putting in the answer, so this is the old name
  // offered for editing.
  EXPECT_EQ(dialogs->Texts.last(), QStringLiteral("code"));
  // Moving the renamed row up gives qty, item code, size. Row 2 is then size, and removing it
  // leaves the focus on the new last row, 1.
  QTest::mouseClick(page.btnRD_FieldSetUp, Qt::LeftButton);
  page.gridRD_FieldSet->FocusRow(2);
  QTest::mouseClick(page.btnRD_FieldSetRemove, Qt::LeftButton);
  EXPECT_EQ(page.gridRD_FieldSet->FocusedRow(), 1);

  PickerAnswers({"qty", "item code"});
  QTest::mouseClick(page.btnRD_SortByAdd, Qt::LeftButton);
  QTest::mouseClick(page.btnRD_SortByAdd, Qt::LeftButton);
  QTableWidget& sort = *page.gridRD_SortBy->Table;
  sort.item(1, 1)->setCheckState(Qt::Checked);  // as a click on the box does
  EXPECT_EQ(sort.item(1, 1)->toolTip(), QStringLiteral("Sort in descending order"));
  page.sedRD_RepeatCount->setValue(4);
  page.StoreControls();
  Json details = DetailsJson();
  EXPECT_EQ(details["fieldSet"], Json::parse(R"([{"name":"qty"},{"name":"item code"}])"));
  EXPECT_EQ(details["sortBy"],
            Json::parse(R"([{"name":"qty","desc":false},{"name":"item code","desc":true}])"));
  EXPECT_EQ(details["repeatCount"].get<int>(), 4);

  // Reloaded() reads the JSON into separate settings, so storing this page writes to loaded and
  // leaves settings alone. The store without a click checks that loading brought the descending
  // flag into the grid and storing does not lose it.
  TRecordDetailsPage reloaded(Reloaded());
  reloaded.LoadControls();
  EXPECT_TRUE(reloaded.gridRD_SortBy->RowChecked(1));
  EXPECT_FALSE(reloaded.gridRD_SortBy->RowChecked(0));
  reloaded.StoreControls();
  EXPECT_EQ(loaded->PrintDataSettings->RecordDetailsSettings.SortBy.Items[1]->SortDesc.load(),
            true);
  Picture(page, QStringLiteral("ImportSettings_RecordDetails_Columns"));
}

TEST_F(RecordDetailsPageTest, StartFieldIsPickedOrShowsThePlaceholder) {
  Details().SetEnabled(true);
  TRecordDetailsPage page(state);
  page.LoadControls();
  EXPECT_EQ(page.edRD_StartField->text(), QStringLiteral("Select a data field…"));
  // The empty second answer stands for a cancelled picker, which must leave Line1 in place.
  PickerAnswers({"Line1", ""});
  QTest::mouseClick(page.btnRD_StartFieldSelect, Qt::LeftButton);
  EXPECT_EQ(page.edRD_StartField->text(), QStringLiteral("Line1"));
  EXPECT_EQ(Text(DetailsJson()["startField"]), QStringLiteral("Line1"));
  page.edRD_StartField->setFocus();
  QTest::keyClick(page.edRD_StartField, Qt::Key_Space);  // opens the picker; cancelled
  // Shows that the key really opened the picker; the unchanged text alone would also pass if the
  // key did nothing.
  EXPECT_EQ(lastPreselected, QStringLiteral("Line1"));
  EXPECT_EQ(page.edRD_StartField->text(), QStringLiteral("Line1"));
  QTest::mouseClick(page.btnRD_StartFieldClear, Qt::LeftButton);
  EXPECT_EQ(page.edRD_StartField->text(), QStringLiteral("Select a data field…"));
  page.StoreControls();
  // The box shows the placeholder as its text, so storing must turn it into an empty name and not
  // save the prompt.
  EXPECT_EQ(Text(DetailsJson()["startField"]), QString());
}

TEST_F(RecordDetailsPageTest, ADetailsArrayNameIsAppliedOnceAfterAPause) {
  AddSource(Kinds().edtJSON);
  Details().SetEnabled(true);
  Details().SetGenerationMethod(dgmNestedRecords);
  // Gives the field set an entry, so that the empty set expected at the end is a result and not
  // the starting state.
  Details().FieldSet.AddFieldByName(QStringLiteral("x"));
  TRecordDetailsPage page(state);
  int reads = 0;
  page.Hooks.StoreAll = [&] { ++reads; };  // each read of the fields writes the pages first
  page.LoadControls();
  page.show();
  QTest::keyClicks(page.edRD_DetailsArrayName, QStringLiteral("li"));
  // Shorter than the page's pause: the typing goes on before "li" is applied, and the read count
  // must still be 0 after "nes".
  QTest::qWait(300);
  QTest::keyClicks(page.edRD_DetailsArrayName, QStringLiteral("nes"));
  EXPECT_EQ(reads, 0);
  QTest::qWait(1200);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(Text(DetailsJson()["detailsArrayName"]), QStringLiteral("lines"));
  Picture(page, QStringLiteral("ImportSettings_RecordDetails_Nested"));

  QTest::mouseClick(page.btnRD_DetailsArrayNameClear, Qt::LeftButton);
  // Clearing applies at once, without the pause that typing has, so the count goes from 1 to 2
  // with no wait.
  EXPECT_EQ(reads, 2);
  const Json details = DetailsJson();
  EXPECT_EQ(Text(details["detailsArrayName"]), QString());
  EXPECT_TRUE(details["fieldSet"].empty());
  QTest::qWait(1200);  // clearing starts no timer
  EXPECT_EQ(reads, 2);
}

}  // namespace
}  // namespace kp
