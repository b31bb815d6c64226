// The element property dialog driven through its controls: the pages per element kind, the
// apply cycle and its undo step, the close question, and the data source, size and position,
// visibility and details pages, checked through the label's saved JSON.
#include "designer/TemplateUndo.h"
#include "foundation/ContentType.h"
#include "foundation/Fonts.h"
#include "foundation/UserInteraction.h"
#include "gui/designer/kinds/ElementKindsGui.h"
#include "gui/designer/propertydialog/DataSourcePage.h"
#include "gui/designer/propertydialog/DetailsPage.h"
#include "gui/designer/propertydialog/ElementProperties.h"
#include "gui/designer/propertydialog/ElementPropertyPage.h"
#include "gui/designer/propertydialog/LengthSpinEdit.h"
#include "gui/designer/propertydialog/SizeAndPositionPage.h"
#include "gui/designer/propertydialog/VisibilityPage.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "model/settings/AppSettings.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "render/VisualLabelElements.h"
#include "support/PlainLabel.h"
#include "support/Screenshot.h"
#include "support/TestCoreObjects.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/LabelElements.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace kp {
namespace {

// Set as both default fonts in SetUp and passed to each element in Add, so elements and defaults
// name the same family.
const QString kFont = QStringLiteral("Liberation Sans");

// Records every question and answers with the next scripted button (Yes when none is left).
class TScriptedInteraction : public THeadlessUserInteraction {
 public:
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    // Only the question's text is kept, so tests check what was asked by comparing strings.
    Questions.append(record->Txt);
    // With no scripted answer left each question is agreed to. For the data source question that
    // means the dialog stays open, so a test that wants it to close has to queue mrNo.
    if (Answers.isEmpty()) return mrOk;
    return Answers.takeFirst();
  }
  QStringList Questions;
  // Used up from the front, one entry per question, so a test assigns it anew before each step
  // that asks.
  QList<int> Answers;
};

// Each test gets a fresh label of 100 x 50 mm and fills it through Add. Open builds the dialog on
// an element, and the tests drive the dialog's own controls and then read the template element
// behind Source(), which is where an apply writes. Dialogs are local to the tests, so they are
// gone before the label they edit.
class ElementPropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultFontName(kFont);
    SetDefaultFontFamily(kFont);
    auto interaction = std::make_unique<TScriptedInteraction>();
    // The raw pointer is taken before the move below hands ownership to objects. It stays usable
    // only while objects holds this interaction.
    questions = interaction.get();
    objects.UserInteraction(std::move(interaction));
    objects.Settings();
    objects.FormulaFunctions();
    label = std::make_unique<TVisualLabel>();
    TLabelPrintSettings& settings = label->Designs().First()->ActualPrintSettings();
    settings.SetWidth(100);
    settings.SetHeight(50);
    // Add goes through label->GetDesign() and its VisualElements, so the visual designs have to
    // exist before the first element is added.
    label->CreateVisualDesigns();
  }
  // The designer context is not a member of the fixture and outlasts a test. Some tests install
  // editor callbacks that capture their locals by reference, so the context is replaced here
  // before another test could call one of them.
  void TearDown() override { InstallDesignerContext({}); }

  // Creates the element twice over: the template element that holds the data, owned by the
  // design's list, and the visual element that wraps it. The template one is added first because
  // the visual one needs its final pointer. Each element starts at 10, 10 with a size of 30 x 12
  // mm; the size test relies on these numbers. Without a text the element counts as having no data
  // source, which matters when its dialog closes.
  TVisualLabelElement* Add(TElementType type = eltPolygon, const QString& text = {}) {
    TVisualDesign& design = *label->GetDesign();
    auto element = test::NewPlainElement(*design.Source, type, 10, 10, 30, 12, kFont);
    element->SetText(text);
    TLabelElement* added = design.Source->Elements().Add(std::move(element));
    return design.VisualElements->Add(std::make_unique<TVisualLabelElement>(added, &design, false));
  }
  // Builds the dialog without showing it. In an unshown window isVisible() is false for every
  // child, so tests that skip show() ask isHidden() instead, which tells only whether the control
  // itself was hidden. An empty selection stands for the element alone.
  std::unique_ptr<TElementProperties> Open(TVisualLabelElement* element,
                                           std::vector<TVisualLabelElement*> selection = {},
                                           TElementSubStyle subStyle = essNormal) {
    if (selection.empty()) selection = {element};
    return std::make_unique<TElementProperties>(selection, element, subStyle, nullptr, false);
  }
  template <class TPage>
  static TPage* PageOf(TElementProperties& dialog, const char* id) {
    // The cast gives null both for an unknown id and for a page of another class. The expectation
    // reports it but does not stop the test, so a caller that could meet null has to assert before
    // using the result.
    auto* page = dynamic_cast<TPage*>(dialog.Page(QString::fromLatin1(id)));
    EXPECT_NE(page, nullptr) << id;
    return page;
  }
  static TDataSourcePage* Data(TElementProperties& d) {
    return PageOf<TDataSourcePage>(d, PropertyPageIds::Data);
  }
  static TSizeAndPositionPage* Size(TElementProperties& d) {
    return PageOf<TSizeAndPositionPage>(d, PropertyPageIds::SizeAndPosition);
  }
  static TVisibilityPage* Visibility(TElementProperties& d) {
    return PageOf<TVisibilityPage>(d, PropertyPageIds::Visibility);
  }
  // The whole label as one string. Comparing it before and after catches a change in any saved
  // property, not only in those a test edits.
  QString Json() const { return label->ToJSON(); }

  // Declared before label, so it is destroyed after it: the label can still use the core objects
  // while it goes away.
  test::TTestCoreObjects objects;
  TScriptedInteraction* questions = nullptr;
  std::unique_ptr<TVisualLabel> label;
};

