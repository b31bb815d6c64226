// Printing a filled job: the page order for copies and page ranges, output files named through
// the save dialog and folder picker, the after-print event and scripts, and the refusals.
#include "OutputTestSupport.h"

#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "model/users/User.h"
#include "print/outputs/OutputJob.h"
#include "print/outputs/PrintOutputs.h"
#include "scripting/content/ScriptHost.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>

namespace kp {

namespace {

// Answers the save dialog and the folder picker as told.
class TAnsweringInteraction : public THeadlessUserInteraction {
 public:
  int SelectFileToSave(const QString&, const QString&, const QString& filter,
                       const QString& defaultExtension, const QString& title, TWindowHandle,
                       QString& chosenFile) override {
    // Joins the arguments in a fixed order, title, filter, default extension. The filter has bars
    // of its own, so a test compares the whole string and does not split it.
    asked << title + u'|' + filter + u'|' + defaultExtension;
    // Anything but mrOk clears the result, so a cancelled dialog cannot leave a usable name
    // behind.
    chosenFile = answer == mrOk ? file : QString();
    return answer;
  }
  int SelectFolder(const QString& title, const QString&, TWindowHandle,
                   QString& chosenFolder) override {
    asked << title;
    chosenFolder = answer == mrOk ? file : QString();
    return answer;
  }
  void ShowSavedFiles(const QStringList& files) override { shown = files; }

