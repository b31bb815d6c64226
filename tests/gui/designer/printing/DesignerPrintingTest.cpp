// Printing from the real designer window on labels whose print data holds five records, three of
// them marked: the marked records to the built-in PDF printer with one history row each job,
// marks cleared only after a job that succeeded, the focused record when none is marked, all open
// labels and the question before them, printing on Enter, the print dialog of Preview, and the
// printer resolution box.
#include "designer/DesignerTemplateList.h"
#include "foundation/Fonts.h"
#include "foundation/SafeFile.h"
#include "foundation/SqliteDatabase.h"
#include "foundation/UserInteraction.h"
#include "gui/datawindows/KestrelpadGrid.h"
#include "gui/designer/DesignerProgram.h"
#include "gui/designer/DesignerWindowPicture.h"
#include "gui/designer/printing/DesignerPrinting.h"
#include "gui/designer/window/frmLabelDesigner.h"
#include "gui/printing/dialog/PrintDialogWindows.h"
#include "gui/printing/dialog/frmPreview.h"
#include "gui/shell/ProgramForms.h"
#include "gui/shell/ShellPass.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/AllTablesMain.h"
#include "model/data/DataRecords.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/users/Users.h"
#include "print/job/PrintLogDatabase.h"
#include "print/job/PrintObject.h"
#include "print/job/PrintPool.h"
#include "print/job/TemplateCache.h"
#include "print/settings/PrintSettings.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/ImportContext.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "support/DataFolder.h"
#include "support/PlainLabel.h"
#include "support/Screenshot.h"
#include "support/TestCoreObjects.h"
#include "template/Design.h"
#include "template/Designs.h"
#include "template/LabelElements.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace kp {
namespace {

// The same family serves as the program's default font and as the font of the label text.
const QString kFont = QStringLiteral("Liberation Sans");

// Answers the save dialogs with the files of a list and the selection questions from a script;
// keeps every message.
class TPrintInteraction : public THeadlessUserInteraction {
 public:
  // A selection question takes its choice from Selects before the answer is looked up, while other
  // questions leave that queue alone. With no answer queued, the question gets its default button,
  // so a test needs to queue only the answers that matter to it.
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    // The text is kept whether or not an answer is queued, so a test can count the messages and
    // find one it did not expect.
    Texts << record->Txt + record->Quest;
    if (record->DlgInputType == ditSelect && !Selects.empty()) {
      record->SelectResult = Selects.front();
      Selects.pop_front();
    }
    if (Answers.empty()) return record->DefaultButtonResult();
    const int answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  bool SelectFileToOpen(const QString&, const QString&, const QString& filter, TWindowHandle,
                        QString& chosenFile) override {
    // The filter is noted before the queue is looked at. A test can thus see which file dialog was
    // asked for even when the empty queue cancels it.
    OpenFilters << filter;
    if (Opens.empty()) return false;
    chosenFile = Opens.front();
    Opens.pop_front();
    return true;
  }
  int SelectFileToSave(const QString&, const QString&, const QString&, const QString&,
                       const QString&, TWindowHandle, QString& chosenFile) override {
    // An empty queue acts as a cancelled dialog. Because each call takes one name, tests read an
    // emptied queue as proof that the print got as far as asking for its file.
    if (SaveAs.empty()) return mrCancel;
    chosenFile = SaveAs.front();
    SaveAs.pop_front();
    return mrOk;
  }
  QStringList Texts;
  std::deque<int> Answers;
  std::deque<int> Selects;
  std::deque<QString> SaveAs;
  std::deque<QString> Opens;
  QStringList OpenFilters;
};

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
  QElapsedTimer clock;
  clock.start();
  // The condition is tested before the time limit, so one that already holds returns at once.
  // Between the tests qWait runs the event loop, without which timers and painting would stand
  // still. This also works from inside a modal dialog's loop.
  while (!condition()) {
    if (clock.elapsed() > timeoutMs) return false;
    QTest::qWait(10);
  }
  return true;
}

// The result is -1 when pdfinfo fails, for example on a missing file, or names no page count.
// "Pages:" has six characters, so a line "Pages:   3" is cut to the spaces and the 3, and trimmed
// before it is converted.
int PdfPageCount(const QString& file) {
  QProcess pdfinfo;
  pdfinfo.start(QStringLiteral("pdfinfo"), {file});
  if (!pdfinfo.waitForFinished(20000) || pdfinfo.exitCode() != 0) return -1;
  for (const QString& line : QString::fromUtf8(pdfinfo.readAllStandardOutput()).split(u'\n'))
    if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
  return -1;
}

