// The print dialog on jobs that the print operation hands it: the caption and page navigation,
// the debounced apply cycle, the count mark, the page range, printing to a PDF file and to a
// CUPS queue, and print job files saved and opened again.
#include "print/OutputTestSupport.h"

#include "foundation/FoundationContext.h"
#include "foundation/LangConst.h"
#include "foundation/SafeFile.h"
#include "foundation/SqliteDatabase.h"
#include "gui/printing/dialog/PreviewPageBox.h"
#include "gui/printing/dialog/PrintDialogArrangementTab.h"
#include "gui/printing/dialog/PrintDialogBleedTab.h"
#include "gui/printing/dialog/PrintDialogGeneralTab.h"
#include "gui/printing/dialog/PrintDialogMarkButton.h"
#include "gui/printing/dialog/PrintDialogPageTab.h"
#include "gui/printing/dialog/PrintDialogPaperTab.h"
#include "gui/printing/dialog/PrintDialogParametersTab.h"
#include "gui/printing/dialog/PrintDialogWindows.h"
#include "gui/printing/dialog/PrinterPropertiesDialog.h"
#include "gui/printing/dialog/frmPreview.h"
#include "gui/shell/ProgramForms.h"
#include "model/data/AllTablesMain.h"
#include "model/data/FieldProps.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/UnitOfLength.h"
#include "model/settings/UserSettings.h"
#include "print/job/PrintHelper.h"
#include "print/job/PrintLogDatabase.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "support/Screenshot.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cups/cups.h>

#include <functional>

namespace kp {

namespace {

// Answers the save dialog with the file the test names, and keeps every message it was shown.
class TTestInteraction : public THeadlessUserInteraction {
 public:
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    messages << record->Txt;
    types << record->DlgType;
    if (record->DlgInputType == ditSelect) {
      // A pick list takes the entry the test names, else it is cancelled.
      selectLists << record->SelectList;
      // indexOf gives -1 for a pick that is not among the entries, and that becomes the cancel.
      // The text must match an entry exactly.
      record->SelectResult = record->SelectList.indexOf(pick);
      return record->SelectResult >= 0 ? mrOk : mrCancel;
    }
    return THeadlessUserInteraction::ExecuteQuestion(record);
  }
  // An empty saveAs stands for a cancelled save dialog. The start folder is kept either way, so a
  // test can check where the dialog began.
  int SelectFileToSave(const QString& initialFolder, const QString&, const QString&, const QString&,
                       const QString&, TWindowHandle, QString& chosenFile) override {
    saveFolders << initialFolder;
    chosenFile = saveAs;
    return saveAs.isEmpty() ? mrCancel : mrOk;
  }

  QString saveAs;
  QString pick;                    // the entry pick lists take
  QList<QStringList> selectLists;  // the entries of each pick list
  QStringList saveFolders;         // where each save dialog started
  QStringList messages;
  QList<TDlgType> types;
};

// Processes events until the condition holds; false after the time-out.
template <typename F>
bool WaitFor(F condition, int timeoutMs = 10000) {
  // The condition is tested before the first wait, so one that already holds returns at once.
  // qWait runs the event loop, which lets the dialog's timers and paint events do their work
  // between the polls.
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (condition()) return true;
    QTest::qWait(20);
  }
  // One last look, for a condition that came true during the final 20 ms.
  return condition();
}

// Drives the real dialog, opened through TPrintHelper::StartPrintJob. The fixture does not own the
// dialog: it is found through ProgramForm(pfPreview), and a test may close or delete it before
// TearDown.
class PrintDialogTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    // A fatal failure inside a helper only leaves that helper; the macro makes it end SetUp too.
    ASSERT_NO_FATAL_FAILURE(UsePrintHistory());
    auto owned = std::make_unique<TTestInteraction>();
    // The objects own the interaction; this plain pointer lets a test set the answers and read the
    // messages.
    interaction = owned.get();
    objects.UserInteraction(std::move(owned));
    objects.PrintWindows(MakePrintDialogWindows());
  }
  void TearDown() override {
    // The dialog goes before the window factory and the base fixture's objects that it works with.
    // If printing or the test has already closed it, this deletes a null pointer, which does
    // nothing.
    delete ProgramForm(pfPreview);
    objects.PrintWindows(nullptr);
    OutputTest::TearDown();
  }

  // The label "Caption" with one record per name, shown in the dialog as the print operation
  // shows a preview; the dialog once its first page is drawn.
  TfrmPreview* Open(int records, const QString& name = QStringLiteral("Caption"),
                    const std::function<void(TVisualLabel&)>& change = {}) {
    // The change callback runs after the name text is added and before the label is saved, so the
    // job is filled from the changed label.
    auto label = MakeSheetLabel(name, TSheet{.labelWidth = 100, .labelHeight = 50});
    // The formula prints the record's name, so page 1 shows N1, page 2 shows N2, and a test can
    // tell the pages apart.
    AddText(*label, QStringLiteral("#formula#[Name]"), 5, 5, 90, 25, 16);
    if (change) change(*label);
    const QString location = SaveLabel(*label, name);
    QStringList names;
    for (int i = 0; i < records; ++i) names << QStringLiteral("N%1").arg(i + 1);
    auto data = std::make_unique<TDataRecords>();
    NameRecords(*data, location, names);
    TPrintJobStart start;
    start.GiveRecords(std::move(data));
    start.ShowSettingsBeforePrint = true;
    const TPrintResult shown = TPrintHelper::StartPrintJob(std::move(start));
    // Google Test's ASSERT macros cannot be used in a function that returns a value, so failures
    // are recorded here and callers check the returned pointer for null.
    EXPECT_TRUE(shown.IsOK()) << shown.ErrS().toStdString();
    auto* dialog = dynamic_cast<TfrmPreview*>(ProgramForm(pfPreview));
    if (dialog == nullptr) return nullptr;
    dialog->resize(1200, 850);
    // The first page is drawn from the event loop. Waiting for it gives tests a settled
    // PageDrawings count to compare with later.
    EXPECT_TRUE(WaitFor([dialog] { return dialog->PageDrawings() > 0; }));
    return dialog;
  }
  // Takes the name as the list shows it, not the internal printer name.
  static void ChoosePrinter(TfrmPreview& dialog, const QString& shown) {
    const int index = dialog.tsGeneral->cboxPrinter->findText(shown);
    ASSERT_GE(index, 0) << shown.toStdString();
    dialog.tsGeneral->cboxPrinter->setCurrentIndex(index);
    // Choosing a printer starts a short pause and may then schedule an apply. Both have to be over
    // and "Print" enabled again, or a click on "Print" straight afterwards would do nothing.
    ASSERT_TRUE(WaitFor([&] {
      return !dialog.timerPrinterChange->isActive() && !dialog.ApplyPending() &&
             dialog.btnPrint->isEnabled();
    }));
  }
  // Asks the pdfinfo tool for the page count. A tool that cannot be started, a time-out and output
  // without a "Pages:" line all give -1, which no expected count equals.
  static int PdfPageCount(const QString& file) {
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {file});
    if (!pdfinfo.waitForFinished(20000)) return -1;
    // The six characters of "Pages:" are cut off and the padding trimmed, so "Pages:   5" gives 5.
    for (const QString& line : QString::fromUtf8(pdfinfo.readAllStandardOutput()).split(u'\n'))
      if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
    return -1;
  }

  TTestInteraction* interaction = nullptr;
};