  int answer = mrOk;
  // Serves both questions: a file path for the save dialog, a folder for the folder picker.
  QString file;
  QStringList asked;
  QStringList shown;
};

// Answers each after-print script with the error text it is given.
class TAfterPrintHost : public IContentScriptHost {
 public:
  // Other content scripts get an empty result, so this host takes part only in after-print
  // scripts.
  TScriptRunResult Evaluate(TContentType, const QString&, IFormulaCaller*, TDataRec*) override {
    return {};
  }
  TScriptRunResult EvaluateForPrintJob(const TPrintJobScriptRun& run) override {
    // Takes the printer name out of the entry passed in. Finding it there shows that the entry had
    // already been filled when the script ran; "none" would mean that no entry came along.
    entryErrors << (run.PrintJobResult ? run.PrintJobResult->Printer : QStringLiteral("none"));
    TScriptRunResult result;
    result.ErrorText = error;
    return result;
  }
  QString error;
  // Gets one printer name for each run of an after-print script.
  QStringList entryErrors;
};

// Takes the pages of its kind in place of the built-in output and names one file for them.
class TRecordingOutput : public IPrintOutput {
 public:
  QString Print(IOutputJob& job, const QList<int>& pages, QStringList& saved) const override {
    // Appends, so a second call would make the list longer; a test can tell from its length
    // whether the output was used again.
    given << pages;
    jobPages = job.PageCount();
    saved << QStringLiteral("recorded");
    // An empty text means that there was no error.
    return {};
  }
  // Mutable because Print is const in the interface, yet has to note down what it was given.
  mutable QList<int> given;
  mutable int jobPages = 0;
};

class PrintJobRunTest : public OutputTest {
 protected:
  // Three records, one page each, on the PDF output into one file.
  std::unique_ptr<TPrintObject> ThreePageJob(TDataRecords& records, const QString& printer,
                                             const QString& file) {
    const QString location = SaveNameLabel(QStringLiteral("Three"));
    NameRecords(records, location, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    auto job = MakeOutputJob(records, printer, file);
    // EXPECT and not ASSERT, because a googletest ASSERT can be used only in functions that return
    // void.
    EXPECT_EQ(job->PrintPages.size(), 3u);
    return job;
  }
  // These are page indexes counted from 0, in printing order, taken from the first output entry. A
  // refused job has no entry and gives an empty list.
  static std::vector<int> Pages(const TPrintResult& result) {
    return result.PrintJobs.empty() ? std::vector<int>() : result.PrintJobs.front().PageNumberList;
  }
};

TEST_F(PrintJobRunTest, CopiesAndPageRangesOrderThePages) {
  struct Case {
    const char* name;
    int copies;
    bool collate;
    int firstPage, lastPage;
    bool twoFiles;  // the first page goes to a file of its own
    std::vector<int> pages;
  };
  // The range counts pages from 1 and the result from 0, so pages 2 to 3 give {1, 2}. Ends beyond
  // the job are cut to it: 9999 means up to the last page, and -4 starts at the first. Collating
  // works file by file: with page 0 in its own file, that file gets 0, 0 and the other gets 1, 2,
  // 1, 2.
  const Case cases[] = {
      {"collated", 2, true, 1, 9999, false, {0, 1, 2, 0, 1, 2}},
      {"uncollated", 2, false, 1, 9999, false, {0, 0, 1, 1, 2, 2}},
      {"collated by file", 2, true, 1, 9999, true, {0, 0, 1, 2, 1, 2}},
      {"a range", 1, false, 2, 3, false, {1, 2}},
      {"a first page below 1", 1, false, -4, 2, false, {0, 1}},
  };
  for (const Case& c : cases) {
    TDataRecords records;
    auto job = ThreePageJob(records, kBuiltInPrinterPDF, QStringLiteral("copies.pdf"));
    job->Copies = c.copies;
    job->Collate = c.collate;
    job->FirstPage = c.firstPage;
    job->LastPage = c.lastPage;
    if (c.twoFiles) job->PrintPages[0]->PrintToFilePath = out + QStringLiteral("first.pdf");
    const TPrintResult result = job->Print();
    EXPECT_EQ(result.ErrS(), QString()) << c.name;
    EXPECT_EQ(Pages(result), c.pages) << c.name;
    // Two files still make one output entry, which lists both of them.
    ASSERT_EQ(result.PrintJobs.size(), 1u) << c.name;
    EXPECT_EQ(result.PrintJobs[0].Printer, QStringLiteral("printToPdf")) << c.name;
    const QStringList files = result.PrintJobs[0].SavedFilePathList;
    ASSERT_EQ(files.size(), c.twoFiles ? 2 : 1) << c.name;
    int pdfPages = 0;
    // Adds up the pages of all files, so the copies are proven to be in the PDFs and not just in
    // the reported list. In the case with two files that is 2 + 4 = 6.
    for (const QString& file : files) pdfPages += PdfInfo(file, QStringLiteral("Pages")).toInt();
    EXPECT_EQ(pdfPages, static_cast<int>(c.pages.size())) << c.name;
    // The flag must be down again once Print has returned.
    EXPECT_FALSE(job->NowPrinting);
  }
}

TEST_F(PrintJobRunTest, CopiesPerLabelAreNotRepeatedAgain) {
  const QString location = SaveNameLabel(QStringLiteral("PerLabel"));
  TDataRecords records;
  NameRecords(records, location, {QStringLiteral("A"), QStringLiteral("B")});
  // Built by hand because ThreePageJob returns a job that is already filled, while copies per
  // label have to be set before the filling that multiplies the labels.
  auto job = std::make_unique<TPrintObject>(&records, nullptr);
  job->APIPrinter = kBuiltInPrinterPDF;
  job->EnableUI = false;
  job->APIOutputFile = out + QStringLiteral("per-label.pdf");
  job->Copies = 2;
  job->ApplyCopiesPerLabel = true;
  ASSERT_EQ(job->FillPrintTemplates(), QString());
  ASSERT_EQ(Fill(*job).ErrS, QString());
  // Two records with two copies each are four pages already. If Print applied Copies once more, it
  // would list eight.
  ASSERT_EQ(job->PrintPages.size(), 4u);
  EXPECT_EQ(Pages(job->Print()), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(PrintJobRunTest, PagesWithoutAFileAskForOneOrFail) {
  const QString emptyPath = QStringLiteral(
      "There is empty path to file. If you want to show a select file path dialog set "
      "\"enableUI\" parameter to \"true\"");
  const QString cancelled =
      GetLangConst(QStringLiteral("cMsg238")) + QStringLiteral(" (Save labels as PNG).");
  struct Case {
    const char* name;
    bool enableUI;
    int answer;  // of the save dialog; -1: no interaction of the test's
    QString error;
    int files;
  };
  // A missing interaction object counts like a switched-off user interface: both end in the error
  // about the empty path. A cancelled dialog has its own message, which names the dialog's title.
  const Case cases[] = {
      {"no user interface", false, -1, emptyPath, 0},
      {"no window can ask", true, -1, emptyPath, 0},
      {"cancelled", true, mrCancel, cancelled, 0},
      {"chosen", true, mrOk, QString(), 3},
  };
  for (const Case& c : cases) {
    TAnsweringInteraction* interaction = nullptr;
    if (c.answer >= 0) {
      auto owned = std::make_unique<TAnsweringInteraction>();
      // Ownership moves to objects below, so this pointer is good only until the next round puts
      // another interaction in its place.
      interaction = owned.get();
      interaction->answer = c.answer;
      interaction->file = out + QStringLiteral("chosen.png");
      objects.UserInteraction(std::move(owned));
    } else {
      objects.UserInteraction(nullptr);
    }
    TDataRecords records;
    auto job = ThreePageJob(records, kBuiltInPrinterImages, QString());
    // The path is cleared on the pages and on the job, because a path left in either place could
    // spare the job the question under test.
    for (const auto& page : job->PrintPages) page->PrintToFilePath.clear();
    job->APIOutputFile.clear();
    job->EnableUI = c.enableUI;
    const TPrintResult result = job->Print();
    EXPECT_EQ(result.ErrS(), c.error) << c.name;
    const QStringList files =
        result.PrintJobs.empty() ? QStringList() : result.PrintJobs[0].SavedFilePathList;
    EXPECT_EQ(files.size(), c.files) << c.name;
    if (c.files == 3) {
      // Each picture gets a name of its own; the files written are shown.
      EXPECT_EQ(files, (QStringList{out + QStringLiteral("chosen.png"),
                                    out + QStringLiteral("chosen{2}.png"),
                                    out + QStringLiteral("chosen{3}.png")}));
      EXPECT_EQ(interaction->shown, files);
      // One question for three pages: the further names are derived from the chosen one.
      EXPECT_EQ(interaction->asked,
                QStringList{QStringLiteral("Save labels as PNG|png|*.png|All files|*.*|.png")});
      // The folder of the chosen file is remembered in the user's settings.
      EXPECT_EQ(settings->UserSettings.PrintToFile_SavedPath, out);
    }
  }
}

// A file name without a folder leads to the folder picker and not to the save dialog, and the name
// itself is kept.
TEST_F(PrintJobRunTest, BareFileNamesGoToAPickedFolder) {
  auto owned = std::make_unique<TAnsweringInteraction>();
  TAnsweringInteraction* interaction = owned.get();
  // Here the answer is a folder, and the test creates it before printing.
  interaction->file = dir.path() + QStringLiteral("/picked");
  QDir().mkpath(interaction->file);
  objects.UserInteraction(std::move(owned));
  TDataRecords records;
  auto job = ThreePageJob(records, kBuiltInPrinterPDF, QString());
  for (const auto& page : job->PrintPages) page->PrintToFilePath = QStringLiteral("bare.pdf");
  job->APIOutputFile.clear();
  job->EnableUI = true;
  const TPrintResult result = job->Print();
  EXPECT_EQ(result.ErrS(), QString());
  EXPECT_EQ(interaction->asked, QStringList{QStringLiteral("Save labels to folder")});
  EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/picked/bare.pdf")));

  interaction->answer = mrCancel;
  // The pages get the bare name again so that the second Print has to ask for a folder as well.
  // The message about cancelling names saving as PDF, not the picker's own title.
  for (const auto& page : job->PrintPages) page->PrintToFilePath = QStringLiteral("bare.pdf");
  EXPECT_EQ(job->Print().ErrS(),
            GetLangConst(QStringLiteral("cMsg238")) + QStringLiteral(" (Save labels as PDF)."));
}

TEST_F(PrintJobRunTest, AfterPrintEventAndScriptsFollowEachOutput) {
  auto label = MakeSheetLabel(QStringLiteral("After"), TSheet{});
  AddText(*label, QStringLiteral("#formula#[Name]"), 2, 2, 20, 10);
  label->Designs().First()->SetOnAfterPrintScript(QStringLiteral("#javascript#done();"));
  const QString location = SaveLabel(*label, QStringLiteral("After"));
  struct Case {
    const char* name;
    QString scriptError;
    QString entryError;
  };
  // The mark at the start of a script's error decides what happens. "Boom" has none and leaves the
  // result in order, while "<seterror>Not delivered" puts the text after the mark into the entry
  // and makes the whole result fail.
  const Case cases[] = {
      {"no error", QString(), QString()},
      {"plain error, only logged", QStringLiteral("Boom"), QString()},
      {"marked error", QStringLiteral("<seterror>Not delivered"), QStringLiteral("Not delivered")},
  };
  for (const Case& c : cases) {
    auto host = std::make_unique<TAfterPrintHost>();
    // Kept for reading the records later; the host itself is handed over to objects.
    TAfterPrintHost* recorder = host.get();
    recorder->error = c.scriptError;
    objects.ContentScriptHost(std::move(host));
    TDataRecords records;
    NameRecords(records, location, {QStringLiteral("A")});
    auto job = MakeOutputJob(records, kBuiltInPrinterPDF, QStringLiteral("after.pdf"));
    QStringList events;
    job->OnAfterPrint = [&](TDataRecords* printData, const TPrintJobResult& entry) {
      events << entry.Printer + u':' + QString::number(printData->Count()) + u':' +
                    QString::number(entry.SavedFilePathList.size());
    };
    const TPrintResult result = job->Print();
    // One event with one record and one saved file, also in the rounds where the script reports an
    // error.
    EXPECT_EQ(events, QStringList{QStringLiteral("printToPdf:1:1")}) << c.name;
    EXPECT_EQ(recorder->entryErrors, QStringList{QStringLiteral("printToPdf")}) << c.name;
    ASSERT_EQ(result.PrintJobs.size(), 1u) << c.name;
    EXPECT_EQ(result.PrintJobs[0].ErrS, c.entryError) << c.name;
    EXPECT_EQ(result.IsOK(), c.entryError.isEmpty()) << c.name;
  }
}

TEST_F(PrintJobRunTest, RefusedWithoutThePrintRight) {
  TUser designer;
  designer.Location = QStringLiteral("/users/Dora.json");
  designer.Roles = RoleBit(urDesigner);
  // Points to a local object, so it has to be put back before this function ends.
  settings->Users.CurrentUser = &designer;
  TDataRecords records;
  auto job = ThreePageJob(records, kBuiltInPrinterPDF, QStringLiteral("refused.pdf"));
  const TPrintResult result = job->Print();
  // Restored before the checks, so that no check can leave the function while the settings still
  // point to the local user.
  settings->Users.CurrentUser = settings->Users.GetAdministrator();
  // The user has no name set: the one in the message comes from the file name in the location.
  EXPECT_EQ(result.ErrS(), QStringLiteral("Insufficient rights. User \"Dora\"."));
  EXPECT_EQ(result.ErrMsgType, 2);
  EXPECT_TRUE(result.PrintJobs.empty());
  EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("refused.pdf")));
}

TEST_F(PrintJobRunTest, PrintersOutsideTheUsersListAreRefused) {
  // A list that does not contain the job's printer is enough for a refusal, even though that
  // printer is a built-in one.
  settings->UserSettings.AllowedPrinters = QStringList{QStringLiteral("Some printer")};
  TDataRecords records;
  auto job = ThreePageJob(records, kBuiltInPrinterPDF, QStringLiteral("not-allowed.pdf"));
  const TPrintResult result = job->Print();
  EXPECT_EQ(result.ErrS(),
            QStringLiteral("The selected printer \"%1\" is not allowed for this user.")
                .arg(TPrintSettings::GetPrinterNameForShowFromName(kBuiltInPrinterPDF)))
      << result.ErrS().toStdString();
  EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("not-allowed.pdf")));