// Answers the next modal dialog with result once it shows, after inspect has looked at it.
void AnswerNextModalDialog(int result, const std::function<void(QDialog&)>& inspect = {}) {
  // Must be called before the action that opens the dialog, because a modal dialog holds the
  // caller until it closes and only its event loop still runs this timer. The timer polls until a
  // modal dialog appears, so an answer that was not used would go to a later one.
  auto* timer = new QTimer(qApp);
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, result, inspect] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    // Stopped before inspect runs, since inspect may run the event loop itself through WaitFor. A
    // timer still going would then fire again for the same dialog.
    timer->stop();
    timer->deleteLater();
    if (inspect) inspect(*dialog);
    dialog->done(result);
  });
  timer->start();
}

// The history rows' label names and errors, in the order written.
std::vector<QStringList> HistoryRows() {
  // Opens the database anew on each call, so the rows are those on disk at that moment. EXPECT is
  // used because ASSERT cannot stand in a function that returns a value.
  TSqliteDatabase db;
  EXPECT_EQ(db.Open(GetPrintLogDatabaseFileName()), QString());
  TSqliteStatement statement;
  EXPECT_EQ(statement.Prepare(
                db, QStringLiteral(
                        "SELECT PrintJobs_LabelName, PrintJobs_Error FROM PrintJobs ORDER BY ID;")),
            QString());
  std::vector<QStringList> rows;
  bool hasRow = false;
  // Step gives an error text, empty on success, so the loop ends at an error as well as after the
  // last row. Ordered by ID, the newest job is at the back.
  while (statement.Step(&hasRow).isEmpty() && hasRow)
    rows.push_back({statement.ColumnText(0), statement.ColumnText(1)});
  return rows;
}