TEST_F(PrintDialogTest, CaptionFollowsThePages) {
  TfrmPreview* dialog = Open(3);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->CaptionText(), QStringLiteral("Print \u00b7 Caption \u00b7 1 / 3"));
  EXPECT_EQ(dialog->lblNowPage->text(), QStringLiteral(" / 3"));
  // The page drawn shows the record: the page box holds more than white.
  const QImage first = dialog->pboxPreview->Picture();
  ASSERT_FALSE(first.isNull());
  // Looks at every second pixel in both directions and stops at the first dark one. White has a
  // grey value of 255, so anything below 100 has to come from the drawn label.
  bool inked = false;
  for (int y = 0; y < first.height() && !inked; y += 2)
    for (int x = 0; x < first.width() && !inked; x += 2) inked = qGray(first.pixel(x, y)) < 100;
  EXPECT_TRUE(inked);
  test::SaveScreenshot(*dialog, QStringLiteral("PrintDialog"));

  // Taken before the click, so that the wait below sees a new drawing and not the one from
  // opening.
  const int drawn = dialog->PageDrawings();
  QTest::mouseClick(dialog->btnNextPage, Qt::LeftButton);
  EXPECT_EQ(dialog->CaptionText(), QStringLiteral("Print \u00b7 Caption \u00b7 2 / 3"));
  EXPECT_EQ(dialog->edNowPage->text(), QStringLiteral("2"));
  EXPECT_TRUE(WaitFor([&] { return dialog->PageDrawings() > drawn; }));
  // Past the last page nothing moves; typing a page number goes there.
  QTest::mouseClick(dialog->btnNextPage, Qt::LeftButton);
  // From page 2 the first click reaches page 3 and this one has nowhere to go.
  QTest::mouseClick(dialog->btnNextPage, Qt::LeftButton);
  EXPECT_EQ(dialog->CaptionText(), QStringLiteral("Print \u00b7 Caption \u00b7 3 / 3"));
  dialog->edNowPage->clear();
  QTest::keyClicks(dialog->edNowPage, QStringLiteral("2"));
  // CurrentPage counts from 0 while the field and the caption count from 1, so typing 2 gives 1.
  EXPECT_EQ(dialog->CurrentPage, 1);
  // A number without a digit reads as 0: the first page.
  dialog->edNowPage->clear();
  QTest::keyClicks(dialog->edNowPage, QStringLiteral("x"));
  EXPECT_EQ(dialog->CurrentPage, 0);

  struct Case {
    double zoom;
    double stored;
  };
  // A zoom is kept between 0.01 and 100: 0.001 is raised and 250 is lowered. The value -1 lies
  // outside that range and still has to pass unchanged, so a plain clamp would break it. The
  // stored value goes to the user settings as well.
  for (const Case& c : {Case{0.001, 0.01}, Case{250, 100}, Case{-1, -1}}) {
    dialog->SetZoom(c.zoom);
    EXPECT_EQ(dialog->Zoom(), c.stored) << c.zoom;
    EXPECT_EQ(settings->UserSettings.LastPreviewZoom, c.stored) << c.zoom;
  }
}

// Every length of the print settings names the user's unit after its number.
TEST_F(PrintDialogTest, PrintSettingsLengthsShowTheUserUnit) {
  // The unit is set before the dialog opens, so its fields are filled and labelled in inches from
  // the start.
  TUnitOfLengthClass& unit = settings->UserSettings.UnitOfLengthClass;
  unit.SetUnitOfLength(uolInch);
  ASSERT_FALSE(unit.Name.isEmpty());
  TfrmPreview* dialog = Open(1);
  ASSERT_NE(dialog, nullptr);
  const QList<QDoubleSpinBox*> lengths = dialog->tsPaper->findChildren<QDoubleSpinBox*>();
  // Guards the loop below, which would pass without checking anything if no field were found. The
  // search also reaches the fields in the nested tabs.
  EXPECT_GE(lengths.size(), 16);
  for (const QDoubleSpinBox* box : lengths)
    EXPECT_EQ(box->suffix(), u' ' + unit.Name) << box->objectName().toStdString();
  // The label is 100 mm wide: 3.937 inches.
  auto* width = dialog->tsPaper->findChild<QDoubleSpinBox*>(QStringLiteral("sedTemplateSizeX"));
  ASSERT_NE(width, nullptr);
  // The settings hold millimetres, and only the field shows the converted value: 100 / 25.4 =
  // 3.937.
  EXPECT_NEAR(width->value(), 3.937, 0.001);
  EXPECT_TRUE(width->text().endsWith(QStringLiteral(" ") + unit.Name))
      << width->text().toStdString();
  dialog->pcMain->setCurrentWidget(dialog->tsPaper);
  dialog->tsPaper->pcPrintOpt->setCurrentIndex(1);
  test::SaveScreenshot(*dialog, QStringLiteral("PrintDialogLengthUnits"));
}

TEST_F(PrintDialogTest, TheArrowKeysTurnPagesAlsoWithoutAFocusedControl) {
  TfrmPreview* dialog = Open(3);
  ASSERT_NE(dialog, nullptr);
  if (QWidget* focused = dialog->focusWidget()) focused->clearFocus();
  // With no focused child the key goes to the dialog itself, so its own key handling is what turns
  // the page.
  ASSERT_EQ(dialog->focusWidget(), nullptr);
  QTest::keyClick(dialog, Qt::Key_Right);
  QTest::keyClick(dialog, Qt::Key_Right);
  EXPECT_EQ(dialog->CurrentPage, 2);
  QTest::keyClick(dialog, Qt::Key_Left);
  EXPECT_EQ(dialog->CurrentPage, 1);
  // In the page field the arrows move the text cursor.
  dialog->edNowPage->setFocus();
  QTest::keyClick(dialog->edNowPage, Qt::Key_Left);
  EXPECT_EQ(dialog->CurrentPage, 1);
}