  // The print servers print for their requests whatever the user's list.
  objects.ChecksAllowedPrinters(false);
  // The second job has records of its own, so it is not filled from those of the refused one. The
  // user's list is still in force, so only the switch can explain that this job prints.
  TDataRecords served;
  auto serverJob = ThreePageJob(served, kBuiltInPrinterPDF, QStringLiteral("served.pdf"));
  EXPECT_EQ(serverJob->Print().ErrS(), QString());
  EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("served.pdf")));
}

// Printing starts at column 3 of row 4 on a sheet of 3 by 4, so 3 * 3 + 2 = 11 cells are skipped
// and the label takes the twelfth. The preview must not look for more cells than the page has
// rectangles.
TEST_F(PrintJobRunTest, PreviewOfASkippedFirstPageKeepsToItsCells) {
  auto label = MakeSheetLabel(QStringLiteral("Skipped"), TSheet{.across = 3, .down = 4});
  AddFill(*label, 0x0000FF, 0, 0, 15, 10);
  const QString location = SaveLabel(*label, QStringLiteral("Skipped"));
  TDataRecords records;
  NameRecords(records, location, {QStringLiteral("1")});
  auto job = MakeOutputJob(records, kBuiltInPrinterPDF, QStringLiteral("skipped.pdf"),
                           [](TAPIPrintOptions& o) {
                             o.LabelsLayout.AutoPlacement = false;
                             o.LabelsLayout.StartPrintingWithColumn = 3;
                             o.LabelsLayout.StartPrintingWithRow = 4;
                           });
  ASSERT_EQ(job->PrintPages.size(), 1u);
  // Eleven skipped cells and the twelve of the layout: more than the page has.
  ASSERT_LT(job->PrintPages[0]->CoordinateCount(), 11 + 12);
  const TDrawParams& p = GetPrintSettingsForPrint(*job->PrintTemplates.front()).DrawParams;
  QImage image(static_cast<int>(p.PageWidth), static_cast<int>(p.PageHeight),
               QImage::Format_ARGB32);
  // 2835 dots per metre are 72 dots per inch (2835 * 0.0254 = 72.009), the resolution used to find
  // the pixel below.
  image.setDotsPerMeterX(2835);
  image.setDotsPerMeterY(2835);
  // A new QImage has undefined content, and the colour check needs a known background.
  image.fill(Qt::white);
  int drawn = 0;
  {
    QPainter painter(&image);
    job->DrawPage(painter, true, 0, drawn, 1, 0, 0, 0xFFFFFF, false, false, false);
  }
  // The label is in the last cell (column 3, row 4).
  const QColor last =
      image.pixelColor(static_cast<int>(65 * 72 / 25.4), static_cast<int>(65 * 72 / 25.4));
  // The fill value 0x0000FF is red, because the lowest byte holds the red part. White paper would
  // also pass the check on red, so the low green value is what proves that the label was drawn
  // there.
  EXPECT_GT(last.red(), 200);
  EXPECT_LT(last.green(), 60);
}

