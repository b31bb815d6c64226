// The tools in the real designer window: the format bar and quick properties on the selected
// elements (a table of cases, one undo step each), showing a selection's format, zoom and
// rulers with pictures at 50, 100 and 400 per cent, the label as a picture (pixel equal to the
// print path's at 300 dpi), the image cache, the event log, the popup menus and the warning
// icon.
#include "ToolsFixture.h"

#include "../commands/ElementFixture.h"

#include "designer/TemplateUndo.h"
#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "gui/designer/DesignerProgram.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "gui/designer/tools/DesignerProperties.h"
#include "gui/designer/tools/DesignerRuler.h"
#include "gui/designer/tools/EventLog.h"
#include "gui/designer/tools/IconsForm.h"
#include "gui/designer/tools/QuickColorButton.h"
#include "gui/designer/tools/QuickProperties.h"
#include "gui/designer/window/DesignerViewCommands.h"
#include "gui/designer/window/SurfaceMenus.h"
#include "gui/designer/window/frmLabelDesigner.h"
#include "gui/shell/ProgramForms.h"
#include "gui/shell/ShellPass.h"
#include "model/data/DownloadedImagesCache.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "support/Screenshot.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/LabelPrintSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QToolBar>

namespace kp {
namespace {

using test::AnswerModal;

// Drives the real designer window over a label file and checks what its tools do to the elements,
// the surface, the menus and the written pictures. SetUp opens a newly written Box.ktpl and finds
// the window's tool objects by object name; the tests then trigger actions or set controls and
// read the result back from the template elements behind the visual ones. The number of undo steps
// tells whether a command changed the label. The base's ui object holds the answers to questions
// and collects the messages, so a test fills it before it triggers a command that asks.
class WindowToolsTest : public test::ToolsTestBase {
 protected:
  void SetUp() override {
    ToolsTestBase::SetUp();
    // Shared by the whole program, so it goes back to its defaults before the window opens and
    // again in TearDown; otherwise one test's state would reach the next.
    ShellPass() = TShellPass();
    test::WriteElementFixture(Path(QStringLiteral("Box.ktpl")));
    ExecuteDesignerWindow(Path(QStringLiteral("Box.ktpl")));
    window = TfrmLabelDesigner::Instance();
    ASSERT_NE(window, nullptr);
    // The fitted zoom and the screenshots depend on the window's size, so the size is fixed here.
    window->resize(1200, 760);
    window->show();
    // Waits until the activation timer has stopped and then lets events run for 20 ms more, so
    // that start-up work does not fall between a test's own steps.
    ASSERT_TRUE(WaitFor([this] { return !window->timerAfterMainFormActivate->isActive(); }));
    QTest::qWait(20);
    // findChild gives null when the name or the type does not match, so all three pointers are
    // checked before the first one is used.
    quick = window->findChild<TQuickProperties*>(QStringLiteral("QuickProperties"));
    view = window->findChild<TDesignerViewCommands*>(QStringLiteral("DesignerViewCommands"));
    menus = window->findChild<TSurfaceMenus*>(QStringLiteral("SurfaceMenus"));
    ASSERT_NE(quick, nullptr);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(menus, nullptr);
    view->UpdateActions();
  }
  void TearDown() override {
    FreeProgramForms();
    ShellPass() = TShellPass();
  }

  // Looked up on each call and not kept, so it follows the window's current design. There must be
  // one, as the pointer is not checked.
  TVisualDesign& Design() const { return *window->CurrentDesign(); }
  // Gives the template element behind the visual one, which is where the format is stored. The
  // name must exist in the design, because the result of the lookup is dereferenced at once.
  TLabelElement& Named(const char* name) const {
    return *Design().VisualElements->GetElementByName(QString::fromLatin1(name))->Source();
  }
  // Replaces the selection, then refreshes the quick properties, so the controls already show the
  // new elements when a test changes or reads them.
  void Select(const QStringList& names) {
    Design().ClearSelection();
    for (const QString& name : names)
      Design().VisualElements->GetElementByName(name)->SetSelected(true);
    quick->Refresh();
  }
  // Counts the snapshots that are not newer than the current label: with snapshots at times 10, 20
  // and 30 and a label of time 20 the result is 2. The short wait lets the clock move on, so that
  // a change made after the call can get a later date than those before it.
  int UndoCount() const {
    QTest::qWait(2);
    const TTemplateUndo* undo = window->CurrentUndo();
    int count = 0;
    for (const auto& snapshot : undo->Snapshots)
      if (snapshot->ModifiedDate() <= window->CurrentLabel()->ModifiedDate()) ++count;
    return count;
  }
  QAction* Action(const char* name) const { return window->Action(QString::fromLatin1(name)); }