// The input boxes of a typed printer that is not in the list and of the zoom say what they ask
// for; cancelled, they change nothing.
TEST_F(PrintDialogTest, TheInputBoxesOfThePrinterAndTheZoomSayWhatTheyAskFor) {
  TfrmPreview* dialog = Open(1);
  ASSERT_NE(dialog, nullptr);
  // Cancels only the questions that ask for typed input and leaves all others to the base class.
  // Text and prompt are kept in one string, joined by a bar, so a single comparison covers both.
  class TCancelledInputs : public THeadlessUserInteraction {
   public:
    int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
      asked << record->Txt + u'|' + record->Quest;
      return record->DlgInputType == ditInput ? mrCancel
                                              : THeadlessUserInteraction::ExecuteQuestion(record);
    }
    QStringList asked;
  };
  auto owned = std::make_unique<TCancelledInputs>();
  TCancelledInputs* inputs = owned.get();
  // Installing the new interaction replaces the object this pointed to, so the pointer is cleared
  // to keep it from being used.
  interaction = nullptr;
  objects.UserInteraction(std::move(owned));
  const QString printer = dialog->Model().PrinterText();
  QLineEdit* typed = dialog->tsGeneral->cboxPrinter->lineEdit();
  typed->setText(QStringLiteral("No such printer"));
  // setText alone does not end the editing; Qt sends this signal on Return or when the focus
  // leaves, so the test sends it itself.
  Q_EMIT typed->editingFinished();
  ASSERT_TRUE(WaitFor([&] { return !inputs->asked.isEmpty(); }));
  // The question comes while the printer change is being handled. The old printer's name is
  // compared only after that pause is over.
  ASSERT_TRUE(WaitFor([&] { return !dialog->timerPrinterChange->isActive(); }));
  EXPECT_EQ(inputs->asked, QStringList{QStringLiteral("No such printer|Printer:")});
  EXPECT_EQ(dialog->Model().PrinterText(), printer);
  const double zoom = dialog->EffectiveZoom();
  inputs->asked.clear();
  dialog->lblZoom->click();
  ASSERT_EQ(inputs->asked.size(), 1);
  // Only the prompt after the bar is compared, because the text before it depends on the current
  // zoom.
  EXPECT_TRUE(inputs->asked[0].endsWith(QStringLiteral("|Zoom (%):")))
      << inputs->asked[0].toStdString();
  EXPECT_DOUBLE_EQ(dialog->EffectiveZoom(), zoom);
}

TEST_F(PrintDialogTest, AGroupedPageShowsTheGroupingFieldAndItsValue) {
  TfrmPreview* dialog = Open(2);
  ASSERT_NE(dialog, nullptr);
  TPrintObject& job = *dialog->PrintObject();
  // The grouping is written straight into the job after the dialog has opened. The job names the
  // field and each page carries its own value, so the page has to be visited and drawn again
  // before the label can show them.
  job.GroupingField = std::make_unique<TFieldProps>();
  job.GroupingField->SetTemplateVarName(QStringLiteral("Name"));
  job.PrintPages[0]->GroupingFieldValue = QStringLiteral("N1");
  dialog->GoToPage(0);
  dialog->DrawCurrentPage();
  EXPECT_EQ(dialog->lblGroupingField->text(), QStringLiteral("Name: \"N1\""));
}

TEST_F(PrintDialogTest, OpeningAPrintJobWhileTheDialogShowsKeepsItsJob) {
  TfrmPreview* dialog = Open(3);
  ASSERT_NE(dialog, nullptr);
  const QString file = out + QStringLiteral("job.kpjb");
  interaction->saveAs = file;
  dialog->actSaveAsPrintJob->trigger();
  ASSERT_TRUE(QFileInfo::exists(file));
  ASSERT_TRUE(dialog->isVisible());
  // Kept only to compare addresses: the dialog has to hold the very same job object afterwards.
  const TPrintObject* shown = dialog->PrintObject();
  EXPECT_EQ(TfrmPreview::OpenPrintJob(file), QString());
  // The open dialog only comes forward; the file's job did not replace the one it shows.
  EXPECT_EQ(ProgramForm(pfPreview), dialog);
  EXPECT_EQ(dialog->PrintObject(), shown);
  EXPECT_FALSE(dialog->PrintObject()->IsPrintJob);
  // Had the dialog been given another job to start with, its first activation would be due again.
  EXPECT_FALSE(dialog->FirstActivate);
}

// Checks two things: the picture covers exactly the visible part of the page box, and its content
// equals the same cut-out of a page drawn whole.
TEST_F(PrintDialogTest, AZoomedPageIsDrawnOnlyWhereThePanelShowsIt) {
  TfrmPreview* dialog = Open(1);
  ASSERT_NE(dialog, nullptr);
  dialog->SetZoom(3);
  const int drawn = dialog->PageDrawings();
  ASSERT_TRUE(WaitFor([&] { return dialog->PageDrawings() > drawn; }));
  const QRect panel(QPoint(), dialog->panPreviewBox->size());
  const QRect box = dialog->pboxPreview->geometry();
  // The check means something only if the page is wider than the panel, so that a part of it is
  // hidden.
  ASSERT_GT(box.width(), panel.width());
  const QImage picture = dialog->pboxPreview->Picture();
  const QRect covered(dialog->pboxPreview->PictureAt(), picture.size());
  // PictureAt is the picture's offset inside the page box. Moved by the box's own position it is
  // in the panel's coordinates, where it has to equal the overlap of box and panel.
  EXPECT_EQ(covered.translated(box.topLeft()), box & panel);

  // What is drawn is that part of the whole page at the same scale.
  TPrintObject& job = *dialog->PrintObject();
  const TDrawParams& params = GetPrintSettingsForPrint(*job.PrintTemplates[0]).DrawParams;
  QImage whole(box.size(), QImage::Format_ARGB32_Premultiplied);
  whole.fill(Qt::white);
  {
    QPainter painter(&whole);
    painter.setRenderHint(QPainter::Antialiasing);
    int printed = 0;
    // Turns printer dots into screen pixels. With a zoom of 3, a screen of 96 dpi and a printer of
    // 300 dpi, this gives 3 × 96 / 300 = 0.96 pixels per dot.
    const float scale =
        float(dialog->EffectiveZoom() * dialog->screen()->logicalDotsPerInchX() / params.DpiX);
    // The margin and non-printable legends follow the dialog's check boxes, since they are part of
    // the picture it is compared with.
    job.DrawPage(painter, true, 0, printed, scale, 0, 0, 0xFFFFFF, false,
                 dialog->chbLegendNonPrintable->isChecked(), dialog->chbLegendMargins->isChecked());
  }
  const QImage part = whole.copy(covered);
  // Every second pixel in both directions is compared, a quarter of the area. The limit of area /
  // 400 therefore allows about 1 % of the compared pixels to differ: for 800 × 600 that is 1200 of
  // 120000.
  int inked = 0, differing = 0;
  for (int y = 0; y < part.height(); y += 2)
    for (int x = 0; x < part.width(); x += 2) {
      inked += qGray(part.pixel(x, y)) < 100;
      differing += part.pixel(x, y) != picture.pixel(x, y);
    }
  // Two blank pictures would also agree, so some ink is required.
  EXPECT_GT(inked, 0);
  EXPECT_LT(differing, part.width() * part.height() / 400);
}