// The lists are compared in order, so this fixes the position of each page as well as its
// presence. A counter has the serial number page in place of "Data source", a barcode has its own
// page in front, and a form control has its page between the common block and "Record details".
TEST_F(ElementPropertiesTest, ShowsThePagesOfTheElementKind) {
  const QStringList common = {"Text formatting",   "Text properties", "Border",
                              "Background",        "Image",           "Shape",
                              "Size and position", "Visibility"};
  struct Case {
    TElementType type;
    QStringList expected;
  };
  const Case cases[] = {
      {eltBarcode,
       QStringList{"Barcode", "Data source"} + common + QStringList{"Record details", "Details"}},
      {eltPolygon, QStringList{"Data source"} + common + QStringList{"Record details", "Details"}},
      {eltCounter,
       QStringList{"Serial number settings"} + common + QStringList{"Record details", "Details"}},
      {eltFormControl, QStringList{"Data source"} + common +
                           QStringList{"Form control", "Record details", "Details"}},
  };
  for (const Case& c : cases) {
    // The elements pile up in the same design from case to case, so the title is checked against
    // the ID of this element and not against a fixed number.
    TVisualLabelElement* element = Add(c.type, QStringLiteral("x"));
    auto dialog = Open(element);
    EXPECT_EQ(dialog->ShownPageCaptions(), c.expected) << int(c.type);
    EXPECT_EQ(dialog->windowTitle(),
              QStringLiteral("Element properties #%1").arg(element->Source()->ID()));
    // One kind is enough for the pictures. The captions above are read from a dialog that was
    // never shown, so ShownPageCaptions does not depend on the window being visible.
    if (c.type == eltBarcode) {
      dialog->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
      test::SaveScreenshot(*dialog, QStringLiteral("ElementProperties_Barcode"));
      dialog->ShowPage(QString::fromLatin1(PropertyPageIds::SizeAndPosition));
      test::SaveScreenshot(*dialog, QStringLiteral("ElementProperties_SizeAndPosition"));
      dialog->ShowPage(QString::fromLatin1(PropertyPageIds::Visibility));
      test::SaveScreenshot(*dialog, QStringLiteral("ElementProperties_Visibility"));
    }
  }
}

// A page made by a registration: shown in its place, loaded, applied, and its changes enable
// Apply.
class TProbePage : public TElementPropertyPage {
 public:
  using TElementPropertyPage::TElementPropertyPage;
  QString Caption() const override { return QStringLiteral("Probe border"); }
  void LoadFrom(const TVisualLabelElement& element) override {
    // Remembers what the dialog handed over. The start value of -1 is no width used here, so a
    // page that was never loaded is told apart from one that was.
    loadedWidth = element.Source()->BorderWidth();
  }
  // The returned string is the verdict: empty means applied, anything else makes the dialog's
  // Apply return false and is put to the user as the message.
  QString ApplyTo(TVisualLabelElement& element) override {
    element.Source()->SetBorderWidth(2.5f);
    return error;
  }
  // Raises the change notice that a real page sends when one of its controls is edited.
  void Touch() { Changed(); }
  float loadedWidth = -1;
  QString error;
};

