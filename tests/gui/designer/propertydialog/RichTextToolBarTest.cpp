// The rich-text tool bar and the character tools of the data source page: formatting reaches
// the stored RTF and comes back from it, RTF goes to and comes from the clipboard, and the
// currency symbol is typed in where the cursor stands.
#include "foundation/Fonts.h"
#include "foundation/UserInteraction.h"
#include "gui/designer/DesignerContext.h"
#include "gui/designer/propertydialog/DataSourcePage.h"
#include "gui/designer/propertydialog/ElementProperties.h"
#include "gui/designer/propertydialog/ElementPropertyPage.h"
#include "gui/designer/propertydialog/RichTextToolBar.h"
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

#include <QAbstractButton>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace kp {
namespace {

// A clipboard of its own.
class TClipboardInteraction : public THeadlessUserInteraction {
 public:
  // Answers at once with mrOk, so no test waits for a person, and keeps the text for a look at
  // what was asked.
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    Questions.append(record->Txt);
    return mrOk;
  }
  QString GetClipboardText() override { return Clipboard; }
  // The text stays in a member, so the tests neither read nor change the clipboard of the desktop
  // they run on, and can set and inspect it directly.
  bool SetClipboardText(const QString& text) override {
    Clipboard = text;
    return true;
  }
  QString Clipboard;
  QStringList Questions;
};

// Gives each test a fresh label with one polygon element, whose text the data source page edits.
// The tests fill in the text before they call Open.
class RichTextToolBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultFontName(QStringLiteral("Liberation Sans"));
    SetDefaultFontFamily(QStringLiteral("Liberation Sans"));
    auto interaction = std::make_unique<TClipboardInteraction>();
    // The plain pointer is taken before ownership moves to the core objects and is valid as long
    // as they hold the interaction.
    clipboard = interaction.get();
    objects.UserInteraction(std::move(interaction));
    objects.Settings();
    label = std::make_unique<TVisualLabel>();
    test::SetOneLabelPerPage(label->Designs().First()->ActualPrintSettings(), 60, 30);
    // Has to come before GetDesign, whose result is dereferenced on the next line.
    label->CreateVisualDesigns();
    TVisualDesign& design = *label->GetDesign();
    auto made = test::NewPlainElement(*design.Source, eltPolygon, 5, 5, 40, 12,
                                      QStringLiteral("Liberation Sans"));
    TLabelElement* added = design.Source->Elements().Add(std::move(made));
    // An element exists twice: the template part belongs to the design's source, the visual part
    // refers to it and belongs to the visual elements. The fixture keeps a plain pointer to the
    // visual one.
    element =
        design.VisualElements->Add(std::make_unique<TVisualLabelElement>(added, &design, false));
  }
  // Takes back the context a test may have installed, also when the test stopped at a failed
  // assertion, so that its callbacks do not reach the next test.
  void TearDown() override { InstallDesignerContext({}); }

  // Each call builds a new dialog from the element's current state, with this element as both the
  // whole selection and the focused one.
  std::unique_ptr<TElementProperties> Open() {
    return std::make_unique<TElementProperties>(std::vector<TVisualLabelElement*>{element}, element,
                                                essNormal, nullptr, false);
  }
  // Gives null when the dialog has no such page or the page is of another class.
  static TDataSourcePage* DataPage(TElementProperties& dialog) {
    return dynamic_cast<TDataSourcePage*>(dialog.Page(QString::fromLatin1(PropertyPageIds::Data)));
  }

  // Declared first and so destroyed last, after the label that was built on top of it.
  test::TTestCoreObjects objects;
  TClipboardInteraction* clipboard = nullptr;
  std::unique_ptr<TVisualLabel> label;
  TVisualLabelElement* element = nullptr;
};