TEST_F(PrintDialogTest, EditsWithinHalfASecondLayThePagesOutOnce) {
  TfrmPreview* dialog = Open(3);
  ASSERT_NE(dialog, nullptr);
  const int before = dialog->PageLayoutRuns();
  const TPrintDialogArrangementTab* arrangement = dialog->tsPaper->tsPrintOpt_LabelArrangement;
  QDoubleSpinBox* fields[] = {arrangement->sedLabelLayout_HGap, arrangement->sedLabelLayout_VGap,
                              arrangement->sedPrintOffsetLeft, arrangement->sedPrintOffsetTop};
  // Four edits with 100 ms after each take about 400 ms, which keeps them all within one pause. A
  // slower sequence could lead to more than one layout run.
  for (QDoubleSpinBox* field : fields) {
    field->setValue(field->value() + 1);
    QTest::qWait(100);
  }
  // While the apply waits, "Print" is off and nothing was laid out.
  EXPECT_TRUE(dialog->ApplyPending());
  EXPECT_FALSE(dialog->btnPrint->isEnabled());
  EXPECT_EQ(dialog->PageLayoutRuns(), before);
  ASSERT_TRUE(WaitFor([dialog] { return !dialog->ApplyPending(); }));
  // One run for all four edits: each apply writes every waiting edit, not just the last.
  EXPECT_EQ(dialog->PageLayoutRuns(), before + 1);
  EXPECT_TRUE(dialog->btnPrint->isEnabled());
  // The edits reached the settings, which were stored.
  const TPrintSettings& s = GetPrintSettingsForPrint(*dialog->PrintObject()->PrintTemplates[0]);
  // The offset started at 0 and the loop added 1.
  EXPECT_NEAR(s.PrintOffsetLeft, 1, 0.01);
  // The gap edits switch this off. The offset edits alone would leave it on, as they do not count
  // as a change to the label's own layout.
  EXPECT_FALSE(s.UsePrintOptionsFromTemplate);
  EXPECT_TRUE(QFileInfo::exists(s.GetFileName())) << s.GetFileName().toStdString();
}

TEST_F(PrintDialogTest, ACountAcrossThatDoesNotFitShowsTheCountMark) {
  TfrmPreview* dialog = Open(3);
  ASSERT_NE(dialog, nullptr);
  const TPrintDialogArrangementTab* arrangement = dialog->tsPaper->tsPrintOpt_LabelArrangement;
  EXPECT_TRUE(arrangement->btnLabelCount_Error->isHidden());
  // Five labels of 100 mm need at least 500 mm across.
  arrangement->sedLabelLayout_HCount->setValue(5);
  ASSERT_TRUE(WaitFor([dialog] { return !dialog->ApplyPending(); }));
  EXPECT_FALSE(arrangement->btnLabelCount_Error->isHidden());
  EXPECT_EQ(arrangement->btnLabelCount_Error->toolTip(),
            QStringLiteral("The specified number of labels across exceeds the page capacity."));
  // Index 1 is the paper tab here and the arrangement tab in the inner tab control below; both
  // carry the mark, so the problem can be found from any tab.
  EXPECT_FALSE(dialog->pcMain->tabIcon(1).isNull());
  EXPECT_FALSE(dialog->tsPaper->pcPrintOpt->tabIcon(1).isNull());
  // Typing a count switches automatic placement off; otherwise the count would not be the user's.
  EXPECT_FALSE(arrangement->chboxLabelLayout_Auto->isChecked());
  // The error holds "Print", and the dialog says it in words beside it and in the tabs' hints.
  EXPECT_FALSE(dialog->btnPrint->isEnabled());
  EXPECT_EQ(dialog->lblProblems->text(),
            QStringLiteral("The specified number of labels across exceeds the page capacity."));
  EXPECT_EQ(dialog->pcMain->tabToolTip(1), dialog->lblProblems->text());
  EXPECT_EQ(dialog->tsPaper->pcPrintOpt->tabToolTip(1), dialog->lblProblems->text());
  dialog->pcMain->setCurrentIndex(1);
  dialog->tsPaper->pcPrintOpt->setCurrentIndex(1);
  test::SaveScreenshot(*dialog, QStringLiteral("PrintDialogCountMark"));
  // Clicking the mark shows its text as an error.
  interaction->messages.clear();
  QTest::mouseClick(arrangement->btnLabelCount_Error, Qt::LeftButton);
  EXPECT_EQ(interaction->messages,
            QStringList{QStringLiteral(
                "The specified number of labels across exceeds the page capacity.")});
  EXPECT_EQ(interaction->types, QList<TDlgType>{dtError});
  // Beside the count error, a scaled label is only a warning, shown as one.
  GetPrintSettingsForPrint(*dialog->PrintObject()->PrintTemplates[0]).ErrorUnitStorage.Add(4);
  dialog->UpdateControlStates();
  ASSERT_FALSE(arrangement->btnLabelSize_Warning->isHidden());
  interaction->messages.clear();
  interaction->types.clear();
  QTest::mouseClick(arrangement->btnLabelSize_Warning, Qt::LeftButton);
  ASSERT_EQ(interaction->messages.size(), 1);
  EXPECT_TRUE(interaction->messages[0].startsWith(
      QStringLiteral("The selected size does not match the size in Label properties")))
      << interaction->messages[0].toStdString();
  EXPECT_EQ(interaction->types, QList<TDlgType>{dtWarn});
  // A count that fits puts "Print" back; the warning alone does not hold it.
  arrangement->sedLabelLayout_HCount->setValue(1);
  ASSERT_TRUE(WaitFor([dialog] { return !dialog->ApplyPending(); }));
  EXPECT_TRUE(arrangement->btnLabelCount_Error->isHidden());
  EXPECT_TRUE(dialog->btnPrint->isEnabled());
}