// Each test gets its own data folder, core objects, history database and the label files A and B.
// A test calls Open first, which also sets printing, then FillPrintData for the label that is
// current, and then queues file names and answers in ui before it starts a print.
class DesignerPrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    SetDefaultFontName(kFont);
    SetDefaultFontFamily(kFont);
    TAppSettings& s = objects.Settings();
    s.ProgramVersion = 2634;
    s.ProgramVersionText = QStringLiteral("26.34");
    s.Locations.Folders.Data = dir.path() + u'/';
    s.InitDefaultLocations();
    ASSERT_TRUE(test::UseDataFolder(s, dir.path() + u'/'));
    TFolderLocations& f = s.Locations.Folders;
    s.UserSettings.FirstRun = false;
    s.UserSettings.UnitOfLengthClass.SetUnitOfLength(uolMM);
    SetProgramTitle(QStringLiteral("Kestrelpad"));
    s.Users.CurrentUser = s.Users.GetAdministrator();
    objects.Fields();
    objects.Tables().FillPrintJobsFields();
    objects.ImportSettingsTypes();
    objects.PrinterList();
    objects.DrawParamsCache();
    objects.TemplateCache();
    objects.PrintPool();
    objects.FormulaFunctions();
    objects.Barcodes();
    objects.PrintLayer();
    objects.DesignerTemplates();
    auto interaction = std::make_unique<TPrintInteraction>();
    // The plain pointer is taken before the move hands the object over. It serves the tests for
    // filling the queues and owns nothing.
    ui = interaction.get();
    objects.UserInteraction(std::move(interaction));
    // ShellPass is reached through a free function and not through the fixture, so it is reset
    // here and in TearDown to keep one test's values out of the next.
    ShellPass() = TShellPass();
    // The history folder is made first, then the database that HistoryRows reads. Both must exist
    // before the first print.
    ASSERT_EQ(ForceFolder(IncludeTrailingDelimiter(ExpandFolderMacros(f.PrintHistory))), QString());
    ASSERT_EQ(CreatePrintLogDatabase(), QString());
    out = dir.path() + QStringLiteral("/out/");
    ASSERT_TRUE(QDir().mkpath(out));
    WriteNameLabel(QStringLiteral("A"));
    WriteNameLabel(QStringLiteral("B"));
  }
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so the windows are freed while the
    // core objects still exist.
    FreeProgramForms();
    objects.PrintWindows(nullptr);
    ShellPass() = TShellPass();
  }

  QString Path(const QString& name) const { return dir.path() + u'/' + name + ".ktpl"; }
  TUserSettings& User() { return objects.Settings().UserSettings; }
  // Repeated calls give the same field, so tests can compare pointers to find its column in the
  // grid.
  TFieldProps* NameField() {
    return AllFieldsMain()->GetOrAddField(QStringLiteral("Name"), QStringLiteral("Name"), ptString,
                                          fptCatalogField);
  }

  // One label per 100 x 50 mm page showing the record's Name, printed on the built-in PDF
  // printer.
  void WriteNameLabel(const QString& name) {
    // One label fills one page, so the page count of a PDF equals the number of labels printed.
    // All page checks in the tests rest on this.
    TVisualLabel label(nullptr, name);
    TDesign& design = *label.Designs().First();
    TLabelPrintSettings& print = design.ActualPrintSettings();
    test::SetOneLabelPerPage(print, 100, 50);
    // With the printer fixed to the built-in PDF printer, a print asks for its file through
    // SelectFileToSave, where the queued names are waiting.
    print.SetPrinterSelectionMethod(psmSelected);
    print.SetSelectedPrinter(kBuiltInPrinterPDF);
    auto text = test::NewPlainElement(design, eltRoundRectangle, 5, 5, 90, 25, kFont);
    text->SetText(QStringLiteral("#formula#[Name]"));
    text->SetFontSize(16);
    design.Elements().Add(std::move(text));
    label.SetIsNew(false);
    const QString error = label.SaveToLocation(Path(name));
    // A failed ASSERT leaves just this helper, not the SetUp that called it, though the test is
    // still marked as failed.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  }

  // The window after its first show, with the labels open and the last one current.
  TfrmLabelDesigner* Open(const QString& labels) {
    // Several labels are passed in one string, separated by a bar.
    ExecuteDesignerWindow(labels);
    TfrmLabelDesigner* window = TfrmLabelDesigner::Instance();
    EXPECT_NE(window, nullptr);
    if (!window) return nullptr;
    window->resize(1200, 760);
    window->show();
    // The window goes on working after it is shown. Tests start once its activation timer has run
    // out, and the short wait after it lets pending events through.
    EXPECT_TRUE(WaitFor([window] { return !window->timerAfterMainFormActivate->isActive(); }));
    QTest::qWait(20);
    printing = TDesignerPrinting::Of(*window);
    EXPECT_NE(printing, nullptr);
    return window;
  }
  // The current label's print data: records named prefix1..prefix5, the marked ones (by number)
  // selected for printing, shown in the grid.
  TDataRecords& FillPrintData(TfrmLabelDesigner& window, const QString& prefix,
                              const std::vector<int>& marked) {
    // Works on the current label, so with several labels open the right one must be shown first.
    // The old records are replaced, and a reference from an earlier call for the same label must
    // not be used any more.
    TImportContext* context = window.CurrentImportContext();
    EXPECT_NE(context, nullptr);
    context->PrintData = std::make_unique<TDataRecords>();
    for (int i = 1; i <= 5; ++i) {
      auto record = std::make_unique<TDataRec>();
      record->SetValue(NameField(), QString(prefix + QString::number(i)));
      // With quantity 1 for each record, the number of marked records is also the number of pages.
      record->SetValue(AllFieldsMain()->PrintQuantity, QStringLiteral("1"));
      record->SelectedForPrint = std::find(marked.begin(), marked.end(), i) != marked.end();
      context->PrintData->Add(std::move(record));
    }
    // Gives the records the numbers 1 to 5 that Marked returns, so its result can be compared with
    // the list of marks passed in.
    context->PrintData->ResetRecordIndexes();
    // The print mark is put in front of the data fields, because the grid shows just the fields it
    // is given and the Enter test needs that column.
    std::vector<TFieldProps*> fields = {AllFieldsMain()->IsSelectedForPrint};
    for (TFieldProps* field : context->PrintData->GetAllFields()) fields.push_back(field);
    window.PrintDataGrid()->CreatePrintDataTable(context->PrintData.get(), fields, false, false);
    return *context->PrintData;
  }
  static std::vector<int> Marked(const TDataRecords& data) {
    std::vector<int> marked;
    for (const auto& record : data.Items)
      if (record->SelectedForPrint) marked.push_back(record->RecordIndex);
    return marked;
  }
  // Ctrl+P as the user presses it on the window while working on the label (the window's
  // print commands answer only while its editor commands are active).
  static void PressPrint(TfrmLabelDesigner& window, Qt::KeyboardModifiers modifiers = {}) {
    window.ActivateEditorActions();
    window.activateWindow();
    // The key press is to reach the window's shortcuts, so the window has to be active before it
    // is sent.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    // With Shift added, the same key opens Preview instead of printing.
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier | modifiers);
  }

  // Members are destroyed in reverse order, so the folder is removed after the objects that work
  // in it are gone.
  QTemporaryDir dir;
  test::TTestCoreObjects objects;
  TPrintInteraction* ui = nullptr;
  TDesignerPrinting* printing = nullptr;
  QString out;
};