// Uses three different widths to tell the stages apart: -1 before any load, 0.7 from the element
// at opening, and 2.5 written by the probe's ApplyTo and read back by the load that follows.
TEST_F(ElementPropertiesTest, RegisteredPageTakesItsPlaceAndIsApplied) {
  RegisterElementPropertyPage(QString::fromLatin1(PropertyPageIds::Border),
                              [](TElementProperties* d) { return new TProbePage(d); });
  TVisualLabelElement* element = Add(eltPolygon, QStringLiteral("x"));
  element->Source()->SetBorderWidth(0.7f);
  auto dialog = Open(element);
  // The registration is shared by all dialogs, so it is taken back at once and not at the end,
  // where a failed assertion would skip it. The open dialog keeps its probe, because its pages
  // were made during construction.
  RegisterElementPropertyPage(QString::fromLatin1(PropertyPageIds::Border), nullptr);
  auto* probe = PageOf<TProbePage>(*dialog, PropertyPageIds::Border);
  ASSERT_NE(probe, nullptr);
  EXPECT_FLOAT_EQ(probe->loadedWidth, 0.7f);
  EXPECT_TRUE(dialog->ShownPageCaptions().contains(QStringLiteral("Probe border")));
  EXPECT_FALSE(dialog->ApplyButton()->isEnabled());
  probe->Touch();
  EXPECT_TRUE(dialog->ApplyButton()->isEnabled());
  EXPECT_TRUE(dialog->Apply());
  EXPECT_FLOAT_EQ(element->Source()->BorderWidth(), 2.5f);
  EXPECT_FLOAT_EQ(probe->loadedWidth, 2.5f) << "an apply loads the pages again";
  EXPECT_FALSE(dialog->ApplyButton()->isEnabled());

  // Touch is not called again, so the Apply button is disabled here. Apply() still asks the pages,
  // which shows that the button's state does not guard the call.
  probe->error = QStringLiteral("Bad border");
  EXPECT_FALSE(dialog->Apply());
  EXPECT_TRUE(questions->Questions.contains(QStringLiteral("Bad border")));
}