// "Fit to page", "Apply from label" and the bleed presets write the fields and the settings.
TEST_F(PrintDialogTest, LabelSizeAndBleedCommandsFillTheirFields) {
  TfrmPreview* dialog = Open(3);
  ASSERT_NE(dialog, nullptr);
  TPrintDialogArrangementTab* arrangement = dialog->tsPaper->tsPrintOpt_LabelArrangement;
  // A reference to the live settings, so each check below reads what the latest apply wrote.
  const TPrintSettings& s = GetPrintSettingsForPrint(*dialog->PrintObject()->PrintTemplates[0]);
  // Two labels across and three down fill the printable page between the gaps.
  arrangement->sedLabelLayout_HCount->setValue(2);
  arrangement->sedLabelLayout_VCount->setValue(3);
  ASSERT_TRUE(WaitFor([dialog] { return !dialog->ApplyPending(); }));
  // The printable width is in printer dots, and dividing by the dpi and multiplying by 25.4 gives
  // millimetres: 2400 dots at 300 dpi are 203.2 mm.
  const double printableWidth = s.DrawParams.PrintableWidth / s.DrawParams.DpiX * 25.4;
  QTest::mouseClick(arrangement->btnFitToPage, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([dialog] { return !dialog->ApplyPending(); }));
  const double gap = arrangement->sedLabelLayout_HGap->value();
  // Two labels across have one gap between them, so twice the label width plus that gap fills the
  // printable width. The 0.6 mm leaves room for rounding.
  EXPECT_NEAR(2 * arrangement->sedTemplateSizeX->value() + gap, printableWidth, 0.6);
  EXPECT_NEAR(s.LabelSizeX, arrangement->sedTemplateSizeX->value(), 0.01);
  EXPECT_FALSE(dialog->tsPaper->toggleswitchUseLabelsLayoutFromTemplate->isChecked());
  dialog->pcMain->setCurrentIndex(1);
  dialog->tsPaper->pcPrintOpt->setCurrentIndex(1);
  test::SaveScreenshot(*dialog, QStringLiteral("PrintDialogFitToPage"));
  // The label design's own size comes back.
  QTest::mouseClick(arrangement->btnApplyLabelSizeFromTemplate, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([dialog] { return !dialog->ApplyPending(); }));
  // The exact 100 × 50 shows that the size is read from the design again and not worked back from
  // the fitted one.
  EXPECT_DOUBLE_EQ(arrangement->sedTemplateSizeX->value(), 100);
  EXPECT_DOUBLE_EQ(arrangement->sedTemplateSizeY->value(), 50);

  // Bleed presets in millimetres: "Standard" gives 3 mm on every side.
  TPrintDialogBleedTab* bleed = dialog->tsPaper->tsPrintOpt_Bleed;
  interaction->pick = QStringLiteral("Standard (0.125 in / 3 mm)");
  bleed->btnBleedPresets->click();
  ASSERT_EQ(interaction->selectLists.size(), 1);
  EXPECT_EQ(interaction->selectLists[0],
            (QStringList{QStringLiteral("None"), QStringLiteral("Standard (0.125 in / 3 mm)"),
                         QStringLiteral("Large (0.25 in / 5 mm)")}));
  ASSERT_TRUE(WaitFor([dialog] { return !dialog->ApplyPending(); }));
  for (const QDoubleSpinBox* side :
       {bleed->sedLabelLayout_Bleed_Left, bleed->sedLabelLayout_Bleed_Right,
        bleed->sedLabelLayout_Bleed_Top, bleed->sedLabelLayout_Bleed_Bottom})
    EXPECT_DOUBLE_EQ(side->value(), 3) << side->objectName().toStdString();
  // The fields are checked above; this confirms that the apply also carried the values into the
  // settings.
  EXPECT_NEAR(s.BleedOffset.Left, 3, 0.001);
  EXPECT_NEAR(s.BleedOffset.Bottom, 3, 0.001);
  dialog->tsPaper->pcPrintOpt->setCurrentWidget(bleed);
  test::SaveScreenshot(*dialog, QStringLiteral("PrintDialogBleedPresets"));
  // Cancelling the list changes nothing.
  interaction->pick.clear();
  bleed->btnBleedPresets->click();
  EXPECT_DOUBLE_EQ(bleed->sedLabelLayout_Bleed_Left->value(), 3);
}

// The settings commands of the Actions menu: saved for another printer, and deleted.
TEST_F(PrintDialogTest, SettingsAreAppliedToAnotherPrinterAndDeleted) {
  TfrmPreview* dialog = Open(2);
  ASSERT_NE(dialog, nullptr);
  TPrintDialogArrangementTab* arrangement = dialog->tsPaper->tsPrintOpt_LabelArrangement;
  // Two across differs from the design's single label, so the value can be recognised in the other
  // printer's file and its return to 1 seen after the delete.
  arrangement->sedLabelLayout_HCount->setValue(2);
  ASSERT_TRUE(WaitFor([dialog] { return !dialog->ApplyPending(); }));
  const TPrintSettings& s = GetPrintSettingsForPrint(*dialog->PrintObject()->PrintTemplates[0]);
  // A copy of the name, to compare with after the settings have been saved for the other printer.
  const QString printer = s.PrinterName();

  // Applied to the built-in PDF printer: its own settings file holds the two labels across.
  const QStringList offered = dialog->Model().PrinterNamesToApplyTo();
  ASSERT_FALSE(offered.isEmpty());
  interaction->pick = offered.front();
  dialog->actApplySettingsToAnotherPrinter->trigger();
  ASSERT_EQ(interaction->selectLists.size(), 1);
  EXPECT_EQ(interaction->selectLists[0], offered);
  TVisualLabel* label = dialog->PrintObject()->PrintTemplates[0].get();
  const QString design = label->Designs().First()->Name();
  // The list holds names meant for display, while the settings file is found by the internal name.
  const QString pdf = TPrintSettings::GetPrinterNameFromNameForShow(offered.front());
  // A separate settings object on the same label, so loading the other printer's file does not
  // touch what the dialog shows.
  TPrintSettings other(label);
  ASSERT_TRUE(QFile::exists(other.GetFileName(pdf, QString(), design)));
  ASSERT_EQ(other.LoadFromFile(pdf, QString(), design), QString());
  EXPECT_EQ(other.Layout_Count.X, 2);
  EXPECT_EQ(s.PrinterName(), printer);  // the dialog's own settings stay

  // Deleted: the settings come from the label design again.
  dialog->actDeletePrintSettings->trigger();
  // Deleting schedules an apply like an edit does, so the fields are read only after it has run.
  ASSERT_TRUE(WaitFor([dialog] { return !dialog->ApplyPending(); }));
  EXPECT_TRUE(dialog->tsPaper->toggleswitchUseLabelsLayoutFromTemplate->isChecked());
  EXPECT_EQ(arrangement->sedLabelLayout_HCount->value(), 1);
  EXPECT_TRUE(s.UsePrintOptionsFromTemplate);
}