// All cases run in one window and one history, so the number of rows must grow by exactly one with
// each case, the failed job included.
TEST_F(DesignerPrintingTest, CtrlPPrintsTheMarkedRecordsAndClearsTheirMarksAfterAGoodJob) {
  struct Case {
    const char* name;
    bool clearMarks;
    bool folderExists;
    int pages;  // -1: no file
    std::vector<int> marksAfter;
    bool jobError;
  };
  const Case cases[] = {
      {"cleared", true, true, 3, {}, false},
      {"kept without the option", false, true, 3, {1, 3, 5}, false},
      {"kept after a failed job", true, false, -1, {1, 3, 5}, true},
  };
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  std::size_t rows = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    User().ClearMarksForPrintingAfterPrinting = c.clearMarks;
    TDataRecords& data = FillPrintData(*window, QStringLiteral("N"), {1, 3, 5});
    // The folder "missing" is not created, so writing the PDF there fails. That is how the third
    // case gets its failed job.
    const QString file = (c.folderExists ? out : out + QStringLiteral("missing/")) +
                         QString::fromLatin1(c.name).replace(u' ', u'_') + QStringLiteral(".pdf");
    ui->SaveAs = {file};
    ui->Texts.clear();
    PressPrint(*window);
    // A name left in the queue means that the shortcut did not start a print. The checks below
    // would then say nothing, so the test stops here.
    ASSERT_TRUE(ui->SaveAs.empty())
        << "Ctrl+P did not print: " << ui->Texts.join(u'|').toStdString();
    // A failed job must leave no file, which the table writes as -1 pages.
    EXPECT_EQ(QFileInfo::exists(file) ? PdfPageCount(file) : -1, c.pages);
    EXPECT_EQ(Marked(data), c.marksAfter);
    const std::vector<QStringList> history = HistoryRows();
    ASSERT_EQ(history.size(), ++rows);
    EXPECT_EQ(history.back().at(0), QStringLiteral("A"));
    EXPECT_EQ(history.back().at(1).isEmpty(), !c.jobError) << history.back().at(1).toStdString();
    // A failed job is reported once, as an error.
    EXPECT_EQ(ui->Texts.size(), c.jobError ? 1 : 0) << ui->Texts.join(u'|').toStdString();
    EXPECT_EQ(PrintPool()->Count(), 0);
  }
}

TEST_F(DesignerPrintingTest, WithoutMarksTheFocusedRecordPrintsAndPrintOnEnterPrintsTheToggled) {
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  TKestrelpadGrid* grid = window->PrintDataGrid();

  FillPrintData(*window, QStringLiteral("N"), {});
  // Column 1, row 2, with rows counted from 1, so the focus is on the record named N2.
  grid->SetFocusedCell(1, 2);
  TDataRecords records;
  QString error;
  printing->GetRecordsToPrint(records, error);
  EXPECT_EQ(error, QString());
  ASSERT_EQ(records.Count(), 1);
  EXPECT_EQ(records.Items[0]->GetValue(NameField()).toString(), QStringLiteral("N2"));

  // Sorted by the name backwards, the marked records print in the table's order.
  TDataRecords& data = FillPrintData(*window, QStringLiteral("N"), {1, 3, 5});
  // The column is looked up by its field, not by a fixed position. Column 0 is left out, and -1
  // means that the field is not shown.
  const int nameColumn = [&] {
    for (int column = 1; column < grid->ColumnCount(); ++column)
      if (grid->DataModel()->FieldOfColumn(column) == NameField()) return column;
    return -1;
  }();
  ASSERT_GT(nameColumn, 0);
  // The records were added as N1 to N5. Getting N5, N3, N1 shows that the order comes from the
  // sorted table and not from the stored list.
  grid->sortByColumn(nameColumn, Qt::DescendingOrder);
  TDataRecords sorted;
  printing->GetRecordsToPrint(sorted, error);
  QStringList names;
  for (const auto& record : sorted.Items) names << record->GetValue(NameField()).toString();
  EXPECT_EQ(names, QStringList({"N5", "N3", "N1"}));
  // Sorted forwards again, so that row 2 is record 2 for the Enter test below.
  grid->sortByColumn(nameColumn, Qt::AscendingOrder);

  // Enter on the print mark of record 2 marks it and prints four records.
  int markColumn = -1;
  for (int column = 1; column < grid->ColumnCount(); ++column)
    if (grid->DataModel()->IsCheckBoxColumn(column)) markColumn = column;
  ASSERT_GT(markColumn, 0) << "no print mark column";
  User().ClearMarksForPrintingAfterPrinting = true;
  printing->btnPrintOnEnter->setChecked(true);
  grid->setFocus();
  grid->SetFocusedCell(markColumn, 2);
  const QString file = out + QStringLiteral("enter.pdf");
  ui->SaveAs = {file};
  // Enter first toggles the mark under the focus and then prints. Records 1, 3 and 5 are marked
  // already, so record 2 makes four pages, and the good job then clears all the marks.
  QTest::keyClick(grid, Qt::Key_Return);
  ASSERT_TRUE(ui->SaveAs.empty()) << "Enter did not print";
  EXPECT_EQ(PdfPageCount(file), 4);
  EXPECT_EQ(Marked(data), std::vector<int>());
}

