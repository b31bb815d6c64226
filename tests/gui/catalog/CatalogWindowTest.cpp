// The catalogue window against the folders it lists: the kinds' captions, masks and controls,
// searching, choosing several items, folders refused, bad files shown with their reason, the
// recent and history views, Add through a kind's editor, and the label and stock layout
// previews.
#include "CatalogFixture.h"

#include "foundation/LangConst.h"
#include "gui/catalog/CatalogEditors.h"
#include "gui/catalog/CatalogKinds.h"
#include "model/data/DataRec.h"
#include "render/VisualLabel.h"
#include "support/Screenshot.h"
#include "template/Design.h"
#include "template/Designs.h"
#include "template/LabelElement.h"
#include "template/LabelElements.h"
#include "template/MetaLabelStructure.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

#include <unistd.h>

namespace kp {
namespace {

using View = TFileSelectionDialogType;

// Checks the catalogue from its plain functions up to the whole window. Captions, masks, history
// names and the folder listing are tested by direct calls; the window tests write files, build a
// window on a TFileSelectionOptions with Show, act on its widgets and read the outcome from
// result(), SelectedPaths, the listed names or the preview. The options must outlive their window,
// which writes the chosen paths back into them. The file search and the preview run on timers, so
// Settle comes before reading what they produce, and messages are read from the scripted ui.
TEST(CatalogKinds, CaptionsFollowTheKindTheViewAndTheRole) {
  struct Case {
    int kind;
    bool select;
    const char* caption;  // the caller's
    View view;
    const char* expected;
  };
  // A manager shows the kind's plain name and a selection dialog a "Select a" text. A caller's
  // caption replaces that in the Files view, but the Recent and History views put their own text
  // first: the last two rows pass "Open label" and expect something else.
  const Case cases[] = {
      {ckTasks, false, "", View::Files, "Tasks"},
      {ckUsers, false, "", View::Files, "Users"},
      {ckStockLayouts, true, "", View::Files, "Select a Stock layout"},
      {ckSharedImportSettings, true, "", View::Files, "Select a Shared import settings"},
      {ckPredefinedLabels, true, "", View::Files, "Select a label"},
      {ckLabels, false, "", View::Files, "Labels"},
      {ckLabels, true, "Open label", View::Files, "Open label"},
      {ckLabels, true, "Open label", View::Recent, "Open recent label"},
      {ckLabels, true, "Open label", View::History, "Restore previous label version"},
  };
  for (const Case& c : cases) {
    TFileSelectionOptions options;
    options.ItemKind = static_cast<std::uint8_t>(c.kind);
    options.IsSelectionDialog = c.select;
    options.Caption = QString::fromLatin1(c.caption);
    EXPECT_EQ(CatalogCaption(options, c.view), QString::fromLatin1(c.expected)) << c.expected;
  }
}

TEST(CatalogKinds, MasksTakeTheKindsExtensionsAndTheSearchedTextLiterally) {
  struct Case {
    int kind;
    const char* search;
    const char* name;
    bool listed;
  };
  // The searched text is trimmed and found anywhere in the name, whatever the case: " inv " lists
  // inv.ktpz and "inv" lists My INVOICE.ktoz. The signs *, ?, [ and ] stand for themselves, so
  // "a*b" lists 1a*b2.ktpl but not axxb.ktpl, and "[x]" does not list x.ktpl.
  const Case cases[] = {
      {ckLabels, "", "Invoice.ktpl", true},       {ckLabels, "", "Invoice.json", false},
      {ckLabels, "inv", "My INVOICE.ktoz", true}, {ckLabels, "inv", "Parcel.ktpj", false},
      {ckLabels, " inv ", "inv.ktpz", true},      {ckTasks, "", "Night run.json", true},
      {ckTasks, "", "Night run.ktpl", false},     {ckLabels, "a*b", "axxb.ktpl", false},
      {ckLabels, "a*b", "1a*b2.ktpl", true},      {ckLabels, "[x]", "x.ktpl", false},
      {ckLabels, "[x]", "a[x].ktpl", true},       {ckStockLayouts, "?", "A.json", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TFileMask(SearchFileMask(c.kind, QString::fromLatin1(c.search)))
                  .Matches(QString::fromLatin1(c.name)),
              c.listed)
        << c.search << " / " << c.name;
}

TEST(CatalogKinds, HistoryVersionsAreReadFromTheirNamesNewestFirst) {
  QTemporaryDir dir;
  const QString key = QStringLiteral("{A1B2}");
  // The stamps are written out of order, with the newest last, so the expected order has to come
  // from sorting: 20240201, 20240131, 20230105.
  for (const char* stamp : {"20240131_235959", "20230105_080000", "20240201_000000"}) {
    QFile file(dir.path() + u'/' + key + u'_' + QString::fromLatin1(stamp) + ".ktpl");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // Another label's version, and a key whose characters would be wildcards.
  QFile other(dir.path() + QStringLiteral("/{A1B3}_20250101_000000.ktpl"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  const QStringList versions = ListLabelHistoryVersions(dir.path(), key);
  ASSERT_EQ(versions.size(), 3);
  EXPECT_TRUE(versions[0].endsWith(QStringLiteral("20240201_000000.ktpl")));
  EXPECT_TRUE(versions[2].endsWith(QStringLiteral("20230105_080000.ktpl")));
  // As a wildcard the question mark would match both {A1B2} and {A1B3}; the empty list shows that
  // it is compared as a plain character.
  EXPECT_TRUE(ListLabelHistoryVersions(dir.path(), QStringLiteral("{A1B?}")).isEmpty());
  // A suffix after the stamp is ignored: 20240131_235959_2 still reads as 31 January 2024,
  // 23:59:59. No file of this name is written here, so the time comes from the name alone.
  const QDateTime saved = DateTimeToQDateTime(
      HistoryVersionTime(dir.path() + u'/' + key + "_20240131_235959_2.ktpl", key));
  EXPECT_EQ(saved, QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59)));
  // The name has four digits but no full date and time, and the answer for such a name is 0 rather
  // than a partly filled date.
  EXPECT_EQ(HistoryVersionTime(dir.path() + QStringLiteral("/x_2024.ktpl"), QStringLiteral("x")),
            0);
}

TEST_F(CatalogTest, BadFilesAreListedWithTheirReasonAndNeverStopTheListing) {
  const QString folder = Folders().Labels;
  test::WriteFixtureLabel(InLabels("Good.ktpl"), 50, 30);
  WriteText(InLabels("Empty.ktpl"), "");
  // The JSON breaks off inside an array, yet the file has content and can be read. The listing
  // therefore reports nothing, and the damage comes to light when the preview loads the label.
  WriteText(InLabels("Damaged.ktpl"), "\xEF\xBB\xBF{\"designs\": [");
  QTemporaryDir outside;
  test::WriteFixtureLabel(outside.path() + QStringLiteral("/Elsewhere.ktpl"), 50, 30);
  // The target exists in a second temporary folder that lives until the end of the test, so the
  // reason given is the place it leads to and not a missing file.
  ASSERT_TRUE(
      QFile::link(outside.path() + QStringLiteral("/Elsewhere.ktpl"), InLabels("Link out.ktpl")));
  // Gone.ktpl is never written, so this link leads to nothing although its target would lie inside
  // the folder.
  ASSERT_TRUE(QFile::link(InLabels("Gone.ktpl"), InLabels("Broken.ktpl")));
  WriteText(InLabels("Locked.ktpl"), "x");
  QFile(InLabels("Locked.ktpl")).setPermissions(QFileDevice::WriteOwner);
  ASSERT_TRUE(QDir().mkpath(InLabels("Archive")));

  const std::vector<TCatalogEntry> entries =
      ListCatalogFolder(folder, TFileMask(GetFileMask(ckLabels, QStringLiteral("*"))));
  QMap<QString, QString> problems;
  for (const TCatalogEntry& e : entries) problems[e.Name] = e.Problem;
  ASSERT_FALSE(entries.empty());
  EXPECT_TRUE(entries.front().IsFolder) << "folders come first";
  EXPECT_EQ(problems.value(QStringLiteral("Good.ktpl")), QString());
  EXPECT_EQ(problems.value(QStringLiteral("Damaged.ktpl")), QString()) << "read only on preview";
  EXPECT_TRUE(problems.value(QStringLiteral("Empty.ktpl")).contains(QStringLiteral("empty")));
  EXPECT_TRUE(problems.value(QStringLiteral("Link out.ktpl")).contains(QStringLiteral("outside")));
  EXPECT_TRUE(problems.value(QStringLiteral("Broken.ktpl")).contains(QStringLiteral("not exist")));
  // Root can read a file whatever its permission bits say, so the reason for Locked.ktpl is
  // expected only for an ordinary user.
  if (geteuid() != 0) {
    EXPECT_TRUE(problems.value(QStringLiteral("Locked.ktpl")).contains(QStringLiteral("read")));
  }

  // The damaged label shows its reason in the preview and in the list, and cannot be chosen.
  TFileSelectionOptions options;
  options.MultiSelect = false;
  // An initial path that names a file selects its row in the list, and the selection starts the
  // preview that finds the damage.
  options.InitialPath = InLabels("Damaged.ktpl");
  auto window = Show(options);
  const int row = window->Files->RowOfName(QStringLiteral("Damaged.ktpl"));
  ASSERT_GE(row, 0);
  EXPECT_EQ(window->SelectedRow(), row);
  EXPECT_TRUE(window->panPreview->lblLabelCaption->isVisible());
  EXPECT_TRUE(window->panPreview->lblLabelCaption->text().startsWith(
      QStringLiteral("The label cannot be shown")));
  // The same file had an empty Problem in the plain listing above. The failed preview writes its
  // reason into the list's entry, and Open then goes by that.
  EXPECT_FALSE(window->Files->Entry(row)->Problem.isEmpty());
  test::SaveScreenshot(*window, QStringLiteral("catalog_bad_files"));
  // Open refuses an entry with a problem: the window stays, and the error message begins with the
  // file's name so that the user knows which item is meant.
  window->Open();
  EXPECT_TRUE(window->isVisible());
  ASSERT_FALSE(ui->Texts.isEmpty());
  EXPECT_TRUE(ui->Texts.last().startsWith(QStringLiteral("Damaged.ktpl: ")));
  EXPECT_EQ(ui->Types.back(), dtError);
  QFile(InLabels("Locked.ktpl")).setPermissions(QFileDevice::WriteOwner | QFileDevice::ReadOwner);
}

TEST_F(CatalogTest, ATaskManagerShowsGoToAddAndEditAndNoBottomBar) {
  TFileSelectionOptions options;
  options.ItemKind = ckTasks;
  options.IsSelectionDialog = false;
  // The content hardly matters here, because tasks have no preview and the test looks at the
  // listed name alone.
  WriteText(IncludeTrailingDelimiter(Folders().Tasks) + "Night run.json", "{}");
  auto window = Show(options);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Tasks"));
  EXPECT_TRUE(window->btnGoToFolder->isVisible());
  EXPECT_TRUE(window->btnNewElement->isVisible());
  EXPECT_TRUE(window->btnEditElement->isVisible());
  EXPECT_FALSE(window->btnGotoLabelsFolder->isVisible());
  EXPECT_FALSE(window->btnGoToRecent->isVisible());
  EXPECT_FALSE(window->panBottom->isVisible());
  EXPECT_FALSE(window->panPreview->isVisible());
  EXPECT_EQ(ListedNames(*window), QStringList{QStringLiteral("Night run.json")});
  test::SaveScreenshot(*window, QStringLiteral("catalog_tasks_manager"));
  // The task editor comes later: Add says so.
  window->actNewElement->trigger();
  EXPECT_EQ(ui->Texts.last(), QStringLiteral("The task editor is not built yet."));
  // "Go to" switches the kind in place.
  WriteText(IncludeTrailingDelimiter(Folders().Users) + "Operator.json", "{}");
  // The user's file has to exist before this call: the new kind's folder is listed at once, and
  // the names are checked below without a Settle in between.
  window->GotoCatalogKind(ckUsers);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Users"));
  EXPECT_EQ(ListedNames(*window), QStringList{QStringLiteral("Operator.json")});
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_EQ(window->result(), TfrmCatalog::mrClose);
}

TEST_F(CatalogTest, AddThroughTheKindsEditorSelectsTheSavedItem) {
  // A stand-in user editor: a new user saved into the folder it was given.
  QString given;
  // The editor receives the folder in location, with its trailing delimiter, and appends the name
  // of the file it saved. An empty return means success, and the window then selects the item that
  // location names.
  SetCatalogItemEditor(ckUsers, [&given](QString& location, QWidget*, const TDataRec*) {
    given = location;
    location += QStringLiteral("Anna.json");
    WriteText(location, "{}");
    return QString();
  });
  WriteText(IncludeTrailingDelimiter(Folders().Users) + "Bob.json", "{}");
  TFileSelectionOptions options;
  options.ItemKind = ckUsers;
  options.IsSelectionDialog = false;
  auto window = Show(options);
  window->actNewElement->trigger();
  // The registration is not tied to the window, and the lambda refers to the local variable given,
  // so the editor is removed before that variable goes out of scope.
  SetCatalogItemEditor(ckUsers, {});
  EXPECT_EQ(given, IncludeTrailingDelimiter(Folders().Users));
  EXPECT_EQ(ListedNames(*window), QStringList({"Anna.json", "Bob.json"}));
  // A negative row means no selection. The test stops here in that case, since the next line
  // dereferences the entry of this row.
  ASSERT_GE(window->SelectedRow(), 0);
  EXPECT_EQ(window->Files->Entry(window->SelectedRow())->Name, QStringLiteral("Anna.json"));
}

TEST_F(CatalogTest, AStockLayoutDialogListsLayoutsAndDrawsTheSheet) {
  const QString path = WriteStockLayout(QStringLiteral("L7160"));
  WriteText(IncludeTrailingDelimiter(Folders().StockLayouts) + "Broken.json", "{ not json");
  WriteText(IncludeTrailingDelimiter(Folders().StockLayouts) + "Notes.txt", "x");
  TFileSelectionOptions options;
  options.ItemKind = ckStockLayouts;
  options.MultiSelect = false;
  options.InitialPath = path;
  auto window = Show(options);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Select a Stock layout"));
  // Notes.txt is left out by its extension, while Broken.json is listed because its content is not
  // read until it is previewed.
  EXPECT_EQ(ListedNames(*window), QStringList({"Broken.json", "L7160.json"}));
  EXPECT_TRUE(window->panPreview->isVisible());
  EXPECT_TRUE(window->panPreview->pboxPreview->isVisible());
  // This picture is compared again after the broken layout is selected. QImage shares its pixels
  // until one side writes to them, so later drawing in the preview does not change this copy.
  const QImage sheet = window->panPreview->Picture();
  // DrawnPixels samples every second pixel in both directions, about a quarter of the picture, and
  // takes the top left pixel as the background. A blank picture would count 0.
  EXPECT_GT(DrawnPixels(sheet), 200);
  EXPECT_FALSE(window->panPreview->lblModifiedDateTime->text().isEmpty());
  test::SaveScreenshot(*window, QStringLiteral("catalog_stock_layouts"));

  // A layout that cannot be read leaves the sheet drawn before, without a time.
  window->SelectRow(window->Files->RowOfName(QStringLiteral("Broken.json")));
  Settle(*window);
  EXPECT_EQ(window->panPreview->Picture(), sheet);
  EXPECT_TRUE(window->panPreview->lblModifiedDateTime->text().isEmpty());
  EXPECT_FALSE(window->Files->Entry(window->SelectedRow())->Problem.isEmpty());

  // With MultiSelect off, Open works on the selected row, so the selection goes back from
  // Broken.json to the readable layout first.
  window->SelectRow(window->Files->RowOfName(QStringLiteral("L7160.json")));
  window->Open();
  EXPECT_EQ(window->result(), TfrmCatalog::mrOpen);
  EXPECT_EQ(options.SelectedPaths, QStringList{path});
}

TEST_F(CatalogTest, SearchingListsTheLabelsWhoseNamesHoldTheText) {
  // inv.json holds the searched text but has no label extension, so it is absent both before and
  // after the search. Old inv.ktoz shows that the text need not start the name.
  for (const char* name :
       {"Invoice.ktpl", "Inventory.ktpj", "Parcel.ktpl", "inv.json", "Old inv.ktoz"})
    test::WriteFixtureLabel(InLabels(QString::fromLatin1(name)), 50, 30);
  TFileSelectionOptions options;
  auto window = Show(options);
  EXPECT_EQ(ListedNames(*window),
            QStringList({"Inventory.ktpj", "Invoice.ktpl", "Old inv.ktoz", "Parcel.ktpl"}));
  QTest::keyClicks(window->edSearch, QStringLiteral("inv"));
  // Typing starts a timer of 300 ms and the list is filtered when it runs out. This is checked
  // before Settle, which waits until the timer is no longer active.
  EXPECT_TRUE(window->timerSearch->isActive());
  EXPECT_EQ(window->timerSearch->interval(), 300);
  Settle(*window);
  EXPECT_EQ(ListedNames(*window), QStringList({"Inventory.ktpj", "Invoice.ktpl", "Old inv.ktoz"}));
  test::SaveScreenshot(*window, QStringLiteral("catalog_labels_search"));
}

TEST_F(CatalogTest, OpenReturnsTheCheckedFilesInListOrderAndRefusesAFolder) {
  for (const char* name : {"A.ktpl", "B.ktpl", "C.ktpl", "D.ktpl"})
    test::WriteFixtureLabel(InLabels(QString::fromLatin1(name)), 50, 30);
  ASSERT_TRUE(QDir().mkpath(InLabels("Archive")));
  TFileSelectionOptions options;
  options.Caption = QStringLiteral("Open label");
  auto window = Show(options);
  TCatalogFileList& files = *window->Files;
  ASSERT_TRUE(files.Checkable());
  // A checked folder: the warning, and the window stays.
  files.SetChecked(files.RowOfName(QStringLiteral("Archive")), true);
  files.SetChecked(files.RowOfName(QStringLiteral("B.ktpl")), true);
  window->Open();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(ui->Texts.last(), LangConst("cMsg159"));
  EXPECT_TRUE(options.SelectedPaths.isEmpty());
  // B.ktpl is still checked from the refused attempt. D is checked before A, yet the result is A,
  // B, D, because the paths follow the order of the list and not the order of checking.
  files.SetChecked(files.RowOfName(QStringLiteral("Archive")), false);
  for (const char* name : {"D.ktpl", "A.ktpl"})
    files.SetChecked(files.RowOfName(QString::fromLatin1(name)), true);
  // C.ktpl is selected but not checked. As soon as there are checked rows the selection does not
  // count, so C is missing from the result.
  window->SelectRow(files.RowOfName(QStringLiteral("C.ktpl")));
  window->Open();
  EXPECT_EQ(window->result(), TfrmCatalog::mrOpen);
  EXPECT_EQ(options.SelectedPaths,
            QStringList({InLabels("A.ktpl"), InLabels("B.ktpl"), InLabels("D.ktpl")}));

  // Without checks, the selected file alone.
  TFileSelectionOptions single;
  auto again = Show(single);
  again->SelectRow(again->Files->RowOfName(QStringLiteral("C.ktpl")));
  // Return pressed in the file list has the same effect as Open().
  QTest::keyClick(again->shlFiles, Qt::Key_Return);
  EXPECT_EQ(single.SelectedPaths, QStringList{InLabels("C.ktpl")});
}

TEST_F(CatalogTest, TheRecentViewListsMissingFilesAndStillReturnsThem) {
  test::WriteFixtureLabel(InLabels("Shipping.ktpl"), 80, 40);
  // The reference leads into the program's own settings, so the assignment below changes what the
  // window reads. It has to happen before Show, which fills the grid.
  QStringList& recent = objects.Settings().UserSettings.RecentTemplateLocations;
  recent = {InLabels("Shipping.ktpl"), InLabels("Deleted.ktpl")};
  TFileSelectionOptions options;
  options.Caption = QStringLiteral("Open label");
  options.DialogType = View::Recent;
  auto window = Show(options);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Open recent label"));
  EXPECT_TRUE(window->panRecent->isVisible());
  QTableWidget& grid = *window->gridRecent;
  ASSERT_EQ(grid.rowCount(), 2);
  EXPECT_EQ(grid.item(0, 0)->text(), QStringLiteral("Shipping"));
  // Column 1 gives the reason for a missing file, in the place where the history view shows the
  // time of a version. Column 2 writes the labels folder as [Labels] instead of its full path.
  EXPECT_EQ(grid.item(1, 1)->text(), QStringLiteral("File not found."));
  EXPECT_EQ(grid.item(1, 2)->text(), QStringLiteral("[Labels]/Deleted.ktpl"));
  EXPECT_GT(DrawnPixels(window->panPreview->Picture()), 50) << "the first label is previewed";
  test::SaveScreenshot(*window, QStringLiteral("catalog_recent"));
  // The grid's search keeps the rows that hold the text.
  window->bedGridSearch->setText(QStringLiteral("dele"));
  EXPECT_TRUE(grid.isRowHidden(0));
  window->bedGridSearch->clear();
  // The grid's current row decides the choice, so Return sends back the path of Deleted.ktpl
  // although there is no such file.
  grid.setCurrentCell(1, 0);
  QTest::keyClick(&grid, Qt::Key_Return);
  EXPECT_EQ(window->result(), TfrmCatalog::mrOpen);
  EXPECT_EQ(options.SelectedPaths, QStringList{InLabels("Deleted.ktpl")});

  TFileSelectionOptions closed;
  closed.DialogType = View::Recent;
  auto second = Show(closed);
  QTest::keyClick(second->gridRecent, Qt::Key_Escape);
  EXPECT_EQ(second->result(), TfrmCatalog::mrClose);
  EXPECT_TRUE(closed.SelectedPaths.isEmpty());
}

TEST_F(CatalogTest, TheHistoryViewListsTheLabelsVersionsNewestFirst) {
  const QString guid = test::WriteFixtureLabel(InLabels("Shipping.ktpl"), 80, 40);
  TVisualLabel label;
  label.LoadFromLocation(InLabels("Shipping.ktpl"));
  const QString folder = IncludeTrailingDelimiter(Folders().History) + QStringLiteral("Labels/");
  ASSERT_TRUE(QDir().mkpath(folder));
  test::WriteFixtureLabel(folder + guid + QStringLiteral("_20240131_235959.ktpl"), 60, 30);
  test::WriteFixtureLabel(folder + guid + QStringLiteral("_20231224_120000.ktpl"), 40, 20);
  // This stamp is the newest of the three, so the file would be the first row if versions were not
  // matched by the label's own guid. The two rows expected below show that it is left out.
  test::WriteFixtureLabel(folder + QStringLiteral("{other}_20250101_000000.ktpl"), 40, 20);
  TFileSelectionOptions options;
  options.Caption = QStringLiteral("Open label");
  options.DialogType = View::History;
  // The options keep a pointer to the label, whose guid is what the version files' names begin
  // with. The label is declared before the window and so outlives it.
  options.VisualLabel = &label;
  auto window = Show(options);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Restore previous label version"));
  EXPECT_FALSE(window->panButtons->isVisible());
  QTableWidget& grid = *window->gridRecent;
  ASSERT_EQ(grid.rowCount(), 2);
  EXPECT_TRUE(grid.isColumnHidden(0));
  EXPECT_TRUE(grid.isColumnHidden(2));
  // The expected text is built with FormatDateTimeText instead of being written out, so the check
  // holds for whichever date format is in force.
  EXPECT_EQ(
      grid.item(0, 1)->text(),
      FormatDateTimeText(false, false, false,
                         QDateTimeToDateTime(QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59)))));
  test::SaveScreenshot(*window, QStringLiteral("catalog_history"));
  // The point is in the coordinates of the viewport, which is also the widget that receives a
  // table's mouse events. Row 1 is the older version, so the double click must return
  // 20231224_120000 and not the newest.
  const QPoint second = grid.visualItemRect(grid.item(1, 1)).center();
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, second);
  QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, second);
  EXPECT_EQ(options.SelectedPaths,
            QStringList{folder + guid + QStringLiteral("_20231224_120000.ktpl")});
}