// Goes through the keyboard because the refusal belongs to the end of typing. The field has to
// accept 999999 while it is typed and put the old width back once Return commits it.
TEST_F(PrintDialogTest, APageSideTypedPastThePrintableLimitsIsRefusedInTheField) {
  TfrmPreview* dialog = Open(1);
  ASSERT_NE(dialog, nullptr);
  dialog->pcMain->setCurrentWidget(dialog->tsPaper);
  dialog->tsPaper->pcPrintOpt->setCurrentIndex(0);
  QDoubleSpinBox* width = dialog->tsPaper->tsPrintOpt_Page->sedLayout_PaperSize_Width;
  const double before = width->value();
  const TPrintSettings& s = GetPrintSettingsForPrint(*dialog->PrintObject()->PrintTemplates[0]);
  // A copy, since s refers to the live settings.
  const float pageWidthMm = s.PageSize.X;
  interaction->messages.clear();
  width->setFocus();
  width->selectAll();
  QTest::keyClicks(width, QStringLiteral("999999"));
  QTest::keyClick(width, Qt::Key_Return);
  EXPECT_EQ(interaction->messages,
            QStringList{QStringLiteral("The page width must be between 1 and 3276.7 mm.")});
  EXPECT_EQ(interaction->types, QList<TDlgType>{dtError});
  // The field shows the page's width again, and nothing waits to be applied.
  EXPECT_DOUBLE_EQ(width->value(), before);
  // A refused value schedules nothing, so the settings checked next cannot change later either.
  EXPECT_FALSE(dialog->ApplyPending());
  EXPECT_FLOAT_EQ(s.PageSize.X, pageWidthMm);
  test::SaveScreenshot(*dialog, QStringLiteral("PrintDialogPageWidthRefused"));
}

TEST_F(PrintDialogTest, TheArrowOfAnEmptiedPrinterListOpensItsEntries) {
  TfrmPreview* dialog = Open(1);
  ASSERT_NE(dialog, nullptr);
  dialog->show();
  // The list can open, and its arrow has a real place, only once the window is on the screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  QComboBox* printers = dialog->tsGeneral->cboxPrinter;
  const QString shown = printers->currentText();
  printers->lineEdit()->setFocus();
  printers->lineEdit()->clear();
  interaction->messages.clear();
  // The arrow opens the entries; the text box loses the focus to them.
  QStyleOptionComboBox option;
  option.initFrom(printers);
  option.editable = true;
  // The style is asked where the arrow is, so the click lands on it under any style.
  const QRect arrow = printers->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                        QStyle::SC_ComboBoxArrow, printers);
  QTest::mouseClick(printers, Qt::LeftButton, {}, arrow.center());
  ASSERT_TRUE(WaitFor([printers] { return printers->view()->isVisible(); }));
  // Some platforms leave the focus in the text box when the list opens. The signal is then sent by
  // hand, so the end of editing is tested in either case.
  if (QApplication::focusWidget() == printers->lineEdit())
    Q_EMIT printers->lineEdit()->editingFinished();
  QTest::qWait(200);  // past the printer list's pause
  EXPECT_TRUE(interaction->messages.isEmpty()) << interaction->messages.join(u'|').toStdString();
  // Putting the printer's name back must not close the list the user has just opened.
  EXPECT_TRUE(printers->view()->isVisible());
  EXPECT_EQ(printers->currentText(), shown);
  test::SaveScreenshot(*dialog, QStringLiteral("PrintDialogPrinterList"));
  printers->hidePopup();
}

TEST_F(PrintDialogTest, PrintWithoutAPrinterSaysToChooseOneAndTheDialogStays) {
  TfrmPreview* dialog = Open(2);
  ASSERT_NE(dialog, nullptr);
  // Set behind the dialog's back and without a refresh, so "Print" stays enabled and the click
  // reaches the check for a printer.
  GetPrintSettingsForPrint(*dialog->PrintObject()->PrintTemplates[0]).SetPrinterName(QString());
  interaction->messages.clear();
  QTest::mouseClick(dialog->btnPrint, Qt::LeftButton);
  EXPECT_EQ(interaction->messages,
            QStringList{QStringLiteral("No printer is selected. Choose one in the \"Printer\" "
                                       "list.")});
  EXPECT_EQ(interaction->types, QList<TDlgType>{dtError});
  // The dialog stays registered and keeps its job, so the user can choose a printer and print
  // again.
  EXPECT_EQ(ProgramForm(pfPreview), dialog);
  EXPECT_NE(dialog->PrintObject(), nullptr);
}

TEST_F(PrintDialogTest, ThePageRangeGatesPrint) {
  TfrmPreview* dialog = Open(6);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->tsGeneral->rbPrintAll->isChecked());
  EXPECT_EQ(dialog->tsGeneral->sedFirstPage->value(), 1);
  EXPECT_EQ(dialog->tsGeneral->sedLastPage->value(), 6);
  struct Case {
    int first;
    int last;
    bool valid;
  };
  // The job has six pages: 5-3 runs backwards, 2-7 ends past the last page, and 4-4 is a valid
  // range of one page.
  const Case cases[] = {{5, 3, false}, {3, 5, true}, {2, 7, false}, {4, 4, true}};
  dialog->pcMain->setCurrentWidget(dialog->tsGeneral);
  for (const Case& c : cases) {
    dialog->tsGeneral->sedFirstPage->setValue(c.first);
    dialog->tsGeneral->sedLastPage->setValue(c.last);
    // Nobody clicked this button; editing either page number selects it.
    EXPECT_TRUE(dialog->tsGeneral->rbPrintPages->isChecked());
    EXPECT_EQ(dialog->btnPrint->isEnabled(), c.valid) << c.first << "-" << c.last;
    EXPECT_EQ(dialog->tsGeneral->btnRange_Error->isHidden(), c.valid) << c.first << "-" << c.last;
    if (c.first == 5) test::SaveScreenshot(*dialog, QStringLiteral("PrintDialogInvalidRange"));
  }
  // The last case was valid, so the mark is hidden now and still keeps its hint.
  EXPECT_EQ(dialog->tsGeneral->btnRange_Error->toolTip(), QStringLiteral("Invalid page range."));
  // "All pages" puts the whole range back.
  dialog->tsGeneral->rbPrintAll->setChecked(true);
  EXPECT_EQ(dialog->tsGeneral->sedFirstPage->value(), 1);
  EXPECT_EQ(dialog->tsGeneral->sedLastPage->value(), 6);
  EXPECT_TRUE(dialog->btnPrint->isEnabled());

  // One copy leaves collation and copies per label off.
  EXPECT_FALSE(dialog->tsGeneral->chboxCollate->isEnabled());
  EXPECT_FALSE(dialog->tsGeneral->chbApplyCopiesPerLabel->isEnabled());
  dialog->tsGeneral->sedCopies->setValue(2);
  EXPECT_TRUE(dialog->tsGeneral->chboxCollate->isEnabled());
  EXPECT_TRUE(dialog->tsGeneral->chbApplyCopiesPerLabel->isEnabled());
  // The copies become pages of the job itself, so there is nothing left to collate: six pages with
  // two copies each give the 12 pages checked below.
  dialog->tsGeneral->chbApplyCopiesPerLabel->setChecked(true);
  EXPECT_FALSE(dialog->tsGeneral->chboxCollate->isEnabled());
  EXPECT_EQ(dialog->PrintObject()->PrintPages.size(), 12u);
}