// The table's select values stand for the choices of the question: 0 prints all open labels, 1 the
// current one, and 2 prints nothing and turns the option off.
TEST_F(DesignerPrintingTest, PrintAllOpenLabelsAsksFirstAndPrintsEachLabelWithItsOwnData) {
  struct Case {
    const char* name;
    int answer;
    int select;
    QStringList printedLabels;  // history rows, in order
    bool optionAfter;
  };
  const Case cases[] = {
      {"all open labels", mrOk, 0, {"A", "B"}, true},
      {"the current label", mrOk, 1, {"B"}, true},
      {"option off", mrOk, 2, {}, false},
      {"cancel", mrCancel, 0, {}, true},
  };
  TfrmLabelDesigner* window = Open(Path("A") + u'|' + Path("B"));
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Templates().Count(), 2);
  std::size_t rowsBefore = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for each case, since the "option off" case leaves it false. The setting is written
    // directly, so the actions are then brought in line with it.
    User().PrintAllOpenLabels = true;
    printing->UpdatePrintOptionImages();
    // FillPrintData fills the current label, so each label is shown before its records are set.
    // Label B is shown last and is the current one when the print starts.
    window->ShowOpenLabel(0);
    FillPrintData(*window, QStringLiteral("A"), {1, 2});
    window->ShowOpenLabel(1);
    FillPrintData(*window, QStringLiteral("B"), {4});
    const QString prefix = out + QString::fromLatin1(c.name).replace(u' ', u'_');
    // Two names are queued although some cases print one label or none. Leftover names do no harm,
    // as the next case replaces the whole queue.
    ui->SaveAs = {prefix + QStringLiteral("-1.pdf"), prefix + QStringLiteral("-2.pdf")};
    ui->Answers = {c.answer};
    ui->Selects = {c.select};
    ui->Texts.clear();
    window->Action(QStringLiteral("actPrint"))->trigger();

    ASSERT_FALSE(ui->Texts.isEmpty());
    EXPECT_TRUE(ui->Texts.front().contains(QStringLiteral("Print labels:")))
        << ui->Texts.front().toStdString();
    // The question is the single message expected, so a second text would be an error report from
    // a job.
    EXPECT_EQ(ui->Texts.size(), 1) << ui->Texts.join(u'|').toStdString();
    const std::vector<QStringList> history = HistoryRows();
    QStringList printed;
    // Skips the rows of earlier cases, so just the labels printed by this case are compared.
    for (std::size_t i = rowsBefore; i < history.size(); ++i) printed << history[i].at(0);
    rowsBefore = history.size();
    EXPECT_EQ(printed, c.printedLabels);
    // The files are named in print order: the first holds label A with its two marked records, the
    // second label B with one. Pages would differ if a label printed the other's data.
    if (c.printedLabels.size() == 2) {
      EXPECT_EQ(PdfPageCount(prefix + QStringLiteral("-1.pdf")), 2);
      EXPECT_EQ(PdfPageCount(prefix + QStringLiteral("-2.pdf")), 1);
    }
    EXPECT_EQ(User().PrintAllOpenLabels, c.optionAfter);
    EXPECT_EQ(window->Action(QStringLiteral("actPrintAllOpenLabels"))->isChecked(), c.optionAfter);
    // The label current before the run is current after it.
    EXPECT_EQ(window->Templates().CurrentIndex, 1);
  }
}