// Covers the way from editor text to stored text. Plain text loses one final line break and keeps
// the rest, so "abc" with two breaks is stored with one. Formulas are also trimmed and get their
// marker, as in "  [A] + 1 " becoming "#formula#[A] + 1". The chosen type wins over a marker
// already in the text: with ctText, "#formula#'x'" is stored as "'x'".
TEST_F(ElementPropertiesTest, StoredTextDropsOneTrailingLineBreakAndSetsTheMarker) {
  struct Case {
    const char* editor;
    TContentType type;
    // When set, the text is stored as a formula even though the type says plain text, as the last
    // row shows.
    bool counter;
    const char* stored;
  };
  const Case cases[] = {
      {"abc\r\n", ctText, false, "abc"},
      {"abc\r\n\r\n", ctText, false, "abc\r\n"},
      {"a\r\nb", ctText, false, "a\r\nb"},
      {"\r\n", ctText, false, ""},
      {"  [A] + 1 \r\n", ctFormula, false, "#formula#[A] + 1"},
      {"#formula#'x'", ctText, false, "'x'"},
      {"x {[A]}\r\n", ctTextWithFormulas, false, "#textWithFormulas#x {[A]}"},
      {" [Counter Calculated Value] ", ctText, true, "#formula#[Counter Calculated Value]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TDataSourcePage::StoredText(QString::fromUtf8(c.editor), c.type, c.counter),
              QString::fromUtf8(c.stored))
        << c.editor;
  // Kept out of the table because a C string ends at its first null character and could not carry
  // these. Both trailing nulls are dropped, not just one.
  EXPECT_EQ(TDataSourcePage::StoredText(QStringLiteral("ab") + QChar(0) + QChar(0), ctText, false),
            QStringLiteral("ab"));

  // Through the editor: a line typed with Enter at its end is stored without the break.
  TVisualLabelElement* element = Add(eltPolygon, QStringLiteral("old"));
  auto dialog = Open(element);
  // The editor works with a bare \n while the stored text uses \r\n, so the inner break comes back
  // converted and the final one is gone.
  Data(*dialog)->TextEditor()->setPlainText(QStringLiteral("first\nsecond\n"));
  dialog->accept();
  EXPECT_EQ(element->Source()->Text(), QStringLiteral("first\r\nsecond"));
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

// Ctrl+Return applies and leaves the dialog open; Shift+Return applies and closes it as OK. Both
// are sent to the text editor, which would otherwise take Return as input, so the dialog has to
// catch them first.
TEST_F(ElementPropertiesTest, KeysApplyAndConfirmFromTheTextEditor) {
  TVisualLabelElement* element = Add(eltPolygon, QStringLiteral("abc"));
  auto dialog = Open(element);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  dialog->ShowPage(QString::fromLatin1(PropertyPageIds::Data));
  QTextEdit* editor = Data(*dialog)->TextEditor();
  editor->setFocus();
  editor->setPlainText(QStringLiteral("one"));
  QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(element->Source()->Text(), QStringLiteral("one"));
  EXPECT_TRUE(dialog->isVisible());
  editor->setPlainText(QStringLiteral("two"));
  QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(editor->toPlainText(), QStringLiteral("two")) << "the key is not typed";
  EXPECT_EQ(element->Source()->Text(), QStringLiteral("two"));
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

// Switching the type rewrites only the editor. The plain text abc becomes the string literal 'abc'
// behind the formula marker, so the formula still yields the same text, and the element keeps its
// old text until Apply.
TEST_F(ElementPropertiesTest, TypeChangeConvertsTheEditorTextWithoutApplying) {
  TVisualLabelElement* element = Add(eltPolygon, QStringLiteral("abc"));
  auto dialog = Open(element);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  TDataSourcePage* page = Data(*dialog);
  // The page has to be the current one in a shown dialog, or isVisible() would be false for its
  // panels whatever their own state.
  dialog->ShowPage(QString::fromLatin1(PropertyPageIds::Data));
  EXPECT_TRUE(page->TextEditPanel()->isVisible());
  EXPECT_FALSE(page->FormulaChangePanel()->isVisible());

  // Index 1 is the formula type: the free text editor gives way to the formula and data field
  // panels.
  page->ScriptType()->setCurrentIndex(1);
  EXPECT_EQ(page->TextEditor()->toPlainText(), QStringLiteral("#formula#'abc'"));
  EXPECT_FALSE(page->TextEditPanel()->isVisible());
  EXPECT_TRUE(page->FormulaChangePanel()->isVisible());
  EXPECT_TRUE(page->DataFieldPanel()->isVisible());
  EXPECT_EQ(element->Source()->Text(), QStringLiteral("abc")) << "nothing applied yet";
  EXPECT_TRUE(dialog->ApplyButton()->isEnabled());
  test::SaveScreenshot(*dialog, QStringLiteral("ElementProperties_DataSourceFormula"));

  dialog->Apply();
  EXPECT_EQ(element->Source()->Text(), QStringLiteral("#formula#'abc'"));
  EXPECT_EQ(element->Source()->ContentType(), ctFormula);
}

TEST_F(ElementPropertiesTest, RichMixedTextShowsTheEditorAndHidesTextProperties) {
  TVisualLabelElement* element = Add(eltPolygon, QStringLiteral("abc"));
  auto dialog = Open(element);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  dialog->ShowPage(QString::fromLatin1(PropertyPageIds::Data));
  TDataSourcePage* page = Data(*dialog);
  EXPECT_TRUE(dialog->ShownPageCaptions().contains(QStringLiteral("Text properties")));
  // Index 2 is rich text here, and index 2 of the type box below is text mixed with formulas. Only
  // this pair keeps the editor open and drops the "Text properties" page.
  page->TextFormatBox()->setCurrentIndex(2);
  page->ScriptType()->setCurrentIndex(2);
  EXPECT_TRUE(page->TextEditPanel()->isVisible());
  EXPECT_TRUE(page->AddDataFieldButton()->isVisible());
  EXPECT_TRUE(page->AddFormulaButton()->isVisible());
  EXPECT_FALSE(page->FormulaChangePanel()->isVisible());
  EXPECT_FALSE(dialog->ShownPageCaptions().contains(QStringLiteral("Text properties")));
  EXPECT_EQ(page->TextEditor()->toPlainText(), QStringLiteral("abc")) << "rich text keeps its text";
  test::SaveScreenshot(*dialog, QStringLiteral("ElementProperties_DataSourceRichMixed"));

  // The type stays mixed and only the format goes back to plain. That alone brings the page back
  // and swaps the editor for the formula panel, so visibility follows both boxes together.
  page->TextFormatBox()->setCurrentIndex(0);
  EXPECT_TRUE(dialog->ShownPageCaptions().contains(QStringLiteral("Text properties")));
  EXPECT_FALSE(page->TextEditPanel()->isVisible());
  EXPECT_TRUE(page->FormulaChangePanel()->isVisible());
}

TEST_F(ElementPropertiesTest, RemovingTheDisplayFormatStoresTheFormulaWithoutIt) {
  TVisualLabelElement* element =
      Add(eltPolygon, QStringLiteral("#formula#[Amount] Format('0.00')"));
  auto dialog = Open(element);
  TDataSourcePage* page = Data(*dialog);
  EXPECT_TRUE(page->HasDisplayFormat());
  EXPECT_FALSE(page->RemoveFormatButton()->isHidden());
  // Writes to the element straight away: there is no Apply between this call and the check of the
  // stored text. What remains is a bare field, so the field edit shows its name without the
  // brackets.
  page->RemoveDisplayFormat();
  EXPECT_EQ(element->Source()->Text(), QStringLiteral("#formula#[Amount]"));
  EXPECT_TRUE(page->RemoveFormatButton()->isHidden());
  EXPECT_EQ(page->DataFieldEdit()->text(), QStringLiteral("Amount"));
}

// The name typed on the details page serves as a probe. It reaches the element only when the whole
// dialog is applied, so an empty stored name proves that a step applied nothing.
TEST_F(ElementPropertiesTest, FormulaEditorResultAppliesAtOnceAndCancelKeepsEdits) {
  TVisualLabelElement* element = Add(eltPolygon, QStringLiteral("#formula#[A]"));
  QString answer;
  bool accept = false;
  // Stands in for the formula editor. It reads accept and answer by reference, so the test changes
  // the outcome between calls without installing it again. Returning false means cancelled, and
  // text is then left alone.
  InstallDesignerContext(
      {.Editors = {[&](QString& text, TContentType, TVisualLabelElement&, TDataRec*) {
                     if (accept) text = answer;
                     return accept;
                   },
                   {}}});
  auto dialog = Open(element);
  const QString title = dialog->windowTitle();
  auto* details = PageOf<TDetailsPage>(*dialog, PropertyPageIds::Info);
  details->Name()->setText(QStringLiteral("pending"));
  Data(*dialog)->ChangeFormula();  // cancelled
  EXPECT_EQ(details->Name()->text(), QStringLiteral("pending"));
  EXPECT_EQ(element->Source()->Name(), QString());
  EXPECT_EQ(dialog->windowTitle(), title);
  EXPECT_TRUE(dialog->ApplyButton()->isEnabled());

  accept = true;
  answer = QStringLiteral(" #formula#[A] ");  // the same, trimmed: nothing happens
  Data(*dialog)->ChangeFormula();
  EXPECT_EQ(element->Source()->Name(), QString());
  // A formula that really differs is applied at once, and the apply takes the pending name from
  // the other page with it.
  answer = QStringLiteral("#formula#[B] + 1");
  Data(*dialog)->ChangeFormula();
  EXPECT_EQ(element->Source()->Text(), QStringLiteral("#formula#[B] + 1"));
  EXPECT_EQ(element->Source()->Name(), QStringLiteral("pending")) << "the whole dialog applies";
  EXPECT_EQ(dialog->windowTitle(), title);
}

// The dialog is opened on b with three elements selected. The new text is ignored while the name
// is still written, trimmed from " Bee " to "Bee", and it goes to b alone.
TEST_F(ElementPropertiesTest, SeveralSelectedChangesOnlyTheSelectedElementAndNotItsText) {
  TVisualLabelElement* a = Add(eltPolygon, QStringLiteral("a"));
  TVisualLabelElement* b = Add(eltPolygon, QStringLiteral("b"));
  TVisualLabelElement* c = Add(eltPolygon, QStringLiteral("c"));
  auto dialog = Open(b, {a, b, c});
  Data(*dialog)->TextEditor()->setPlainText(QStringLiteral("changed"));
  PageOf<TDetailsPage>(*dialog, PropertyPageIds::Info)->Name()->setText(QStringLiteral(" Bee "));
  dialog->accept();
  EXPECT_EQ(b->Source()->Text(), QStringLiteral("b"));
  EXPECT_EQ(b->Source()->Name(), QStringLiteral("Bee"));
  EXPECT_EQ(a->Source()->Name(), QString());
  EXPECT_EQ(c->Source()->Name(), QString());
}

TEST_F(ElementPropertiesTest, CloseChangesNothingAndOkIsOneUndoStep) {
  TVisualLabelElement* element = Add(eltPolygon, QStringLiteral("text"));
  label->GetDesign()->SetZoom(1);
  TLabelDesigner surface;
  TTemplateUndo undo;
  surface.SetVisualLabel(label.get());
  surface.SetUndoHistory(&undo);
  // Taken after the surface and the history are connected, so anything recorded by that does not
  // count as a step of the dialog.
  const int steps = undo.Count();
  const QString before = Json();

  // Touches four pages, so one undo step has to cover the data source, size and position,
  // visibility and name together. It is shared by both halves of the test: the same edits are
  // first discarded and then confirmed.
  auto edit = [this](TElementProperties& dialog) {
    Data(dialog)->TextEditor()->setPlainText(QStringLiteral("new text"));
    Size(dialog)->Width()->setValue(44);
    Size(dialog)->Left()->setValue(3);
    Visibility(dialog)->SetVisibleItem(2);
    PageOf<TDetailsPage>(dialog, PropertyPageIds::Info)->Name()->setText(QStringLiteral("n"));
  };
  auto closed = Open(element);
  edit(*closed);
  closed->reject();
  EXPECT_EQ(closed->result(), QDialog::Rejected);
  EXPECT_EQ(Json(), before);
  EXPECT_EQ(undo.Count(), steps);

  auto confirmed = Open(element);
  edit(*confirmed);
  confirmed->accept();
  EXPECT_EQ(element->Source()->Width(), 44.0f);
  EXPECT_EQ(element->Source()->Text(), QStringLiteral("new text"));
  EXPECT_EQ(undo.Count(), steps + 1);
  // The result is compared through the label's JSON and not through element, which was obtained
  // before the undo.
  EXPECT_TRUE(surface.Undo());
  EXPECT_EQ(Json(), before);
}

// Which empty elements ask depends on kind, sub style and fill. A text polygon asks even with a
// solid brush, and an ellipse asks only with a clear one, since a filled ellipse shows something
// without any data. Form controls and counters close quietly.
TEST_F(ElementPropertiesTest, EmptyElementAsksForItsDataSourceOnClose) {
  struct Case {
    TElementType type;
    TElementSubStyle subStyle;
    TElementBrushType brush;
    // Only null or not null matters to the test. The name is a label for the reader; the wording
    // expected is picked by element type further down.
    const char* question;  // none: closes without asking
  };
  const Case cases[] = {
      {eltPolygon, essText, ebtSolid, "cMsg697"},   {eltBarcode, essNormal, ebtClear, "cMsg696"},
      {eltEllipse, essNormal, ebtClear, "cMsg697"}, {eltEllipse, essNormal, ebtSolid, nullptr},
      {eltFormControl, essText, ebtClear, nullptr}, {eltCounter, essNormal, ebtClear, nullptr},
  };
  for (const Case& c : cases) {
    TVisualLabelElement* element = Add(c.type);
    element->Source()->SetBrushType(c.brush);
    auto dialog = Open(element, {}, c.subStyle);
    // The recorder is shared by all cases, so questions of the previous one have to go before this
    // one is counted.
    questions->Questions.clear();
    dialog->reject();
    if (c.question == nullptr) {
      EXPECT_TRUE(questions->Questions.isEmpty()) << int(c.type);
      continue;
    }
    // Stops the test when nothing was asked, because the next check reads the first entry.
    ASSERT_EQ(questions->Questions.size(), 1) << int(c.type);
    EXPECT_TRUE(questions->Questions[0].startsWith(
        c.type == eltBarcode ? QStringLiteral("No data source is "
                                              "configured for this barcode")
                             : QStringLiteral("No data source is "
                                              "configured for this text")))
        << questions->Questions[0].toStdString();
  }

  // Yes keeps the dialog open on "Data source"; No closes it; OK applies before asking.
  TVisualLabelElement* element = Add(eltPolygon);
  auto dialog = Open(element, {}, essText);
  dialog->show();
  // Starts on another page, so that the jump to "Data source" after the answer can be seen.
  dialog->ShowPage(QString::fromLatin1(PropertyPageIds::Visibility));
  PageOf<TDetailsPage>(*dialog, PropertyPageIds::Info)->Name()->setText(QStringLiteral("kept"));
  questions->Answers = {mrOk};
  dialog->accept();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->CurrentPageId(), QString::fromLatin1(PropertyPageIds::Data));
  // The name is already stored although the dialog is still open: OK applies first and asks
  // afterwards.
  EXPECT_EQ(element->Source()->Name(), QStringLiteral("kept"));
  // Closing this way still counts as OK, so the result is Accepted even though the question was
  // answered with No.
  questions->Answers = {mrNo};
  dialog->accept();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(ElementPropertiesTest, AnchorsOfferOtherElementsAndReportALoopback) {
  TVisualLabelElement* a = Add(eltPolygon, QStringLiteral("a"));
  TVisualLabelElement* b = Add(eltPolygon, QStringLiteral("b"));
  auto dialog = Open(a);
  // Reads the controls of one side as a group: the anchor kind, the element it refers to and the
  // offset.
  const auto& left = Size(*dialog)->Anchor(TSizeAndPositionPage::sideLeft);
  ASSERT_EQ(left.Element->count(), 1) << "the element itself is not offered";
  EXPECT_EQ(left.Element->itemData(0).toUInt(), b->Source()->ID());
  EXPECT_TRUE(left.Element->isHidden());
  // Index 3 anchors to the far edge of another element: its right edge for the left side, its
  // bottom edge for the top side. Only such a kind needs an element, so the box appears now.
  left.Kind->setCurrentIndex(3);
  EXPECT_FALSE(left.Element->isHidden());
  left.Element->setCurrentIndex(0);
  left.Offset->setValue(2);
  dialog->Apply();
  EXPECT_EQ(a->Source()->AnchorLeftType(), oatObjectRight);
  EXPECT_EQ(a->Source()->AnchorLeftObjectID(), static_cast<int>(b->Source()->ID()));
  EXPECT_FLOAT_EQ(a->Source()->AnchorMargins().Left, 2);
  EXPECT_TRUE(questions->Questions.isEmpty());

  // Anchors b back to a behind the dialog's back, which closes the ring a to b to a. The next
  // apply finds it though nothing was edited in the dialog.
  b->Source()->SetAnchorLeftType(oatObjectRight);
  b->Source()->SetAnchorLeftObjectID(static_cast<int>(a->Source()->ID()));
  dialog->Apply();
  ASSERT_EQ(questions->Questions.size(), 1);
  EXPECT_TRUE(questions->Questions[0].startsWith(QStringLiteral("A loopback was detected.")));
  // The loopback is reported but not undone: a keeps its anchor to b.
  EXPECT_EQ(a->Source()->AnchorLeftObjectID(), static_cast<int>(b->Source()->ID()));

  // An anchor to a deleted element shows its kind, no element, and keeps the stored ID.
  TVisualLabelElement* c = Add(eltPolygon, QStringLiteral("c"));
  c->Source()->SetAnchorTopType(oatObjectBottom);
  c->Source()->SetAnchorTopObjectID(99);
  auto other = Open(c);
  const auto& top = Size(*other)->Anchor(TSizeAndPositionPage::sideTop);
  EXPECT_EQ(top.Kind->currentIndex(), 3);
  EXPECT_EQ(top.Element->currentIndex(), -1);
  // The element box has no selection (-1) here. Applying must not take that for a choice, or the
  // stored ID 99 would be lost.
  other->Apply();
  EXPECT_EQ(c->Source()->AnchorTopObjectID(), 99);
}

// The display is rounded: 0.5 mm is 0.019685 inch and shows as 0.01969, which read back would give
// about 0.50013 mm. An untouched field therefore has to keep the stored value and not be converted
// back from what it shows. A typed 3 cm is stored as 30 mm.
TEST_F(ElementPropertiesTest, LengthsShowInTheUserUnitAndKeepTheStoredValue) {
  struct Case {
    TUnitOfLength unit;
    // Used for the left edge, which is what the test checks. The width only follows it.
    float widthMm;
    const char* shown;
    double typed;  // 0: left as shown
    float storedMm;
  };
  const Case cases[] = {
      {uolInch, 0.5f, "0.01969", 0, 0.5f},
      {uolCM, 25, "2.500", 0, 25},
      {uolCM, 25, "2.500", 3, 30},
      {uolMM, 12.3456f, "12.346", 0, 12.3456f},
  };
  for (const Case& c : cases) {
    objects.Settings().UserSettings.UnitOfLengthClass.SetUnitOfLength(c.unit);
    TVisualLabelElement* element = Add(eltPolygon, QStringLiteral("x"));
    element->Source()->SetLeft(c.widthMm);
    // A width below 1 mm would be refused on apply, so the 0.5 mm case gets a width of 1 and only
    // its left edge stays small.
    element->Source()->SetWidth(std::max(c.widthMm, 1.0f));
    auto dialog = Open(element);
    TLengthSpinEdit* leftEdit = Size(*dialog)->Left();
    EXPECT_EQ(leftEdit->cleanText(), QString::fromLatin1(c.shown)) << c.shown;
    if (c.typed != 0) leftEdit->setValue(c.typed);
    dialog->Apply();
    EXPECT_FLOAT_EQ(element->Source()->Left(), c.storedMm) << c.shown;
  }
  objects.Settings().UserSettings.UnitOfLengthClass.SetUnitOfLength(uolMM);
}

// The spin edits accept values outside the range, and the check comes with the apply. The refusal
// names the side at fault and its limits, stores neither side and leaves the dialog open.
TEST_F(ElementPropertiesTest, ASizeThatCannotBePrintedIsRefusedWithTheLimits) {
  struct Case {
    double width;
    double height;
    const char* refusal;  // none: taken
  };
  const Case cases[] = {
      {30, -5, "The height must be between 1 and 3276.7 mm."},
      {30, 99999999, "The height must be between 1 and 3276.7 mm."},
      {5000, 12, "The width must be between 1 and 3276.7 mm."},
      {40, 20, nullptr},
  };
  for (const Case& c : cases) {
    TVisualLabelElement* element = Add(eltPolygon, QStringLiteral("x"));
    auto dialog = Open(element);
    Size(*dialog)->Width()->setValue(c.width);
    Size(*dialog)->Height()->setValue(c.height);
    questions->Questions.clear();
    // OK applies; a refusal keeps the dialog open on the size it had.
    dialog->done(QDialog::Accepted);
    const bool refused = c.refusal != nullptr;
    EXPECT_EQ(questions->Questions,
              refused ? QStringList{QString::fromLatin1(c.refusal)} : QStringList())
        << c.width << " x " << c.height;
    // A refused OK never finishes the dialog, so its result is still the initial 0.
    EXPECT_EQ(dialog->result(), refused ? 0 : int(QDialog::Accepted)) << c.height;
    // 30 and 12 are the size given by Add, so a refusal has to leave exactly these in place.
    EXPECT_FLOAT_EQ(element->Source()->Width(), refused ? 30 : float(c.width)) << c.width;
    EXPECT_FLOAT_EQ(element->Source()->Height(), refused ? 12 : float(c.height)) << c.height;
    if (refused) {
      // The control is set back too: it shows the stored 12 mm again and not the refused entry.
      EXPECT_DOUBLE_EQ(Size(*dialog)->Height()->Mm(), 12) << c.height;
    }
    if (c.height == -5) {
      dialog->ShowPage(QString::fromLatin1(PropertyPageIds::SizeAndPosition));
      test::SaveScreenshot(*dialog, QStringLiteral("ElementProperties_SizeRefused"));
    }
  }
}

TEST_F(ElementPropertiesTest, LineHidesHeightAndLayerPastTheEndIsRepaired) {
  TVisualLabelElement* line = Add(eltLine, QStringLiteral("x"));
  // The index lies past the last layer. Opening the dialog sets it to 0 in the element itself; no
  // Apply runs before the check below.
  line->Source()->SetLayerIndex(5);
  auto dialog = Open(line);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  dialog->ShowPage(QString::fromLatin1(PropertyPageIds::SizeAndPosition));
  EXPECT_FALSE(Size(*dialog)->Height()->isVisible());
  EXPECT_FALSE(Size(*dialog)->HeightLabel()->isVisible());
  EXPECT_TRUE(Size(*dialog)->Width()->isVisible());
  EXPECT_EQ(line->Source()->LayerIndex(), 0);
  EXPECT_EQ(Size(*dialog)->Layer()->currentIndex(), 0);

  TVisualLabelElement* box = Add(eltPolygon, QStringLiteral("x"));
  box->Source()->SetFlipType(6);
  auto other = Open(box);
  // The list position is not the stored value. The stored 6 stands at index 2, and choosing index
  // 3 stores 2, so the two must be mapped and never copied across.
  EXPECT_EQ(Size(*other)->FlipType()->currentIndex(), 2);
  Size(*other)->FlipType()->setCurrentIndex(3);
  other->Apply();
  EXPECT_EQ(box->Source()->FlipType(), 2);
}

TEST_F(ElementPropertiesTest, VisibilityItemsRoundTrip) {
  TVisualLabelElement* element = Add(eltPolygon, QStringLiteral("x"));
  {
    // Each dialog lives in its own block, so the second one can learn the item only from what the
    // first stored in the element.
    auto dialog = Open(element);
    EXPECT_EQ(Visibility(*dialog)->VisibleItem(), 0);
    Visibility(*dialog)->SetVisibleItem(2);
    dialog->accept();
  }
  EXPECT_TRUE(element->Source()->ConditionalVisibility());
  // Item 2 has no field of its own in the element: it is saved as a fixed formula text and
  // recognised by it on loading. The page then reports an empty formula, "#formula#", so the
  // placeholder does not turn up as if the user had written it.
  EXPECT_EQ(element->Source()->ConditionalVisibilityFormula(),
            QStringLiteral("#formula#<ConditionalVisibility_IfNotEmptyAndNotZero>"));
  {
    auto dialog = Open(element);
    EXPECT_EQ(Visibility(*dialog)->VisibleItem(), 2);
    EXPECT_EQ(Visibility(*dialog)->ConditionalVisibilityFormula(), QStringLiteral("#formula#"));
    EXPECT_TRUE(Visibility(*dialog)->ConditionsPanel()->isHidden());

    // Item 1 takes its formula from the formula editor, which applies at once.
    InstallDesignerContext(
        {.Editors = {[](QString& text, TContentType, TVisualLabelElement&, TDataRec*) {
                       text = QStringLiteral("#formula#[Qty] > 0");
                       return true;
                     },
                     {}}});
    Visibility(*dialog)->SetVisibleItem(1);
    // Item 1 is the one with a formula of its own, so only now does the conditions panel appear.
    EXPECT_FALSE(Visibility(*dialog)->ConditionsPanel()->isHidden());
    Visibility(*dialog)->ChangeFormula();
    EXPECT_EQ(element->Source()->ConditionalVisibilityFormula(),
              QStringLiteral("#formula#[Qty] > 0"));
    EXPECT_EQ(Visibility(*dialog)->VisibleItem(), 1);

    // Item 0 turns the condition off. Applying it also resets the formula to the bare marker, so
    // [Qty] > 0 does not remain behind in the element.
    Visibility(*dialog)->SetVisibleItem(0);
    dialog->Apply();
    EXPECT_FALSE(element->Source()->ConditionalVisibility());
    EXPECT_EQ(element->Source()->ConditionalVisibilityFormula(), QStringLiteral("#formula#"));
  }
}

}  // namespace
}  // namespace kp