TEST_F(PrintDialogTest, PrintWritesThePdfOfTheBuiltInPrinter) {
  TfrmPreview* dialog = Open(5);
  ASSERT_NE(dialog, nullptr);
  ChoosePrinter(*dialog, TPrintSettings::GetBuiltInPrinterNameForShow(printPDF));
  EXPECT_EQ(dialog->Model().CurrentPrintType(), printPDF);
  EXPECT_FALSE(dialog->tsParameters->panFileNameFormula->isHidden());
  // Printing to a printer file is offered for a real queue only, as the CUPS test below shows.
  EXPECT_TRUE(dialog->tsGeneral->chbPrintToPrnFile->isHidden());
  dialog->pcMain->setCurrentWidget(dialog->tsGeneral);
  test::SaveScreenshot(*dialog, QStringLiteral("PrintDialogPdfPrinter"));
  dialog->pcMain->setCurrentWidget(dialog->tsPaper);
  dialog->tsPaper->pcPrintOpt->setCurrentIndex(0);
  test::SaveScreenshot(*dialog, QStringLiteral("PrintDialogPdfPage"));
  const QString file = out + QStringLiteral("dialog.pdf");
  interaction->saveAs = file;
  interaction->messages.clear();
  // A successful print closes and deletes the dialog. The QPointer turns null at that moment, and
  // the plain pointer must not be used after the click.
  QPointer<TfrmPreview> alive(dialog);
  QTest::mouseClick(dialog->btnPrint, Qt::LeftButton);
  EXPECT_TRUE(WaitFor([&] { return alive.isNull(); }));
  EXPECT_EQ(ProgramForm(pfPreview), nullptr);
  EXPECT_EQ(PdfPageCount(file), 5);
  // The save dialog began in a folder of the user's, not in the program's working folder, and
  // the dialog named the file it wrote.
  ASSERT_EQ(interaction->saveFolders.size(), 1);
  const QFileInfo start(interaction->saveFolders[0]);
  EXPECT_TRUE(start.isAbsolute() && start.isDir()) << start.filePath().toStdString();
  EXPECT_NE(start.absoluteFilePath(), QDir::currentPath());
  EXPECT_EQ(interaction->messages, QStringList{QStringLiteral("Written: ") + file});
  // The finished job must not stay behind in the pool.
  EXPECT_EQ(PrintPool()->Count(), 0);
  // The job went into the print history once, with its five labels.
  ASSERT_TRUE(settings->UserSettings.LogPrintJobsToTheJournal);
  // The history is read straight from its database file, so the check does not depend on the
  // program's own reading of it.
  TSqliteDatabase db;
  ASSERT_EQ(db.Open(GetPrintLogDatabaseFileName()), QString());
  TSqliteStatement rows;
  ASSERT_EQ(rows.Prepare(db, QStringLiteral("SELECT PrintJobs_LabelName, PrintJobs_PrintQuantity, "
                                            "PrintJobs_Error FROM PrintJobs;")),
            QString());
  QStringList logged;
  bool hasRow = false;
  // Step returns an error text, empty on success, and sets hasRow. The loop therefore ends at the
  // last row as well as on an error.
  while (rows.Step(&hasRow).isEmpty() && hasRow)
    logged << rows.ColumnText(0) + u'|' + rows.ColumnText(1) + u'|' + rows.ColumnText(2);
  // Comparing the whole list also proves that there is just one row. Nothing after the last bar
  // means that no error was logged.
  EXPECT_EQ(logged, QStringList{QStringLiteral("Caption|5|")});
}

TEST_F(PrintDialogTest, ASavedPrintJobOpensAgainAsPrintJob) {
  TfrmPreview* dialog = Open(3);
  ASSERT_NE(dialog, nullptr);
  const QString file = out + QStringLiteral("job.kpjb");
  interaction->saveAs = file;
  dialog->actSaveAsPrintJob->trigger();
  ASSERT_TRUE(QFileInfo::exists(file));
  // While a dialog is open, OpenPrintJob only brings it forward. It has to be gone for the file to
  // get a dialog of its own.
  delete dialog;

  QString caption;
  int pages = 0;
  bool toggleHidden = false;
  // OpenPrintJob returns only after its dialog is closed, so the checks are queued beforehand and
  // run inside the dialog's event loop. What they find is copied into locals, because the dialog
  // may no longer exist when the expectations are tested.
  QTimer::singleShot(0, [&] {
    auto* shown = dynamic_cast<TfrmPreview*>(ProgramForm(pfPreview));
    if (shown == nullptr) return;
    WaitFor([shown] { return shown->PageDrawings() > 0; });
    caption = shown->CaptionText();
    pages = static_cast<int>(shown->PrintObject()->PrintPages.size());
    toggleHidden = shown->tsPaper->toggleswitchUseLabelsLayoutFromTemplate->isHidden();
    test::SaveScreenshot(*shown, QStringLiteral("PrintDialogPrintJob"));
    // Closing the dialog is what lets OpenPrintJob return to the test.
    shown->btnCancel->click();
  });
  EXPECT_EQ(TfrmPreview::OpenPrintJob(file), QString());
  EXPECT_EQ(caption, QStringLiteral("Print (Kestrelpad print job) \u00b7 Caption \u00b7 1 / 3"));
  EXPECT_EQ(pages, 3);
  // A saved job keeps its layout: the label's own settings cannot be chosen.
  EXPECT_TRUE(toggleHidden);

  // A file that cannot be opened gives an error text, where success gives an empty one.
  EXPECT_EQ(TfrmPreview::OpenPrintJob(out + QStringLiteral("missing.kpjb")).isEmpty(), false);
}