TEST_F(DesignerPrintingTest, PreviewOpensThePrintDialogWithTheMarkedRecords) {
  // The print windows have to be installed before Preview is called, as SetUp does not do it.
  objects.PrintWindows(MakePrintDialogWindows());
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  FillPrintData(*window, QStringLiteral("N"), {1, 3, 5});
  test::SaveDesignerPicture(*window, *window, QStringLiteral("DesignerPrinting"));

  // With records present, the dialog does not hold the caller, so the test goes on and fetches it
  // from the program's forms.
  PressPrint(*window, Qt::ShiftModifier);
  auto* dialog = dynamic_cast<TfrmPreview*>(ProgramForm(pfPreview));
  ASSERT_NE(dialog, nullptr) << "Ctrl+Shift+P did not open the print dialog";
  // Pages and caption are read after the first page was drawn, since the layout is not finished
  // when the dialog appears.
  ASSERT_TRUE(WaitFor([dialog] { return dialog->PageDrawings() > 0; }));
  EXPECT_EQ(dialog->PrintObject()->PrintPages.size(), 3u);
  EXPECT_EQ(dialog->CaptionText(), QStringLiteral("Print \u00b7 A \u00b7 1 / 3"));
  dialog->resize(1100, 800);
  test::SaveScreenshot(*dialog, QStringLiteral("DesignerPrintingPreview"));
  // Nothing printed yet: no history row.
  EXPECT_TRUE(HistoryRows().empty());
}

TEST_F(DesignerPrintingTest, ThePrinterResolutionBoxTakesValidNumbersOnly) {
  struct Case {
    const char* text;
    float dpi;
  };
  // The values 50 and 999999 are the limits and are both accepted. Numbers outside them and text
  // give 203. The last case follows 999999, so it shows that a bad entry falls back to 203 and
  // does not keep the value before it.
  const Case cases[] = {{"-", 1234}, {"49", 203},        {"abc", 203},    {"300", 300},
                        {"50", 50},  {"999999", 999999}, {"1000000", 203}};
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  for (const Case& c : cases) {
    printing->cboxPrinterDPI->setEditText(QString::fromLatin1(c.text));
    printing->ApplyPrinterDPI(false);
    EXPECT_EQ(window->CurrentLabel()->PrinterDPI, c.dpi) << c.text;
  }
  // From the printer last used: the built-in PDF printer shows ten times its horizontal
  // resolution.
  TTemplateCache& cache = objects.TemplateCache();
  ASSERT_NE(cache.GetTemplate(Path("A")), nullptr);
  cache.SetLastUsedPrinter(Path("A"), window->CurrentDesign()->Source->Name(), kBuiltInPrinterPDF);
  // Cleared so that the resolution may come from the printer last used and not from the entries
  // typed above.
  printing->DPIIsSetManual = false;
  printing->ApplyPrinterDPI(true);
  const int shown = printing->cboxPrinterDPI->currentText().toInt();
  EXPECT_GT(shown, 0);
  // The printer's own resolution is not fixed here. A multiple of ten is what the factor allows
  // the test to check.
  EXPECT_EQ(shown % 10, 0) << shown;
  EXPECT_EQ(window->CurrentLabel()->PrinterDPI, static_cast<float>(shown));
}

TEST_F(DesignerPrintingTest, ThePrintOptionsToggleTheUserSettingsAndTheOptionsWindowLeadsOn) {
  struct Option {
    const char* action;
    // A pointer to the member lets one loop read each setting by name from the same user settings.
    bool TUserSettings::*setting;
  };
  const Option options[] = {
      {"actPrintAllOpenLabels", &TUserSettings::PrintAllOpenLabels},
      {"actClearMarksForPrintingAfterPrinting", &TUserSettings::ClearMarksForPrintingAfterPrinting},
      {"actGroupByLabelTemplate", &TUserSettings::GroupByLabelTemplate},
  };
  // Set before the window opens, with both values present, so the first check shows that the
  // actions take their state from the settings.
  User().PrintAllOpenLabels = true;
  User().ClearMarksForPrintingAfterPrinting = false;
  User().GroupByLabelTemplate = true;
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  for (const Option& o : options) {
    SCOPED_TRACE(o.action);
    auto* action = window->findChild<QAction*>(QString::fromLatin1(o.action));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(printing->pmenuPrintMenu->actions().contains(action));
    const bool initial = User().*o.setting;
    EXPECT_EQ(action->isChecked(), initial);
    // Triggers each action twice: a setting that starts as true must become false and then true
    // again. Each one ends as it began.
    for (const bool expected : {!initial, initial}) {
      action->trigger();
      EXPECT_EQ(User().*o.setting, expected);
      EXPECT_EQ(action->isChecked(), expected);
      EXPECT_EQ(action->property("ImageIndex").toInt(), expected ? 57 : 58);
    }
  }
  EXPECT_EQ(printing->pmenuPrintMenu->actions().back()->objectName(),
            QStringLiteral("actPrintExtPdf"));

  // The print options window's answers: Close does nothing more; the two print buttons ask for
  // their file.
  struct Answer {
    int result;
    QStringList filters;
  };
  // The results 1000 and 1001 are those of the two print buttons, for a saved job and for a PDF.
  // No file to open is queued, so the dialog that follows counts as cancelled and the noted filter
  // alone shows which one was asked for.
  const Answer answers[] = {
      {mrCancel, {}},
      {1000, {QStringLiteral("Kestrelpad print job|*.kpjb")}},
      {1001, {QStringLiteral("PDF|*.pdf")}},
  };
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.result);
    ui->OpenFilters.clear();
    QString title;
    // Armed before the trigger, which returns after the window has closed. The title is therefore
    // still in scope when the lambda writes to it.
    AnswerNextModalDialog(a.result, [&title](QDialog& dialog) { title = dialog.windowTitle(); });
    window->Action(QStringLiteral("actPrintMenu"))->trigger();
    EXPECT_EQ(title, QStringLiteral("Print options and actions (all labels)"));
    EXPECT_EQ(ui->OpenFilters, a.filters);
  }
}

