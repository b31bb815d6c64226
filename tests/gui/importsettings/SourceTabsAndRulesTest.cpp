// The data source tabs (add, close, reorder), the multi-source rules with a join of two
// sources, and the rules of the connection page: where a source's text shows, the inline
// samples, the sheet controls, the ODBC password, the SQL query designer and the help buttons.
#include "ImportSettingsWindowFixture.h"

#include "foundation/LangConst.h"
#include "foundation/SqliteDatabase.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

namespace kp {
namespace {

// The helpers fill the working settings, so they are called before Open, while Names reads the
// settings of the open window and needs one.
class SourceTabsAndRulesTest : public ImportSettingsWindowTest {
 protected:
  TImportDataSource& Source(const TImportSettingsType* kind, const QString& name,
                            const QString& connStr = {}) {
    working->Items.push_back(std::make_unique<TImportDataSource>(working.get()));
    // The reference stays good when more sources are added, because the list holds pointers and
    // the source itself does not move.
    TImportDataSource& source = *working->Items.back();
    source.SetImportSettingsType(kind);
    source.Name = name;
    source.ConnStr = connStr;
    return source;
  }
  // For an inline source the connection string holds the data itself instead of a path. The one
  // data field gives the source a name to be joined by, without a test import having to find it
  // first.
  TImportDataSource& InlineCsv(const QString& name, const QString& text, const QString& field) {
    TImportDataSource& source = Source(kinds->edtCSV, name, text);
    source.IsInline = true;
    auto data = std::make_unique<TFieldProps>();
    data->SetTemplateVarName(field);
    source.DataFields.push_back(std::move(data));
    return source;
  }
  // The names come in the order of the settings, not of the tabs, so a comparison shows whether a
  // moved tab really moved its source.
  QStringList Names() const {
    QStringList names;
    for (const auto& source : window->Settings().Items) names << source->Name;
    return names;
  }
};

TEST_F(SourceTabsAndRulesTest, TabsAddCloseAndReorderTheSources) {
  Source(kinds->edtCSV, QStringLiteral("A"));
  Source(kinds->edtCSV, QStringLiteral("B"));
  Source(kinds->edtCSV, QStringLiteral("C"));
  TfrmImportSettings& w = Open();
  QTabBar& tabs = *w.tabctrlImportSettings;
  // Three sources and the add tab.
  ASSERT_EQ(tabs.count(), 4);
  EXPECT_EQ(tabs.tabText(3), "+");
  EXPECT_EQ(tabs.tabToolTip(3), "Click to add a data source.");

  // The current source keeps its place while its tab is dragged; past the last it goes back.
  tabs.moveTab(0, 2);
  EXPECT_EQ(Names(), QStringList({"B", "C", "A"}));
  EXPECT_EQ(w.State().CurrentImportSettingsIndex, 2);
  EXPECT_EQ(w.edName->text(), "A");
  // Index 3 is the place of the add tab. The move is undone, so A stays the last source and the
  // add tab stays behind it.
  tabs.moveTab(2, 3);
  EXPECT_EQ(Names(), QStringList({"B", "C", "A"}));
  EXPECT_EQ(tabs.tabText(3), "+");

  // The add tab adds a source and makes it current; typed names follow into the tab.
  tabs.setCurrentIndex(3);
  EXPECT_EQ(Names().size(), 4);
  EXPECT_EQ(tabs.currentIndex(), 3);
  w.edName->setText(QStringLiteral("D"));
  // Qt emits textEdited only for real typing, so setText alone would not bring the name to the
  // code that listens for it.
  w.edName->textEdited(QStringLiteral("D"));
  EXPECT_EQ(tabs.tabText(3), "D");

  // Closing asks; Cancel keeps the source, Yes removes it after the timer.
  ui->Answers = {mrCancel};
  tabs.tabCloseRequested(3);
  EXPECT_EQ(ui->Texts.last(), LangConst("cMsg142").replace("%s", "\"D\""));
  EXPECT_EQ(ui->Last.seconds, 60);
  // Removal runs from a timer, so a check made at once would pass even if Cancel were ignored. The
  // wait gives a wrong removal time to happen.
  QTest::qWait(150);
  EXPECT_EQ(Names().size(), 4);
  ui->Answers = {mrOk};
  tabs.tabCloseRequested(3);
  ASSERT_TRUE(WaitFor([&] { return Names().size() == 3; }));
  // D was at index 3, so the source before it, at index 2, becomes current. That is A, moved there
  // at the start.
  EXPECT_EQ(w.State().CurrentImportSettingsIndex, 2);
  EXPECT_EQ(w.edName->text(), "A");
  EXPECT_TRUE(w.State().IsDataFieldsChanged);

  // Closing the only source leaves the add tab with its caption.
  for (int left = 3; left > 0; --left) {
    // Each closing gets its own answer, and the wait lets the list shrink before the next call
    // closes what is then current: 3, 2, 1, 0.
    ui->Answers = {mrOk};
    w.CloseCurrentDataSource();
    ASSERT_TRUE(WaitFor([&] { return static_cast<int>(Names().size()) == left - 1; }));
  }
  // With no source left there is nothing to edit: the main panel hides, the current source is
  // null, and the lone add tab carries a text in place of the plus sign.
  EXPECT_FALSE(w.panMain->isVisibleTo(&w));
  EXPECT_EQ(tabs.count(), 1);
  EXPECT_EQ(tabs.tabText(0), LangConst("cMsg598"));
  EXPECT_EQ(w.State().GetCurrentDataSource(), nullptr);
}

TEST_F(SourceTabsAndRulesTest, TwoSourcesAreJoinedByTheirFields) {
  // Only id 1 is in both sources; 2 has no price and 3 has no product. The key is spelled ID here,
  // id in the prices and Id in the stored settings, which tests the matching without regard to
  // letter case.
  InlineCsv(QStringLiteral("Products"), QStringLiteral("ID,Name\r\n1,Apple\r\n2,Pear\r\n"),
            QStringLiteral("ID"));
  InlineCsv(QStringLiteral("Prices"), QStringLiteral("id,Price\r\n1,2.5\r\n3,9\r\n"),
            QStringLiteral("id"));
  working->FilterByFirstSource_FilterField = QStringLiteral("Id");
  working->FilterByFirstSource_FilterField2 = QStringLiteral("Id");
  TfrmImportSettings& w = Open();
  TMultiSourcePage& page = *w.MultiSourcePage();
  w.ShowSection(srMultiSource);
  // The stored fields select their entries whatever their letter case.
  EXPECT_EQ(page.cboxFilterByFirstSource_FilterField->currentText(), "ID");
  EXPECT_EQ(page.cboxFilterByFirstSource_FilterField2->currentText(), "id");
  // The join fields belong to the filter mode, so they stay hidden until that mode is chosen, and
  // the one-to-many box until the type is a left join.
  EXPECT_FALSE(page.panSynchroFields->isVisibleTo(&w));
  page.cboxMultiSourceMode->setCurrentIndex(ldfsmFilterByFirstSource);
  EXPECT_TRUE(page.panSynchroFields->isVisibleTo(&w));
  EXPECT_FALSE(page.chbFilterByFirstSource_JoinIsOneToMany->isVisibleTo(&w));
  page.cboxFilterByFirstSource_Type->setCurrentIndex(fifLeftJoin);
  EXPECT_TRUE(page.chbFilterByFirstSource_JoinIsOneToMany->isVisibleTo(&w));
  EXPECT_EQ(page.lblFilterByFirstSource_Info->text(),
            LangConst("cFirstSourceIsFilter_Type_LeftJoin_Descr"));
  Shot(QStringLiteral("Section-MultiSourceJoin"));

  // All sources joined: both products, the price where the ids match.
  ui->Selects = {0};
  ASSERT_EQ(RunTestImport(), 2) << ShownError().toStdString();
  EXPECT_EQ(ui->Last.question, LangConst("cMsg615"));
  // Reads the records of the latest test import at each call, so it also serves the second import
  // below. An unknown field gives an empty string too; the 2.5 read for the first record proves
  // that Price is known before its empty value is checked.
  const auto value = [&](int record, const char* name) {
    const TDataRecords& joined = *TestImport().TestImportContext().PrintData;
    const TFieldProps* field = objects.Fields().GetFieldByTemplateVarName(QString::fromLatin1(name));
    return field ? joined.Items[static_cast<size_t>(record)]->GetValue(field).toString() : QString();
  };
  EXPECT_EQ(value(0, "Name"), "Apple");
  EXPECT_EQ(value(0, "Price"), "2.5");
  EXPECT_EQ(value(1, "Name"), "Pear");
  EXPECT_EQ(value(1, "Price"), "");
  // The second source alone, preselected at the next visit.
  w.ShowSection(srMultiSource);
  // Entry 0 is the join, so the sources start at 1 and entry 2 is the source with index 1. Its
  // second record is id 3 with price 9, which the join had left out.
  ui->Selects = {2};
  ASSERT_EQ(RunTestImport(), 2);
  EXPECT_EQ(TestImport().TestLoad_ImportSettingsIndex, 1);
  EXPECT_EQ(value(1, "Price"), "9");
  w.ShowSection(srMultiSource);
  // Cancelling the question must not disturb the choice made before, so the index is still 1.
  ui->Answers = {mrCancel};
  RunTestImport();
  EXPECT_EQ(TestImport().TestLoad_ImportSettingsIndex, 1);

  const Json obj = SettingsJson();
  EXPECT_EQ(Text(obj["multiSourceMode"]), "firstIsAFilter");
  EXPECT_EQ(Text(obj["firstIsAFilter"]["type"]), TImportSettings::FromFilterByFirstSource_TypeToString(fifLeftJoin));
  // The stored names take the spelling of the chosen entries, ID and id, not the Id the settings
  // began with.
  EXPECT_EQ(Text(obj["firstIsAFilter"]["filterField"]), "ID");
  EXPECT_EQ(Text(obj["firstIsAFilter"]["filterField2"]), "id");
}

TEST_F(SourceTabsAndRulesTest, WhereTheConnectionTextOfASourceShows) {
  // A script source can hold a path or other text in the same string. An absolute path shows in
  // the path box and a bare name in the memo, with the other box left empty.
  Source(kinds->edtScript, QStringLiteral("Absolute"), QStringLiteral("/data/in.js"));
  Source(kinds->edtScript, QStringLiteral("Bare"), QStringLiteral("items.js"));
  Source(kinds->edtOffice, QStringLiteral("Book"), QStringLiteral("/data/book.xlsx"));
  TfrmImportSettings& w = Open();
  TConnectionPage& c = Connection();
  EXPECT_EQ(c.edDBPath->text(), "/data/in.js");
  EXPECT_EQ(c.memoConnStr->toPlainText(), "");
  w.tabctrlImportSettings->setCurrentIndex(1);
  EXPECT_EQ(c.edDBPath->text(), "");
  EXPECT_EQ(c.memoConnStr->toPlainText(), "items.js");
  // With both filled the path is stored.
  TypePath(QStringLiteral("/data/other.js"));
  // Typed text is in the controls until this call writes it to the settings, so it has to come
  // before the settings are read.
  w.StoreControlsToSettings();
  EXPECT_EQ(w.Settings().Items[1]->ConnStr, "/data/other.js");

  // A spreadsheet made a Google Sheet keeps no path: the link lives in the user name.
  w.tabctrlImportSettings->setCurrentIndex(2);
  // The source had /data/book.xlsx as its path. Changing the kind must drop it, or the old path
  // would be stored with the Google Sheet.
  ChooseKind(kinds->edtGoogleSheet);
  EXPECT_EQ(c.lblUserName->text(), LangConst("cMsg549") + u':');
  EXPECT_EQ(c.lblLoginNote->text(), LangConst("cMsg034"));
  w.StoreControlsToSettings();
  EXPECT_EQ(w.Settings().Items[2]->ConnStr, "");

  // JSON made inline gets the sample only while the memo is empty.
  ChooseKind(kinds->edtJSON);
  c.rbIsInline_Inline->click();
  EXPECT_TRUE(c.memoJSON->isVisibleTo(&w));
  EXPECT_EQ(c.lblJSONMemo->text(), LangConst("cMsg541") + u':');
  // The text edit separates lines with a single line feed, so the line ends of the sample are
  // brought to that form before comparing.
  EXPECT_EQ(c.memoJSON->toPlainText(), InlineSample(kinds->edtJSON).replace("\r\n", "\n"));
  c.memoJSON->setPlainText(QStringLiteral("[{\"a\":1}]"));
  // The memo now holds the user's own text, so the change to XML must not put the XML sample over
  // it.
  ChooseKind(kinds->edtXML);
  EXPECT_EQ(c.memoJSON->toPlainText(), "[{\"a\":1}]");
  c.rbIsInline_File->click();
  EXPECT_FALSE(c.memoJSON->isVisibleTo(&w));
  EXPECT_TRUE(c.edDBPath->isVisibleTo(&w));
}

TEST_F(SourceTabsAndRulesTest, SheetControlsAndTheUpdateAfterImportOption) {
  Source(kinds->edtOffice, QStringLiteral("Book"));
  TfrmImportSettings& w = Open();
  TConnectionPage& c = Connection();
  // The option shows while the path or the sheet is still open and hides once both are known, the
  // sheet by name or by number. The lambda asks the panel anew at each call.
  const auto optionShown = [&] { return c.panSaveLoadPathAndSheetNumberAfterLoad->isVisibleTo(&w); };
  EXPECT_TRUE(optionShown());  // no path yet
  TypePath(QStringLiteral("/data/book.xlsx"));
  EXPECT_TRUE(optionShown());  // no sheet chosen
  c.cbSheetName->setEditText(QStringLiteral("Stock"));
  EXPECT_FALSE(c.sedSheetNumber->isEnabled());
  EXPECT_FALSE(optionShown());
  // A sheet name takes the number box out of use, so the name is cleared before the sheet is
  // chosen by number.
  c.cbSheetName->setEditText(QString());
  c.sedSheetNumber->setValue(2);
  EXPECT_TRUE(c.sedSheetNumber->isEnabled());
  EXPECT_FALSE(optionShown());
  const Json obj = SettingsJson();
  EXPECT_EQ(obj["dataSources"][0]["sheetNumber"], 2);
  EXPECT_EQ(Text(obj["dataSources"][0]["sheetName"]), "");
}

TEST_F(SourceTabsAndRulesTest, AnOdbcPasswordIsTakenOutOfTheConnectionString) {
  Source(kinds->edtODBC, QStringLiteral("Server"));
  TfrmImportSettings& w = Open();
  TConnectionPage& c = Connection();
  EXPECT_EQ(c.edPassword->echoMode(), QLineEdit::Password);
  // In an ODBC connection string braces let a value contain a semicolon. Cutting at the first
  // semicolon would give a password of {s3 and leave cret} behind in the string.
  c.memoConnStr->setPlainText(QStringLiteral("Driver=X;UID=clerk;PWD={s3;cret}"));
  // The password moves to its own box when the settings are stored, so the checks of both controls
  // come after this call.
  const Json obj = SettingsJson();
  EXPECT_EQ(c.memoConnStr->toPlainText(), "Driver=X;UID=clerk");
  EXPECT_EQ(c.edPassword->text(), "s3;cret");
  EXPECT_EQ(w.Settings().Items[0]->Password, "s3;cret");
  const QString stored = Text(obj["dataSources"][0]["password"]);
  EXPECT_FALSE(stored.isEmpty());
  EXPECT_FALSE(stored.contains(QLatin1String("s3;cret")));  // protected by the machine key
  EXPECT_EQ(Text(obj["dataSources"][0]["connectionString"]), "Driver=X;UID=clerk");
}

TEST_F(SourceTabsAndRulesTest, TheQueryDesignerSelectsThePickedTablesFields) {
  const QString database = dir.path() + QStringLiteral("/shop.db");
  {
    TSqliteDatabase db;
    ASSERT_EQ(db.Open(database), "");
    ASSERT_EQ(db.Exec(QStringLiteral("CREATE TABLE Products (Id INTEGER);"
                                     "CREATE TABLE \"Order Lines\" (id INTEGER, \"unit price\" REAL);"
                                     "INSERT INTO \"Order Lines\" VALUES (1, 2.5);")),
              "");
  }
  Source(kinds->edtSQLite, QStringLiteral("Shop"), database);
  Open();
  TConnectionPage& c = Connection();
  // The tables are offered in the order of their creation, Products at 0 and Order Lines at 1.
  ui->Selects = {1};
  c.lblSQLStrMaster->click();
  EXPECT_EQ(ui->Last.question, LangConst("cMsg414") + u':');
  // Names with a space are put in double quotes, which SQL needs to read them as one name; id
  // stays bare.
  EXPECT_EQ(c.memoSQLStr->toPlainText(), R"(SELECT id, "unit price" FROM "Order Lines")");
  // A connection that cannot open shows its error and leaves the query.
  TypePath(dir.path() + QStringLiteral("/missing/none.db"));
  c.lblSQLStrMaster->click();
  EXPECT_FALSE(ui->Texts.last().isEmpty());
  EXPECT_EQ(c.memoSQLStr->toPlainText(), R"(SELECT id, "unit price" FROM "Order Lines")");
}

TEST_F(SourceTabsAndRulesTest, HelpButtonsShowTheirHints) {
  Source(kinds->edtOffice, QStringLiteral("Book"));
  Open();
  for (const char* name : {"cbSheetName_Help", "cbSheetNumber_Help",
                           "btnSaveLoadPathAndSheetNumberAfterLoad_Help"}) {
    auto* button = window->findChild<QToolButton*>(QString::fromLatin1(name));
    // The buttons are looked up by object name, so a renamed one gives null; the assertion stops
    // the test before the click would use it.
    ASSERT_NE(button, nullptr) << name;
    button->click();
    EXPECT_EQ(ui->Texts.last(), button->toolTip()) << name;
    // Needed beside the comparison above, which two empty texts would also pass.
    EXPECT_FALSE(button->toolTip().isEmpty());
  }
  EXPECT_TRUE(ui->Texts.first().startsWith("Name of the sheet to use."));
}

TEST_F(SourceTabsAndRulesTest, TheFocusedRecordsDetailsShowBesideTheRecords) {
  InlineCsv(QStringLiteral("Orders"), QStringLiteral("Order\r\nA\r\nB\r\n"), QStringLiteral("Order"));
  TfrmImportSettings& w = Open();
  ASSERT_EQ(RunTestImport(), 2);
  EXPECT_FALSE(TestImport().panRecordDetails->isVisibleTo(&w));
  // Record details switched on in the settings, and the pages shown again from them.
  w.Settings().PrintDataSettings->RecordDetailsSettings.SetEnabled(true);
  // The setting is changed behind the controls, so they are loaded again before the next import
  // can show the details panel.
  w.LoadControlsFromSettings(false);
  w.ShowSection(srDataSources);
  ASSERT_EQ(RunTestImport(), 2);
  EXPECT_TRUE(TestImport().panRecordDetails->isVisibleTo(&w));
  // Four detail records of the second record fill four rows numbered 1 to 4.
  TDataRec& second = *TestImport().TestImportContext().PrintData->Items[1];
  for (int i = 0; i < 4; ++i) second.RecordDetails.Items.push_back(std::make_unique<TDataRec>());
  TestImport().gridPrintData->SetFocusedCell(1, 2);
  // The details were added straight to the data, which tells the grid nothing, so the details view
  // is filled by an explicit call.
  TestImport().ShowTestRecordDetails();
  const QAbstractItemModel* details = TestImport().gridRecordDetails->model();
  ASSERT_EQ(details->rowCount(), 4);
  for (int row = 0; row < 4; ++row) EXPECT_EQ(details->index(row, 0).data().toInt(), row + 1);
  Shot(QStringLiteral("Section-TestImportWithDetails"));
}

TEST(TestImportCellTextTest, ValuesShowByTheirFieldType) {
  struct Case {
    QVariant value;
    TFieldDataType type;
    QString shown;
  };
  // Text that is no number shows as 0 in a float field. A date written as 17.05.2024 stays as it
  // is, while 2024-05-17 is shown in the short form of the current locale, so its expected text is
  // built the same way. An object has no text for a cell and shows empty.
  const Case cases[] = {
      {QString(), ptString, ""},
      {QStringLiteral(" a b "), ptString, " a b "},
      {QStringLiteral("12.5"), ptFloat, "12.5"},
      {QStringLiteral("abc"), ptFloat, "0"},
      {QStringLiteral("17.05.2024"), ptDate, "17.05.2024"},
      {QStringLiteral("2024-05-17"), ptDate, QLocale().toString(QDate(2024, 5, 17), QLocale::ShortFormat)},
      {qint64(42), ptInteger, "42"},
      {QStringLiteral("x7"), ptInteger, QString::number(StrToInt64Lenient(QStringLiteral("x7")))},
      {QStringLiteral("1"), ptJSONObject, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TestImportCellText(c.value, c.type), c.shown) << c.value.toString().toStdString();
}

}  // namespace
}  // namespace kp