// A label file with designs of the given names and descriptions.
QString WriteDesignsLabel(const QString& path, const QStringList& names,
                          const QStringList& descriptions) {
  // Both lists need at least one entry, and descriptions must be as long as names: entry 0 goes to
  // the design the fixture label already has, and the loop reads both lists up to names.size().
  test::WriteFixtureLabel(path, 60, 30);
  TVisualLabel label;
  label.LoadFromLocation(path);
  label.Designs().First()->SetName(names[0]);
  label.Designs().First()->SetDescription(descriptions[0]);
  for (int i = 1; i < names.size(); ++i) {
    auto design = std::make_unique<TDesign>(&label);
    design->SetName(names[i]);
    design->SetDescription(descriptions[i]);
    // A black block where the first design has its text.
    auto block = test::NewPlainElement(*design, eltPolygon, 2, 2, 40, 20, test::kFixtureFont);
    block->SetBrushType(ebtSolid);
    block->SetBrushColor1(0);
    // The block is complete before it is handed over, because std::move leaves block empty. The
    // same holds for design on the next line.
    design->Elements().Add(std::move(block));
    label.Designs().Add(std::move(design));
  }
  label.SetModifiedDate(NowDateTime());
  EXPECT_EQ(label.SaveToLocation(path), QString());
  return path;
}