TEST_F(DesignerPrintingTest, AnExternalPdfAndASavedPrintJobOpenInThePrintDialog) {
  // The print windows as the program installs them for its windows.
  objects.PrintWindows(MakePrintDialogWindows());
  {
    TfrmLabelDesigner* window = Open(Path("A"));
    ASSERT_NE(window, nullptr);
    User().ClearMarksForPrintingAfterPrinting = false;
    FillPrintData(*window, QStringLiteral("N"), {1, 3, 5});
    const QString pdf = out + QStringLiteral("job.pdf");
    ui->SaveAs = {pdf};
    // This one print makes both inputs for the rest of the test: the PDF file and the job copy in
    // the history folder.
    window->Action(QStringLiteral("actPrint"))->trigger();
    ASSERT_EQ(PdfPageCount(pdf), 3);
    // The history keeps a copy of the job.
    const QDir history(ExpandFolderMacros(objects.Settings().Locations.Folders.PrintHistory));
    const QStringList jobs = history.entryList({QStringLiteral("*.kpjb")}, QDir::Files);
    ASSERT_EQ(jobs.size(), 1) << history.path().toStdString();

    // The external file shows modally with its pages.
    QString shownFile;
    QString caption;
    AnswerNextModalDialog(QDialog::Rejected, [&](QDialog& shown) {
      // For a dialog of another type the lambda returns early. The variables then stay empty and
      // the checks after the trigger fail.
      auto* preview = dynamic_cast<TfrmPreview*>(&shown);
      if (!preview) return;
      // Runs the event loop inside the modal dialog, so that its pages are drawn before the
      // caption is read.
      WaitFor([preview] { return preview->PageDrawings() > 0; });
      shownFile = preview->PrintObject()->ExternalPdfFileName;
      caption = preview->CaptionText();
    });
    ui->Opens = {pdf};
    ui->Texts.clear();
    window->findChild<QAction*>(QStringLiteral("actPrintExtPdf"))->trigger();
    EXPECT_EQ(ui->OpenFilters.back(), QStringLiteral("PDF|*.pdf"));
    EXPECT_EQ(shownFile, pdf);
    EXPECT_TRUE(caption.endsWith(QStringLiteral("1 / 3"))) << caption.toStdString();
    // Closed without printing: the operation was cancelled, which is no error to show.
    EXPECT_TRUE(ui->Texts.isEmpty()) << ui->Texts.join(u'|').toStdString();

    // The saved job shows modally with its three pages; closing it is no error.
    std::size_t pages = 0;
    AnswerNextModalDialog(QDialog::Rejected, [&pages](QDialog& shown) {
      auto* preview = dynamic_cast<TfrmPreview*>(&shown);
      if (!preview) return;
      pages = preview->PrintObject()->PrintPages.size();
      preview->resize(1100, 800);
      WaitFor([preview] { return preview->PageDrawings() > 0; });
      test::SaveScreenshot(*preview, QStringLiteral("DesignerPrintingSavedJob"));
    });
    // The path comes from the listing of the history folder, so the job is opened from the copy
    // that the program itself saved.
    ui->Opens = {history.filePath(jobs.front())};
    window->findChild<QAction*>(QStringLiteral("actPrintPrintJob"))->trigger();
    EXPECT_EQ(ui->OpenFilters.back(), QStringLiteral("Kestrelpad print job|*.kpjb"));
    EXPECT_EQ(pages, 3u);
    EXPECT_TRUE(ui->Texts.isEmpty()) << ui->Texts.join(u'|').toStdString();

    // A file that is no print job is reported, and no dialog opens.
    const QString broken = out + QStringLiteral("broken.kpjb");
    ASSERT_EQ(WriteFileSafely(broken, QByteArrayLiteral("not a job")), QString());
    ui->Opens = {broken};
    window->findChild<QAction*>(QStringLiteral("actPrintPrintJob"))->trigger();
    // The list was empty just before, so the one message belongs to the broken file.
    ASSERT_EQ(ui->Texts.size(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

// The cases share one window on purpose: what a case leaves behind is what its final Ctrl+P has to
// cope with. Without records one label is printed from the data entry window, with them the three
// marked ones.
TEST_F(DesignerPrintingTest, CtrlPPrintsAfterEveryWayOfLeavingThePrintDialogOfPreview) {
  enum TLeave { lvNoPreview, lvEscape, lvPrintButton, lvCloseLabel };
  struct Case {
    const char* name;
    bool withData;  // without records Preview asks the quantity and waits for its dialog
    // With lvNoPreview the case prints directly in place of opening Preview, so the final print is
    // the second in a row.
    TLeave leave;
    int pages;
  };
  const Case cases[] = {
      {"modal dialog closed", false, lvEscape, 1},
      {"dialog closed with Escape", true, lvEscape, 3},
      {"printed from the dialog", true, lvPrintButton, 3},
      {"printed twice", true, lvNoPreview, 3},
      {"label closed while the dialog is open", true, lvCloseLabel, 3},
  };
  objects.PrintWindows(MakePrintDialogWindows());
  User().ClearMarksForPrintingAfterPrinting = false;
  // Label B is current and the last case closes it. Label A is there so that the window still has
  // a label to print, and that case comes last because B does not return.
  TfrmLabelDesigner* window = Open(Path("A") + u'|' + Path("B"));
  ASSERT_NE(window, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString prefix = out + QString::fromLatin1(c.name).replace(u' ', u'_');
    if (c.withData)
      FillPrintData(*window, QStringLiteral("N"), {1, 3, 5});
    else
      window->CurrentImportContext()->PrintData.reset();
    ui->Texts.clear();
    if (c.leave == lvNoPreview) {
      ui->SaveAs = {prefix + QStringLiteral("-first.pdf")};
      PressPrint(*window);
      EXPECT_EQ(PdfPageCount(prefix + QStringLiteral("-first.pdf")), c.pages);
    } else if (!c.withData) {
      // Armed before the key press, because without records Preview opens modally and holds the
      // call until it is answered.
      AnswerNextModalDialog(QDialog::Rejected);
      PressPrint(*window, Qt::ShiftModifier);
    } else {
      PressPrint(*window, Qt::ShiftModifier);
      auto* dialog = dynamic_cast<TfrmPreview*>(ProgramForm(pfPreview));
      ASSERT_NE(dialog, nullptr) << ui->Texts.join(u'|').toStdString();
      ASSERT_TRUE(WaitFor([dialog] { return dialog->PageDrawings() > 0; }));
      if (c.leave == lvEscape) {
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
      } else if (c.leave == lvPrintButton) {
        ui->SaveAs = {prefix + QStringLiteral("-dialog.pdf")};
        dialog->btnPrint->click();
        EXPECT_EQ(PdfPageCount(prefix + QStringLiteral("-dialog.pdf")), c.pages);
      } else {
        // The dialog lays its pages out again after the label it shows was closed.
        window->CloseCurrentLabel();
        // The label may still be open when the call returns, so the test waits until one label is
        // left.
        ASSERT_TRUE(WaitFor([window] { return window->Templates().Count() == 1; }));
        // The count is taken before the new layout is scheduled. Taken afterwards, it could
        // already include that run and the wait would time out.
        const int runs = dialog->PageLayoutRuns();
        dialog->ScheduleApplyChanges();
        EXPECT_TRUE(WaitFor([&] { return dialog->PageLayoutRuns() > runs; }));
        // The dialog keeps its three pages even though the label they came from is closed.
        EXPECT_EQ(dialog->PrintObject()->PrintPages.size(), 3u);
        // Label A is current now and has no records from this test yet, so it gets its own for the
        // final print.
        FillPrintData(*window, QStringLiteral("N"), {1, 3, 5});
      }
    }
    const QString file = prefix + QStringLiteral(".pdf");
    ui->SaveAs = {file};
    // Without records the print asks the label's fields in the data entry window.
    if (!c.withData) AnswerNextModalDialog(QDialog::Accepted);
    // The check that all cases lead to: the shortcut must print again, and no job may remain in
    // the pool.
    PressPrint(*window);
    EXPECT_EQ(PdfPageCount(file), c.pages) << ui->Texts.join(u'|').toStdString();
    EXPECT_EQ(PrintPool()->Count(), 0);
  }
}

}  // namespace
}  // namespace kp