TEST_F(PrintJobRunTest, AKindPrintsThroughTheOutputRegisteredForIt) {
  // The registration outlasts the test, so it is undone in a destructor, which also runs when an
  // ASSERT leaves the function early. Registering nullptr brings the built-in output back.
  struct TRestore {
    ~TRestore() { RegisterPrintOutput(printPDF, nullptr); }
  } restore;
  // A kind without an output gives a null pointer, which a caller has to expect.
  EXPECT_EQ(PrintOutput(printUnknown), nullptr);
  TDataRecords records;
  auto job = ThreePageJob(records, kBuiltInPrinterPDF, QStringLiteral("registered.pdf"));
  const QString file = out + QStringLiteral("registered.pdf");
  // Shared between the registration and the test, so its records can still be read after it has
  // been replaced.
  auto output = std::make_shared<TRecordingOutput>();
  RegisterPrintOutput(printPDF, output);
  const TPrintResult result = job->Print();
  EXPECT_EQ(result.ErrS(), QString());
  EXPECT_EQ(output->given, (QList<int>{0, 1, 2}));
  EXPECT_EQ(output->jobPages, 3);
  ASSERT_EQ(result.PrintJobs.size(), 1u);
  // The result lists what the registered output named as saved, while the check below shows that
  // the built-in one wrote nothing.
  EXPECT_EQ(result.PrintJobs[0].SavedFilePathList, QStringList{QStringLiteral("recorded")});
  EXPECT_FALSE(QFileInfo::exists(file));

  RegisterPrintOutput(printPDF, nullptr);
  EXPECT_EQ(job->Print().ErrS(), QString());
  // Still three pages from the first run: the second went to the built-in output, which wrote the
  // file this time.
  EXPECT_EQ(output->given.size(), 3);
  EXPECT_EQ(PdfInfo(file, QStringLiteral("Pages")), "3");
}

}  // namespace

}  // namespace kp