TEST_F(CatalogTest, TheLabelPreviewOffersTheDesignsAndTheirDescriptions) {
  WriteDesignsLabel(InLabels("Two.ktpl"), {"Front", "Back"}, {"", "The back side"});
  TFileSelectionOptions options;
  options.InitialPath = InLabels("Two.ktpl");
  auto window = Show(options);
  TCatalogPreview& preview = *window->panPreview;
  ASSERT_TRUE(preview.cbDesigns->isVisible());
  EXPECT_EQ(preview.cbDesigns->count(), 2);
  EXPECT_EQ(preview.cbDesigns->itemText(1), QStringLiteral("Back"));
  EXPECT_EQ(preview.PreviewLabel().DesignIndex(), 0);
  // Only the second design has a description: the box shows, empty for the first.
  EXPECT_TRUE(preview.memoLabelDescription->isVisible());
  EXPECT_EQ(preview.memoLabelDescription->toPlainText(), QString());
  EXPECT_FALSE(preview.lblModifiedDateTime->text().isEmpty());
  // Kept before the design is switched, for the comparison below. The black block of the second
  // design makes the two pictures differ.
  const QImage front = preview.Picture();
  EXPECT_GT(DrawnPixels(front), 50);
  test::SaveScreenshot(*window, QStringLiteral("catalog_label_preview"));
  preview.cbDesigns->setCurrentIndex(1);
  // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the test emits
  // the signal itself after the index has been set.
  preview.cbDesigns->activated(1);
  EXPECT_EQ(preview.PreviewLabel().DesignIndex(), 1);
  EXPECT_EQ(preview.memoLabelDescription->toPlainText(), QStringLiteral("The back side"));
  EXPECT_NE(preview.Picture(), front);
  // Later timer runs only redraw the design chosen.
  window->LoadPreview();
  EXPECT_EQ(preview.PreviewLabel().DesignIndex(), 1);
}