TEST_F(RichTextToolBarTest, FormattingIsStoredAsRtfAndReadBack) {
  // The format is set along with the text, so that the page treats the string as RTF and shows the
  // words, not the markup.
  element->Source()->SetTextFormat(etfRTF);
  element->Source()->SetText(
      QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}"
                     "\\pard plain {\\b bold} words\\par second line}"));
  {
    // The dialog lives in a block of its own: the second one below can only know what Apply wrote
    // into the element.
    auto dialog = Open();
    TDataSourcePage* page = DataPage(*dialog);
    ASSERT_NE(page, nullptr);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    dialog->ShowPage(QString::fromLatin1(PropertyPageIds::Data));
    EXPECT_TRUE(page->RichTextToolBarPanel()->isVisible());
    QTextEdit* editor = page->TextEditor();
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("plain bold words\nsecond line"));
    // The bar follows the selection: inside "bold" the bold button is down.
    QTextCursor cursor = editor->textCursor();
    // "plain " fills positions 0 to 5 and "bold" 6 to 9, so position 8 lies between the "o" and
    // the "l", well inside the bold run. The cursor is a copy, and the editor follows it only once
    // it is set back.
    cursor.setPosition(8);
    editor->setTextCursor(cursor);
    TRichTextToolBar* bar = page->RichTextToolBar();
    EXPECT_TRUE(bar->Button("btnRTF_FontBold")->isChecked());
    // "plain" italic and red, the second line centred and bulleted.
    cursor.setPosition(0);
    // Keeping the anchor at 0 while moving to 5 selects exactly "plain"; the italic button and the
    // font size both work on that selection.
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    bar->Button("btnRTF_FontItalic")->click();
    bar->FontSize()->setCurrentText(QStringLiteral("14"));
    // Moving without keeping the anchor drops the selection and puts the cursor in the last
    // paragraph, so alignment and bullet apply to "second line" alone.
    cursor.movePosition(QTextCursor::End);
    editor->setTextCursor(cursor);
    bar->Button("btnRTF_CenterAlign")->click();
    bar->Button("btnRTF_FontBullets")->click();
    test::SaveScreenshot(*dialog, QStringLiteral("ElementProperties_RichText"));
    ASSERT_TRUE(dialog->Apply());
  }
  const QString stored = element->Source()->Text();
  EXPECT_TRUE(stored.startsWith(QStringLiteral("{\\rtf1"))) << stored.toStdString();
  // Two orders of the control words are accepted. RTF counts font size in half points, so 14
  // points appear as \\fs28.
  EXPECT_TRUE(stored.contains(QStringLiteral("\\i\\b")) ||
              stored.contains(QStringLiteral("\\fs28\\i")))
      << stored.toStdString();
  // \\qc is RTF's control word for a centred paragraph.
  EXPECT_TRUE(stored.contains(QStringLiteral("\\qc"))) << stored.toStdString();
  // Opened again, the formatting is there.
  auto dialog = Open();
  QTextDocument& document = *DataPage(*dialog)->TextEditor()->document();
  // The first fragment of the first block is "plain", as its format differs from that of the text
  // behind it.
  const QTextCharFormat first = document.begin().begin().fragment().charFormat();
  EXPECT_TRUE(first.fontItalic());
  EXPECT_EQ(qRound(first.fontPointSize()), 14);
  // Masked, because the alignment value can hold vertical flags as well.
  EXPECT_EQ(document.lastBlock().blockFormat().alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  // The word occurs once, so the round trip has not doubled any text.
  EXPECT_EQ(document.toPlainText().count(QStringLiteral("bold")), 1);
}

TEST_F(RichTextToolBarTest, ClipboardTakesAndGivesRtfAndTheCurrencySymbolIsTypedIn) {
  element->Source()->SetTextFormat(etfRTF);
  element->Source()->SetText(QStringLiteral("{\\rtf1 start}"));
  TDesignerContext context;
  // Stands in for the picker window: it fills in the euro sign and returns true, as if the user
  // had chosen it.
  context.CurrencySymbolPicker = [](QString&, QString& symbol) {
    symbol = QStringLiteral("\u20AC");
    return true;
  };
  InstallDesignerContext(context);
  auto dialog = Open();
  TDataSourcePage* page = DataPage(*dialog);
  TRichTextToolBar* bar = page->RichTextToolBar();
  QTextEdit* editor = page->TextEditor();
  QTextCursor cursor = editor->textCursor();
  // The symbol goes in at the cursor, so the cursor is put behind "start" first.
  cursor.movePosition(QTextCursor::End);
  editor->setTextCursor(cursor);
  dialog->findChild<QPushButton*>(QStringLiteral("btnAddCurrency"))->click();
  EXPECT_EQ(editor->toPlainText(), QStringLiteral("start\u20AC"));

  // RTF source on the clipboard becomes formatted text, not its source.
  clipboard->Clipboard = QStringLiteral("{\\rtf1{\\b  strong}}");
  bar->Button("btnRTF_Paste")->click();
  // In "\\b  strong" the first space only ends the control word and the second is text, which is
  // why one space stands before the pasted word.
  EXPECT_EQ(editor->toPlainText(), QStringLiteral("start\u20AC strong"));
  bar->Button("btnRTF_Copy")->click();
  EXPECT_TRUE(clipboard->Clipboard.startsWith(QStringLiteral("{\\rtf1")));
  EXPECT_TRUE(clipboard->Clipboard.contains(QStringLiteral("\\u8364?")));
  // The pasted word keeps its bold run.
  EXPECT_TRUE(clipboard->Clipboard.contains(
      QRegularExpression(QStringLiteral(R"(\\b(\\[a-z]+\d*)* +strong)"))))
      << clipboard->Clipboard.toStdString();
  // The copy reads back as the same text.
  QTextDocument copy;
  // ReadRtf fills the document and returns a text that is empty when reading succeeded. The
  // comparison with the editor also shows that Copy, used without a selection, took the whole
  // text.
  EXPECT_TRUE(TRichTextToolBar::ReadRtf(clipboard->Clipboard, copy).isEmpty());
  EXPECT_EQ(copy.toPlainText(), editor->toPlainText());
}

}  // namespace
}  // namespace kp