TEST_F(PrintDialogTest, APrinterLanguageLabelShowsItsCommands) {
  // The label is turned into a printer language label before it is saved, so its pages are command
  // texts instead of drawings.
  TfrmPreview* dialog = Open(2, QStringLiteral("Raw"), [](TVisualLabel& label) {
    label.SetTemplateType(ttPrinterLanguage);
    label.Designs().First()->SetPrinterScript(
        QStringLiteral("#formula#'^XA^FD' + [Name] + '^FS^XZ'"));
  });
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->TemplateType, ttPrinterLanguage);
  EXPECT_EQ(dialog->memoTemplatePreview->toPlainText(), QStringLiteral("^XA^FDN1^FS^XZ"));
  EXPECT_FALSE(dialog->memoTemplatePreview->isHidden());
  EXPECT_TRUE(dialog->panPreviewBox->isHidden());
  EXPECT_TRUE(dialog->panZoom->isHidden());
  // Paper and arrangement have no meaning for raw commands, so that tab is hidden.
  EXPECT_FALSE(dialog->pcMain->isTabVisible(1));
  test::SaveScreenshot(*dialog, QStringLiteral("PrintDialogPrinterLanguage"));
  QTest::mouseClick(dialog->btnNextPage, Qt::LeftButton);
  EXPECT_TRUE(WaitFor([&] {
    return dialog->memoTemplatePreview->toPlainText() == QStringLiteral("^XA^FDN2^FS^XZ");
  }));
  // The zoom does not apply to commands.
  dialog->SetZoom(2);
  EXPECT_EQ(dialog->Zoom(), -1);
}

// "Printer properties" shows the queue's own options; the paper chosen there becomes the page.
TEST_F(PrintDialogTest, PrinterPropertiesSetThePaperOfTheQueue) {
  KP_REQUIRE_CUPS();
  TfrmPreview* dialog = Open(2);
  ASSERT_NE(dialog, nullptr);
  ChoosePrinter(*dialog, QString::fromLatin1(kLabelQueue));
  const TPrintSettings& s = GetPrintSettingsForPrint(*dialog->PrintObject()->PrintTemplates[0]);
  QStringList papers;
  bool shown = false;
  // The click below does not return while the modal properties dialog is open. The lambda is
  // queued first, runs inside that dialog's event loop and closes it.
  QTimer::singleShot(0, [&] {
    auto* properties = dynamic_cast<TPrinterPropertiesDialog*>(QApplication::activeModalWidget());
    if (!properties) return;
    shown = true;
    for (int i = 0; i < properties->cboxPaperSize->count(); ++i)
      papers << properties->cboxPaperSize->itemText(i);
    // Only the start is matched, as the entry may carry more text after the paper's name.
    properties->cboxPaperSize->setCurrentIndex(
        properties->cboxPaperSize->findText(QStringLiteral("A4"), Qt::MatchStartsWith));
    test::SaveScreenshot(*properties, QStringLiteral("PrintDialogPrinterProperties"));
    properties->accept();
  });
  QTest::mouseClick(dialog->tsGeneral->btnPrinterProperties, Qt::LeftButton);
  // Without this, a properties dialog that never appeared would be noticed only through the checks
  // that follow.
  ASSERT_TRUE(shown);
  EXPECT_EQ(papers.size(), 3) << papers.join(u'|').toStdString();
  ASSERT_TRUE(WaitFor([dialog] { return !dialog->ApplyPending(); }));
  EXPECT_NEAR(s.PageSize.X, 210, 0.5);
  EXPECT_NEAR(s.PageSize.Y, 297, 0.5);
  // A paper chosen in the printer's properties counts as a custom setting, just like a page size
  // typed in the dialog.
  EXPECT_FALSE(s.UsePrintOptionsFromTemplate);
  EXPECT_NEAR(dialog->tsPaper->tsPrintOpt_Page->sedLayout_PaperSize_Width->value(), 210, 0.5);

  // "Manage sizes" opens the same dialog; cancelled, it changes nothing.
  shown = false;
  QTimer::singleShot(0, [&] {
    if (auto* properties =
            dynamic_cast<TPrinterPropertiesDialog*>(QApplication::activeModalWidget())) {
      shown = true;
      // An entry is selected before the dialog is rejected, so the test shows that a selection
      // alone is not taken over.
      properties->cboxPaperSize->setCurrentIndex(0);
      properties->reject();
    }
  });
  dialog->tsPaper->tsPrintOpt_Page->btnManageSizes->click();
  EXPECT_TRUE(shown);
  EXPECT_NEAR(s.PageSize.X, 210, 0.5);
}

TEST_F(PrintDialogTest, PrintReachesTheCupsQueueWithItsPages) {
  KP_REQUIRE_CUPS();
  TfrmPreview* dialog = Open(3);
  ASSERT_NE(dialog, nullptr);
  ChoosePrinter(*dialog, QString::fromLatin1(kLabelQueue));
  EXPECT_EQ(dialog->Model().CurrentPrintType(), printPrinter);
  EXPECT_FALSE(dialog->tsGeneral->chbPrintToPrnFile->isHidden());
  // An earlier job on the same queue may have left its output here. Once it is removed, a file
  // that appears has to come from this job.
  QFile::remove(QString::fromStdString(TestCupsServer()->Output(kLabelQueue)));
  QTest::mouseClick(dialog->btnPrint, Qt::LeftButton);
  const auto idle = [] {
    cups_job_t* jobs = nullptr;
    // The 0 asks for the jobs of every user. The library allocates the array, so it is freed on
    // each poll.
    const int active = cupsGetJobs(&jobs, kLabelQueue, 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(active, jobs);
    return active == 0;
  };
  // The job runs through the server outside this process, so it gets a minute instead of the usual
  // ten seconds.
  ASSERT_TRUE(WaitFor(idle, 60000));
  QFile output(QString::fromStdString(TestCupsServer()->Output(kLabelQueue)));
  // An idle queue alone does not prove that the output was written, so the file itself is waited
  // for too.
  ASSERT_TRUE(WaitFor([&] { return output.exists() && output.size() > 0; }));
  ASSERT_TRUE(output.open(QIODevice::ReadOnly));
  // PostScript output starts each page with a "%%Page:" comment. The colon matters: the "%%Pages:"
  // line with the total does not match, so three pages count as 3.
  EXPECT_EQ(output.readAll().count("%%Page:"), 3);
}

}  // namespace

}  // namespace kp