TEST_F(CatalogTest, ShowDynamicDataSwitchesBetweenTheRecordAndNoValues) {
  test::WriteFixtureLabel(InLabels("Shipping.ktpl"), 80, 40);
  // An empty record is enough, since the test looks at whether the preview's label has a record
  // attached and not at any values. The options hold its address, so it is declared before the
  // window.
  TDataRec record;
  TFileSelectionOptions options;
  options.InitialPath = InLabels("Shipping.ktpl");
  options.DataRec = &record;
  auto window = Show(options);
  TCatalogPreview& preview = *window->panPreview;
  EXPECT_TRUE(preview.btnShowDynamicDataInLabel->isVisible());
  EXPECT_TRUE(preview.btnShowDynamicDataInLabel->isChecked());
  EXPECT_NE(preview.PreviewLabel().DynamicData(), nullptr);
  preview.btnShowDynamicDataInLabel->click();
  EXPECT_FALSE(preview.btnShowDynamicDataInLabel->isChecked());
  EXPECT_EQ(preview.PreviewLabel().DynamicData(), nullptr);
  preview.btnShowDynamicDataInLabel->click();
  EXPECT_NE(preview.PreviewLabel().DynamicData(), nullptr);
}

TEST_F(CatalogTest, PrinterLanguageAndMetaLabelsAreDescribedInText) {
  const QString zpl = InLabels("Zebra.ktpl");
  test::WriteFixtureLabel(zpl, 50, 30);
  {
    // The label object lives in a block of its own, so it is gone before a window loads the
    // rewritten file.
    TVisualLabel label;
    label.LoadFromLocation(zpl);
    label.SetTemplateType(ttPrinterLanguage);
    label.Designs().First()->SetPrinterScript(QStringLiteral("^XA^FDHello^FS^XZ"));
    label.SetModifiedDate(NowDateTime());
    ASSERT_EQ(label.SaveToLocation(zpl), QString());
  }
  const QString meta = InLabels("Meta.ktpl");
  test::WriteFixtureLabel(meta, 50, 30);
  {
    TVisualLabel label;
    label.LoadFromLocation(meta);
    label.SetTemplateType(ttMeta);
    label.SetModifiedDate(NowDateTime());
    ASSERT_EQ(label.SaveToLocation(meta), QString());
  }
  struct Case {
    QString path;
    QString heading;
    bool actions;
  };
  // The heading is the name of the template type, an empty line, and then the script for a printer
  // language label. For the meta label the comparison ends at the empty line, and what follows is
  // left open. The last field says whether the preview's action bar shows.
  const Case cases[] = {
      {zpl, LangConst("cTemplateType_printerLanguage") + QStringLiteral("\n\n^XA^FDHello"), true},
      {meta, LangConst("cTemplateType_meta") + QStringLiteral("\n\n"), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    TFileSelectionOptions options;
    options.InitialPath = c.path;
    auto window = Show(options);
    TCatalogPreview& preview = *window->panPreview;
    EXPECT_TRUE(preview.lblLabelCaption->isVisible());
    EXPECT_TRUE(preview.lblLabelCaption->text().startsWith(c.heading))
        << preview.lblLabelCaption->text().toStdString();
    EXPECT_FALSE(preview.pboxPreview->isVisible());
    EXPECT_EQ(preview.panPreviewActions->isVisible(), c.actions);
  }
}

TEST_F(CatalogTest, SelectingAFolderHidesThePreviewDetails) {
  test::WriteFixtureLabel(InLabels("Shipping.ktpl"), 80, 40);
  ASSERT_TRUE(QDir().mkpath(InLabels("Archive")));
  TFileSelectionOptions options;
  options.InitialPath = InLabels("Shipping.ktpl");
  auto window = Show(options);
  // The time is checked here first, so that the empty text further down is known to result from
  // selecting the folder and not from a label that never had one.
  EXPECT_FALSE(window->panPreview->lblModifiedDateTime->text().isEmpty());
  window->SelectRow(window->Files->RowOfName(QStringLiteral("Archive")));
  Settle(*window);
  EXPECT_TRUE(window->panPreview->lblModifiedDateTime->text().isEmpty());
  EXPECT_FALSE(window->panPreview->panPreviewActions->isVisible());
  EXPECT_FALSE(window->panPreview->memoLabelDescription->isVisible());
}

}  // namespace
}  // namespace kp