  TfrmLabelDesigner* window = nullptr;
  TQuickProperties* quick = nullptr;
  TDesignerViewCommands* view = nullptr;
  TSurfaceMenus* menus = nullptr;
};

// Each format change reaches the three selected elements in one undo step.
TEST_F(WindowToolsTest, FormatChangesApplyToTheSelectionInOneUndoStep) {
  // One row of the table: the change works on the quick properties, and the condition is then
  // tested on each selected element by itself.
  struct Case {
    const char* what;
    std::function<void(TQuickProperties&)> change;
    std::function<bool(const TLabelElement&)> holds;
  };
  // Wraps an action's name as a change, so that menu commands and control edits fit the same
  // table. The action is looked up only when the case runs.
  const auto command = [this](const char* name) {
    return [this, name](TQuickProperties&) { Action(name)->trigger(); };
  };
  // The order of the cases matters, since they run on the same elements and each must add an undo
  // step. Bold off needs the bold before it, italic compares the whole style and so needs bold to
  // be gone, and the background and border cases build on the colour or type left by the case
  // before.
  const Case cases[] = {
      {"bold", command("FormatBold"),
       [](const TLabelElement& e) { return e.FontStyle().testFlag(fsBold); }},
      {"bold off", command("FormatBold"),
       [](const TLabelElement& e) { return !e.FontStyle().testFlag(fsBold); }},
      {"italic", command("FormatItalic"),
       [](const TLabelElement& e) { return e.FontStyle() == TFontStyles(fsItalic); }},
      {"underline", command("FormatUnderline"),
       [](const TLabelElement& e) { return e.FontStyle().testFlag(fsUnderline); }},
      {"strikethrough", command("FormatStrikethrough"),
       [](const TLabelElement& e) { return e.FontStyle().testFlag(fsStrikeOut); }},
      {"justify", command("FormatAlignJustify"),
       [](const TLabelElement& e) { return e.IsTextAlignmentJustify(); }},
      {"align right ends justification", command("FormatAlignRight"),
       [](const TLabelElement& e) {
         // Justification is a flag beside the alignment, so both are checked: setting the
         // alignment alone would leave the text justified.
         return !e.IsTextAlignmentJustify() && e.TextAlignment() == taRightJustify;
       }},
      {"align left", command("FormatAlignLeft"),
       [](const TLabelElement& e) { return e.TextAlignment() == taLeftJustify; }},
      {"align bottom", command("FormatAlignBottom"),
       [](const TLabelElement& e) { return e.TextVerticalAlignment() == taAlignBottom; }},
      {"align top", command("FormatAlignTop"),
       [](const TLabelElement& e) { return e.TextVerticalAlignment() == taAlignTop; }},
      {"font name",
       [](TQuickProperties& q) {
         // setEditText does not emit editingFinished, so the test emits it as Enter or leaving the
         // field would. The blanks around the name must be gone in the element.
         q.cbxFontName->setEditText(QStringLiteral("  DejaVu Serif "));
         q.cbxFontName->lineEdit()->editingFinished();
       },
       [](const TLabelElement& e) { return e.FontName() == QLatin1String("DejaVu Serif"); }},
      {"font size with a comma",
       [](TQuickProperties& q) {
         // The comma must be read as a decimal sign. 12.5 has an exact float value, so the
         // condition can compare with ==.
         q.cbxFontSize->setEditText(QStringLiteral("12,5"));
         q.cbxFontSize->lineEdit()->editingFinished();
       },
       [](const TLabelElement& e) { return e.FontSize() == 12.5F; }},
      {"font size 0 becomes 1",
       [](TQuickProperties& q) {
         q.cbxFontSize->setEditText(QStringLiteral("0"));
         q.cbxFontSize->lineEdit()->editingFinished();
       },
       [](const TLabelElement& e) { return e.FontSize() == 1.0F; }},
      {"font colour",
       [](TQuickProperties& q) {
         // The callback takes no arguments and so has to find the colour in the button; that is
         // why the colour is set first.
         q.colorbtnFontColor1->SetColor(0x112233);
         q.colorbtnFontColor1->OnColorChosen();
       },
       [](const TLabelElement& e) { return e.FontColor1() == 0x112233u; }},
      {"background colour fills",
       [](TQuickProperties& q) {
         q.colorbtnBrushColor1->SetColor(0x00FFFF);
         q.colorbtnBrushColor1->OnColorChosen();
       },
       [](const TLabelElement& e) {
         // Choosing a colour must also make the brush solid, or the new colour would not be seen
         // on an element without a fill.
         return e.BrushType() == ebtSolid && e.BrushColor1() == 0x00FFFFu;
       }},
      {"no background keeps the colour",
       [](TQuickProperties& q) { q.colorbtnBrushColor1->ChooseNoColor(); },
       [](const TLabelElement& e) {
         // The colour is still the 0x00FFFF of the case before; only the brush type changes.
         return e.BrushType() == ebtClear && e.BrushColor1() == 0x00FFFFu;
       }},
      {"no border", [](TQuickProperties& q) { q.colorbtnBorderColor1->ChooseNoColor(); },
       [](const TLabelElement& e) { return e.BorderType() == ebtClear; }},
      {"border colour draws the border",
       [](TQuickProperties& q) {
         // The case before has switched the border off, so choosing a colour has to bring back the
         // solid border as well.
         q.colorbtnBorderColor1->SetColor(0x0000FF);
         q.colorbtnBorderColor1->OnColorChosen();
       },
       [](const TLabelElement& e) {
         return e.BorderType() == ebtSolid && e.BorderColor1() == 0x0000FFu;
       }},
      {"border width", [](TQuickProperties& q) { q.sedBorderWidth->setValue(0.75); },
       [](const TLabelElement& e) { return std::abs(e.BorderWidth() - 0.75F) < 1e-5; }},
      {"top text margin", [](TQuickProperties& q) { q.sedTextTopMargin->setValue(12.5); },
       [](const TLabelElement& e) { return e.TextMargins().Top == 12.5F; }},
      {"character spacing", [](TQuickProperties& q) { q.sedTextCharSpacing->setValue(1.5); },
       [](const TLabelElement& e) { return e.TextCharSpacing() == 1.5F; }},
      {"fit to the element ends fitting to the text",
       [](TQuickProperties& q) { q.cboxFontAutoSize->setCurrentIndex(2); },
       [](const TLabelElement& e) {
         // The stored type is one less than the index in the box: index 2 gives type 1 here, and
         // index 1 gives type 0 in the next case.
         return e.FontAutoSize() && e.FontAutoSizeType() == 1 && !e.FitToTextSize();
       }},
      {"reduce if needed", [](TQuickProperties& q) { q.cboxFontAutoSize->setCurrentIndex(1); },
       [](const TLabelElement& e) { return e.FontAutoSize() && e.FontAutoSizeType() == 0; }},
  };
  // Set on the elements directly, before any step is counted. Without it the later check that
  // fitting to the text has ended would hold even if the command did nothing about it.
  for (const char* name : {"E1", "E2", "E3"}) Named(name).SetFitToTextSize(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Selecting again reloads the controls, so each case starts from what the last one left in the
    // elements.
    Select({"E1", "E2", "E3"});
    const int undo = UndoCount();
    c.change(*quick);
    // A step for each element would give undo + 3 here.
    EXPECT_EQ(UndoCount(), undo + 1);
    for (const char* name : {"E1", "E2", "E3"}) EXPECT_TRUE(c.holds(Named(name))) << name;
  }
  // The saved label holds the last state.
  ASSERT_TRUE(window->Document().SaveCurrentLabel());
  QFile file(Path(QStringLiteral("Box.ktpl")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The name is searched in the raw bytes, so this also relies on the file holding it as plain
  // text.
  const QByteArray saved = file.readAll();
  EXPECT_TRUE(saved.contains("DejaVu Serif"));
}

// The controls show the first selected element's format without writing it back.
TEST_F(WindowToolsTest, SelectionFormatIsShownInTheUserUnit) {
  // The user's setting comes first, because ApplyUnitOfLength gets no unit and has to take it from
  // there.
  User().UnitOfLengthClass.SetUnitOfLength(uolInch);
  view->ApplyUnitOfLength();
  TLabelElement& e2 = Named("E2");
  // These values go straight to the element and not through the controls, so the controls can only
  // get them from the refresh in Select.
  e2.SetBorderWidth(0.5F);
  e2.SetIsTextAlignmentJustify(true);
  // Right alignment is set together with justification on purpose: only the justify button may
  // then be checked, and not the one for the alignment underneath.
  e2.SetTextAlignment(taRightJustify);
  e2.SetFontStyle(fsBold | fsUnderline);
  e2.SetFontSize(9.25F);
  e2.SetBrushType(ebtClear);
  // Counted after the direct changes, so that only a write made by showing the selection could
  // alter the number.
  const int undo = UndoCount();
  Select({"E2"});
  // 0.5 mm is 0.019685 inch. The tolerance also tests the control's decimals: rounded to four
  // places it would show 0.0197, which is 0.000015 off and fails.
  EXPECT_NEAR(quick->sedBorderWidth->value(), 0.5 * 0.039370078740157, 1e-5);
  EXPECT_NEAR(quick->sedBorderWidth->singleStep(), User().UnitOfLengthClass.Increment / 10.0, 1e-9);
  EXPECT_EQ(quick->cbxFontSize->currentText(), QStringLiteral("9.25"));
  EXPECT_TRUE(Action("FormatAlignJustify")->isChecked());
  for (const char* name : {"FormatAlignLeft", "FormatCenter", "FormatAlignRight"})
    EXPECT_FALSE(Action(name)->isChecked()) << name;
  EXPECT_TRUE(Action("FormatBold")->isChecked());
  EXPECT_TRUE(Action("FormatUnderline")->isChecked());
  EXPECT_FALSE(Action("FormatItalic")->isChecked());
  // A clear brush is shown as no colour, whatever colour the element still stores.
  EXPECT_EQ(quick->colorbtnBrushColor1->Color(), clNone);
  EXPECT_EQ(UndoCount(), undo);
  test::SaveScreenshot(*window, QStringLiteral("QuickProperties-Inches"));
}

// Takes the zoom through the commands, the keys, the typed percentage and the fit mode in one run.
// Each check starts from the zoom left by the step before, so the steps cannot be reordered
// freely.
TEST_F(WindowToolsTest, ZoomCommandsAndTheCurrentZoomQuestion) {
  TLabelDesigner* surface = window->Surface();
  const int undo = UndoCount();
  Action("ViewActualSize")->trigger();
  EXPECT_DOUBLE_EQ(surface->ActualZoom(), 1);
  EXPECT_EQ(Action("actCurrentZoom")->text(), QStringLiteral("100 %"));
  for (int i = 0; i < 3; ++i) Action("ViewZoomIn")->trigger();
  // Each step multiplies by 1.2: 1, 1.2, 1.44, 1.728. The action's text shows this rounded to
  // whole per cent, so 173. Zooming out divides by the same factor and returns to 1.44.
  EXPECT_NEAR(surface->ActualZoom(), 1.728, 1e-9);
  EXPECT_EQ(Action("actCurrentZoom")->text(), QStringLiteral("173 %"));
  Action("ViewZoomOut")->trigger();
  EXPECT_NEAR(surface->ActualZoom(), 1.44, 1e-9);
  // The keypad's keys and the main keyboard's plus and minus.
  surface->setFocus();
  QTest::keyClick(surface, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_NEAR(surface->ActualZoom(), 1.728, 1e-9);
  QTest::keyClick(surface, Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_NEAR(surface->ActualZoom(), 1.44, 1e-9);
  // The answer is a percentage, so 250 becomes a zoom of 2.5.
  ui->Inputs = {QStringLiteral("250")};
  Action("actCurrentZoom")->trigger();
  EXPECT_NEAR(surface->ActualZoom(), 2.5, 1e-9);
  // An answer of blanks only must leave the zoom as it is.
  ui->Inputs = {QStringLiteral("  ")};
  Action("actCurrentZoom")->trigger();
  EXPECT_NEAR(surface->ActualZoom(), 2.5, 1e-9);
  // Fit, then fit again: the fitted scale stays and stops following the window.
  Action("FitLabelToEditArea")->trigger();
  EXPECT_TRUE(Action("FitLabelToEditArea")->isChecked());
  // A negative Zoom marks the fit mode in the design; the scale really in use has to be read from
  // ActualZoom.
  EXPECT_LT(Design().Zoom(), 0);
  // Read while fitting is still on, since the second trigger has to store this very value as a
  // fixed zoom.
  const double fitted = surface->ActualZoom();
  Action("FitLabelToEditArea")->trigger();
  EXPECT_FALSE(Action("FitLabelToEditArea")->isChecked());
  EXPECT_NEAR(Design().Zoom(), fitted, 1e-9);
  // In fit mode the smaller window would give a smaller scale; the wait gives the resize time to
  // take effect before the check.
  window->resize(900, 600);
  QTest::qWait(20);
  EXPECT_NEAR(surface->ActualZoom(), fitted, 1e-9);
  // Viewing changes no label.
  Action("ViewGrid")->trigger();
  EXPECT_TRUE(surface->ShowGrid());
  EXPECT_TRUE(Action("ViewGrid")->isChecked());
  Action("actShowHiddenElements")->trigger();
  EXPECT_TRUE(surface->ShowHiddenElements());
  EXPECT_EQ(UndoCount(), undo);
}

// Checks the offset calculation with plain numbers first, then the real ruler against the surface
// at three zooms, and last the change of unit.
TEST_F(WindowToolsTest, RulersFollowZoomPositionAndUnit) {
  // A corner 20 mm right of the surface's edge at zoom 1 is -2 cm; the same place at zoom 2 is
  // -1 cm.
  EXPECT_NEAR(RulerOffset(20 / 25.4 * 96, 96, uolCM), -2, 1e-9);
  // 20 mm are 75.6 pixels at 96 per inch. Halved for zoom 2 they are 37.8 pixels, which is 10 mm
  // and so -1 cm.
  EXPECT_NEAR(RulerOffset(20 / 25.4 * 96 / 2, 96, uolCM), -1, 1e-9);
  // 96 pixels at 96 per inch are one inch, so the same distance reads -1 in inches and -25.4 in
  // millimetres.
  EXPECT_NEAR(RulerOffset(96, 96, uolInch), -1, 1e-9);
  EXPECT_NEAR(RulerOffset(96, 96, uolMM), -25.4, 1e-9);
  TLabelDesigner* surface = window->Surface();
  TDesignerRuler* x = view->HorizontalRuler();
  ASSERT_NE(x, nullptr);
  for (const double zoom : {0.5, 1.0, 4.0}) {
    view->SetZoom(zoom);
    // Gives the window time to lay out the surface and ruler again; the positions compared below
    // depend on it.
    QTest::qWait(20);
    EXPECT_DOUBLE_EQ(x->Scale(), surface->ActualZoom());
    // The ruler's 0 lies over the label's left edge.
    EXPECT_NEAR(x->mapTo(window, QPointF(x->PixelOf(0), 0)).x(),
                surface->mapTo(window, surface->GetLabelScreenRect().topLeft()).x(), 1.0);
    // The three zooms are exact in binary, so the cast loses nothing and the names end in 50, 100
    // and 400.
    test::SaveScreenshot(*window, QStringLiteral("Surface-%1").arg(static_cast<int>(zoom * 100)));
  }
  ui->Selects = {2};  // cm
  view->ChooseUnit();
  // One choice must reach both the user's setting and the ruler that is already on show.
  EXPECT_EQ(User().UnitOfLengthClass.UnitOfLength(), uolCM);
  EXPECT_EQ(x->Units(), uolCM);
}

// The exported picture is the print path's picture of the same label.
TEST_F(WindowToolsTest, ExportedImageEqualsThePrintPathsPicture) {
  TVisualLabel* label = window->CurrentLabel();
  const QString png = Path(QStringLiteral("export.png"));
  // An empty string means success; otherwise the text is the error, which the failed assertion
  // then prints.
  ASSERT_EQ(ExportLabelImage(*window, png, 300), QString());
  QImage exported(png);
  ASSERT_FALSE(exported.isNull());
  TVisualLabel copy;
  // The resolution is changed on a copy, so the label open in the window stays as it is.
  copy.Assign(label);
  copy.Dpi = TDpi(300, 300);
  // The label is 100 x 40 mm, which makes 1181.1 x 472.4 pixels at 300 dpi. The picture's size is
  // cut to 1181 x 472, while the rectangle given to Print keeps the fractions.
  const double w = 100 * 300 / 25.4;
  const double h = 40 * 300 / 25.4;
  QImage printed(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32);
  // A new QImage has undefined content, so without the fill the pixel comparison would read chance
  // values wherever nothing is drawn.
  printed.fill(Qt::transparent);
  // 300 dpi as dots per metre, rounded from 11811.02 to 11811. Qt scales fonts given in points by
  // the image's resolution, so the size in pixels alone would not be enough.
  printed.setDotsPerMeterX(qRound(300 / 0.0254));
  printed.setDotsPerMeterY(qRound(300 / 0.0254));
  ASSERT_EQ(copy.Print(printed, QRectF(0, 0, w, h), QPointF(0, 0), label->DynamicData(), false,
                       QPointF(0, 0), {}),
            QString());
  // Must hold before the loop, which reads both pictures at the same coordinates.
  ASSERT_EQ(exported.size(), printed.size());
  // The PNG reader chooses the format itself, so the picture is brought to the format of the
  // printed one.
  const QImage read = exported.convertToFormat(QImage::Format_ARGB32);
  // Counting gives one failure with the number of wrong pixels, not one failure for each.
  int differing = 0;
  for (int y = 0; y < read.height(); ++y)
    for (int x = 0; x < read.width(); ++x)
      if (read.pixel(x, y) != printed.pixel(x, y)) ++differing;
  EXPECT_EQ(differing, 0);
  // PDF and SVG by the file's extension.
  for (const char* name : {"export.pdf", "export.svg"}) {
    const QString file = Path(QString::fromLatin1(name));
    EXPECT_EQ(ExportLabelImage(*window, file, 300), QString()) << name;
    // The size only shows that something was written; the content is not compared.
    EXPECT_GT(QFileInfo(file).size(), 200) << name;
  }
  // The command proposes the label's name with "_Image", asks the resolution, writes the file.
  ui->FilesToSave = {Path(QStringLiteral("chosen"))};
  ui->Selects = {1};  // 300 dpi
  Action("actSaveAsImage")->trigger();
  // The chosen name had no extension, so the command has to add .png itself.
  QImage chosen(Path(QStringLiteral("chosen.png")));
  EXPECT_EQ(chosen.size(), printed.size());
  // Copy as image: 600 dpi on the clipboard.
  Action("actCopyAsImage")->trigger();
  // 100 mm at 600 dpi are 2362.2 pixels, cut to 2362.
  EXPECT_EQ(ui->ClipboardImage.width(), static_cast<int>(100 * 600 / 25.4));
}

TEST_F(WindowToolsTest, ClearImageCacheAndEventLog) {
  // Filled by hand, so nothing is downloaded. The count of 1 also requires that the cache was
  // empty before.
  DownloadedImagesCache()->Add(QStringLiteral("https://example.com/a.png"), QByteArray("x"),
                               QString());
  ASSERT_EQ(DownloadedImagesCache()->Count(), 1);
  Action("actClearImageCache")->trigger();
  EXPECT_EQ(DownloadedImagesCache()->Count(), 0);

  TVisualLabelElement* e1 = Design().VisualElements->GetElementByName(QStringLiteral("E1"));
  TVisualLabelElement* e3 = Design().VisualElements->GetElementByName(QStringLiteral("E3"));
  // The log names elements by ID, so the expected text is built from the IDs read here.
  const QString id1 = QString::number(e1->Source()->ID());
  const QString id3 = QString::number(e3->Source()->ID());
  // Lines follow the element order, and within E1 the error comes before the log. Elements with
  // nothing to tell get no line, and the script's output comes last, trimmed, under its own
  // heading.
  const QString expected =
      QStringLiteral("Error. Element #") + id1 + QStringLiteral(": Bad formula\r\nLog. Element #") +
      id1 + QStringLiteral(": read 2 rows\r\nWarning. Element #") + id3 + QStringLiteral(": ") +
      LangConst("cMsg596") + QStringLiteral("\r\n===SCRIPT LOG===\r\nline one");
  e1->ErrorsInfo = QStringLiteral("Bad formula");
  e1->LogInfo = QStringLiteral("read 2 rows");
  // A marker in angle brackets, not a text for the user; the log must show the translated message
  // in its place.
  e3->WarningsInfo = QStringLiteral("<TemplateVarDoesNotMatchAnyDataField>");
  EXPECT_EQ(DesignEventLog(Design(), QStringLiteral("  line one \n")), expected);
  // Without script output the heading is left out too, so the expected text is cut just before its
  // line break.
  EXPECT_EQ(DesignEventLog(Design(), QString()),
            expected.left(expected.indexOf(QStringLiteral("\r\n===SCRIPT"))));
}

TEST_F(WindowToolsTest, PopupMenusAndTheWarningIcon) {
  // Separators become "-" and all texts are joined, so a single comparison covers the wording, the
  // order and the grouping.
  QStringList element;
  for (const QAction* action : menus->ElementMenu()->actions())
    element << (action->isSeparator() ? QStringLiteral("-") : action->text());
  EXPECT_EQ(element.join(u'|'),
            QStringLiteral("Element properties|-|Cut|Copy|Paste|Repeat element multiple "
                           "times...|Delete|-|Invert selection|-|Bring to front|Send to "
                           "back|Bring forward|Send backward|Align...|Size...|Align to "
                           "label|-|Link elements|Unlink elements|-|Copy text|-|Label "
                           "properties|-|Label designer settings|Show dynamic data|Show "
                           "elements hidden by conditions"));
  QStringList designer;
  for (const QAction* action : menus->DesignerMenu()->actions())
    designer << (action->isSeparator() ? QStringLiteral("-") : action->text());
  EXPECT_EQ(designer.join(u'|'),
            QStringLiteral("Paste|-|Select all|Invert selection|-|Show grid|-|Label "
                           "properties|-|Label designer settings|Show dynamic data|Show "
                           "elements hidden by conditions"));
  // The label actions menu gains the picture commands, the event log and the image cache.
  QStringList actions;
  for (const QAction* action :
       window->findChild<QMenu*>(QStringLiteral("pmenuTemplateActions"))->actions())
    actions << (action->isSeparator() ? QStringLiteral("-") : action->text());
  EXPECT_EQ(actions.join(u'|'),
            QStringLiteral("Restore from history...|-|Save as...|Save a copy...|-|Export as "
                           "image...|Copy as image|-|Load from a file...|Paste from "
                           "clipboard|-|Show in file manager|-|Show event log|-|Clear image "
                           "cache"));
  // A right click on an element shows the element menu, beside the label the surface menu.
  TLabelDesigner* surface = window->Surface();
  const QRectF e1 = surface->GetElementScreenRect(
      Design().VisualElements->GetElementByName(QStringLiteral("E1")));
  QTest::mouseClick(surface, Qt::RightButton, {}, e1.center().toPoint());
  EXPECT_TRUE(WaitFor([this] { return menus->ElementMenu()->isVisible(); }));
  // Closed before the next click, so that the second menu does not open while the first is still
  // up.
  menus->ElementMenu()->hide();
  Design().ClearSelection();
  QTest::mouseClick(surface, Qt::RightButton, {}, QPoint(3, 3));
  EXPECT_TRUE(WaitFor([this] { return menus->DesignerMenu()->isVisible(); }));
  test::SaveScreenshot(*menus->DesignerMenu(), QStringLiteral("DesignerPopupMenu"));
  menus->DesignerMenu()->hide();

  TVisualLabelElement* e2 = Design().VisualElements->GetElementByName(QStringLiteral("E2"));
  struct Case {
    QString errors;
    QString warnings;
    QString shown;
  };
  // An error hides the warning beside it. The known markers become translated texts, the second
  // one as two texts with an empty line between them, and any other warning is shown as it stands.
  const Case cases[] = {
      {QStringLiteral("Broken"), QStringLiteral("ignored"), QStringLiteral("Broken")},
      {{}, QStringLiteral("<TemplateVarDoesNotMatchAnyDataField>"), LangConst("cMsg591")},
      {{},
       QStringLiteral("<NoDataToDisplayInElement>"),
       LangConst("cMsg625") + QStringLiteral("\r\n\r\n") + LangConst("cMsg550")},
      {{}, QStringLiteral("Plain warning"), QStringLiteral("Plain warning")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown.toStdString());
    e2->ErrorsInfo = c.errors;
    e2->WarningsInfo = c.warnings;
    // Cleared for each case, so that a size of 1 means one message from this click alone.
    ui->Texts.clear();
    ui->Types.clear();
    menus->WarningIconClick(e2);
    ASSERT_EQ(ui->Texts.size(), 1);
    EXPECT_EQ(ui->Texts.front(), c.shown);
    EXPECT_EQ(ui->Types.front(), dtWarn);
  }
}

// The icon and currency-symbol commands ask through the insert-icon dialog; the element takes
// the chosen character, font and colour, and a cancelled dialog inserts nothing.
TEST_F(WindowToolsTest, IconAndCurrencySymbolCommandsInsertWhatTheDialogChose) {
  // Runs the command, clicks into the label and gives the new element, which is the last in the
  // list. Null means that the count did not grow by exactly one. The command opens the dialog, so
  // the answer must be set up with AnswerModal before the call.
  const auto insert = [this](const char* command) -> TLabelElement* {
    QAction* action = Action(command);
    EXPECT_TRUE(action && action->isVisible()) << command;
    if (!action) return nullptr;
    const int before = Design().VisualElements->Count();
    action->trigger();
    TLabelDesigner* surface = window->Surface();
    // A point 30 pixels right of and 20 below the label's corner. The click is made after a
    // cancelled dialog too, which shows that no insertion is still waiting.
    const QPointF at = surface->GetLabelScreenRect().topLeft() + QPointF(30, 20);
    QTest::mouseClick(surface, Qt::LeftButton, {}, at.toPoint());
    QTest::qWait(5);
    if (Design().VisualElements->Count() != before + 1) return nullptr;
    return Design().VisualElements->Last()->Source();
  };
  AnswerModal<TIconsForm>([](TIconsForm& form) {
    // The search alone must leave the barcode icon chosen, as the form is accepted without picking
    // one. Its character in FontAwesome is U+F02A.
    form.bedIconsSearch->setText(QStringLiteral("barcode"));
    form.SetSwatchColor(1, 0x00FF00);
    form.accept();
  });
  const TLabelElement* icon = insert("ObjectsIcon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->Text(), QString(QChar(0xF02A)));
  EXPECT_EQ(icon->FontName(), QStringLiteral("FontAwesome"));
  EXPECT_EQ(icon->FontColor1(), 0x00FF00u);
  EXPECT_TRUE(icon->FontAutoSize());
  EXPECT_EQ(icon->BorderType(), ebtClear);

  AnswerModal<TIconsForm>([](TIconsForm& form) {
    form.lboxCurrencySymbols->setCurrentRow(1);  // £
    form.accept();
  });
  const TLabelElement* symbol = insert("ObjectsCurrencySymbol");
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(symbol->Text(), QString::fromUtf8("£"));
  // Unlike an icon, the symbol is an ordinary character, so it takes a text font and not
  // FontAwesome.
  EXPECT_EQ(symbol->FontName(), test::kToolsFont);

  const int count = Design().VisualElements->Count();
  AnswerModal<TIconsForm>([](TIconsForm& form) { form.reject(); });
  EXPECT_EQ(insert("ObjectsIcon"), nullptr);
  EXPECT_EQ(Design().VisualElements->Count(), count);
  // The surface must be back in edit mode and not stay in the mode for placing an element.
  EXPECT_EQ(window->Surface()->CommandMode(), cmEdit);
}

TEST_F(WindowToolsTest, DesignerSettingsCommandAppliesToTheSurface) {
  // Set up before the command is triggered, because the dialog is modal and trigger returns only
  // after it has closed.
  AnswerModal<TDesignerProperties>([](TDesignerProperties& d) {
    d.ShowGrid->setChecked(true);
    d.GridSize->setValue(5);
    d.accept();
  });
  Action("actConfig")->trigger();
  EXPECT_TRUE(window->Surface()->ShowGrid());
  EXPECT_FLOAT_EQ(window->Surface()->GridSize(), 5);
  // The accepted grid size goes to the surface at once and also into the user's settings.
  EXPECT_FLOAT_EQ(User().Designer_GridSize, 5);
}

}  // namespace
}  // namespace kp
