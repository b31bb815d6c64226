// The print data entry window: its rows, OK writing the record (the print quantity trimmed,
// values as typed, fields the catalogue lacks skipped), Cancel leaving it untouched, and the
// designer's print windows that the print operation asks through.
#include "PrintWindowsTestFixture.h"

#include "support/Screenshot.h"

#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/data/FieldProps.h"
#include "print/PrintContext.h"
#include "print/job/PrintWindows.h"
#include "gui/printing/windows/DesignerPrintWindows.h"
#include "gui/printing/windows/frmPrintDataEntryWindow.h"

#include <QTableWidget>
#include <QTest>

namespace kp {

namespace {

using test::PrintWindowsTest;

// Drives the print data entry window directly, through its static Execute and through the print
// windows hook, then checks what reached the record. SetUp prepares two catalogue fields, one
// field outside the catalogue, a label with one default and a record with one known value. Tests
// that run the window modally queue a callback with WhenModal before the blocking call; the
// callback edits cells and closes the window. Column 0 of the list holds captions and column 1
// values, and the print quantity, when asked for, takes row 0 and shifts the fields down by one.
class PrintDataEntryTest : public PrintWindowsTest {
 protected:
  // The base SetUp must run first, since the catalogue in objects and the label helper are used
  // right after it.
  void SetUp() override {
    PrintWindowsTest::SetUp();
    TAllFieldsMain& fields = objects.Fields();
    name = fields.GetOrAddField(QStringLiteral("EntryName"), "", ptString, fptTemplateVar);
    name->Caption = QStringLiteral("Name");
    // This field gets no caption, so its row falls back to the field name, EntryCode.
    code = fields.GetOrAddField(QStringLiteral("EntryCode"), "", ptString, fptTemplateVar);
    // Named but never added through GetOrAddField, so the window can show a row for it while OK
    // has no catalogue field to write to.
    unknown.SetTemplateVarName(QStringLiteral("NotInCatalogue"));
    label = LabelWithDesigns({dtLabel});
    // The window title takes the bare file name from this path: /labels/Shipping.ktpl gives
    // “Shipping”.
    label->SetLocation(QStringLiteral("/labels/Shipping.ktpl"));
    label->PrintDataEntrySettings().UserDefinedFields.AddField(QStringLiteral("EntryCode"),
                                                               QStringLiteral("C-17"));
    // A known earlier value lets the Cancel test tell an untouched record from an overwritten one.
    record.SetValue(name, QStringLiteral("before"));
  }

  // Every row needs an item in the given column, because QTableWidget returns null for a cell that
  // was never filled.
  QStringList Column(const TfrmPrintDataEntryWindow& window, int column) const {
    QStringList texts;
    for (int row = 0; row < window.List()->rowCount(); ++row)
      texts << window.List()->item(row, column)->text();
    return texts;
  }
  QString Value(TFieldProps* field) const { return record.GetValue(field).toString(); }

  TFieldProps* name = nullptr;
  TFieldProps* code = nullptr;
  TFieldProps unknown;
  std::unique_ptr<TVisualLabel> label;
  TDataRec record;
};

TEST_F(PrintDataEntryTest, RowsAndCaption) {
  TfrmPrintDataEntryWindow window({name, code, &unknown}, record, *label, true,
                                  QStringLiteral("  3 "));
  EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Data entry is required to print “Shipping”"));
  // Row 1 expects an empty value although the record already holds "before" for that field: the
  // window does not prefill from the record.
  EXPECT_EQ(Column(window, 0),
            QStringList({"Print quantity", "Name", "EntryCode", "NotInCatalogue"}));
  // The default print quantity trimmed; a field's default from the label's data-entry fields.
  EXPECT_EQ(Column(window, 1), QStringList({"3", "", "C-17", ""}));
  EXPECT_FALSE(window.List()->item(1, 0)->flags() & Qt::ItemIsEditable);
  window.List()->item(1, 1)->setText(QStringLiteral("Ann Smith"));
  window.show();
  test::SaveScreenshot(window, QStringLiteral("print-data-entry-window"));
}

TEST_F(PrintDataEntryTest, OkFillsTheRecord) {
  TfrmPrintDataEntryWindow window({name, code, &unknown}, record, *label, true,
                                  QStringLiteral("1"));
  window.List()->item(0, 1)->setText(QStringLiteral("  12  "));
  window.List()->item(1, 1)->setText(QStringLiteral("  Ann  "));
  window.List()->item(3, 1)->setText(QStringLiteral("lost"));
  const int before = record.ValuesCount();
  window.btnOKClick();
  EXPECT_EQ(window.result(), int(QDialog::Accepted));
  EXPECT_EQ(Value(objects.Fields().PrintQuantity), QStringLiteral("12"));
  EXPECT_EQ(Value(name), QStringLiteral("  Ann  "));
  EXPECT_EQ(Value(code), QStringLiteral("C-17"));
  EXPECT_FALSE(record.IsValueExists(&unknown));
  // Only the print quantity and EntryCode are new entries. EntryName already had a value and is
  // replaced, and the unknown field adds nothing.
  EXPECT_EQ(record.ValuesCount(), before + 2);
}

TEST_F(PrintDataEntryTest, TwoFieldsWithOneCaptionKeepTheirOwnValues) {
  code->Caption = QStringLiteral("Name");
  // Without the quantity row the fields start at row 0. Both rows read "Name", so values must be
  // matched to fields by row, not by caption.
  TfrmPrintDataEntryWindow window({name, code}, record, *label, false, QString());
  window.List()->item(0, 1)->setText(QStringLiteral("first"));
  window.List()->item(1, 1)->setText(QStringLiteral("second"));
  window.btnOKClick();
  EXPECT_EQ(Value(name), QStringLiteral("first"));
  EXPECT_EQ(Value(code), QStringLiteral("second"));
}

TEST_F(PrintDataEntryTest, ExecuteOkCancelAndTheEmptyList) {
  // Cancel and Escape leave the record as it was.
  for (int key : {int(Qt::Key_Escape), 0}) {
    // Queued before Execute, which does not return until the window closes.
    test::WhenModal<TfrmPrintDataEntryWindow>([key](TfrmPrintDataEntryWindow& w) {
      w.List()->item(1, 1)->setText(QStringLiteral("typed"));
      if (key)
        QTest::keyClick(&w, Qt::Key(key));
      else
        w.reject();
    });
    EXPECT_EQ(
        TfrmPrintDataEntryWindow::Execute({name}, record, 0, QStringLiteral("1"), true, *label),
        mrCancel);
    EXPECT_EQ(Value(name), QStringLiteral("before"));
    EXPECT_FALSE(record.IsValueExists(objects.Fields().PrintQuantity));
  }

  // Typing into the cell and Ctrl+Enter: the open edit is taken.
  test::WhenModal<TfrmPrintDataEntryWindow>([](TfrmPrintDataEntryWindow& w) {
    QTableWidget* list = w.List();
    list->setCurrentCell(0, 1);
    list->edit(list->currentIndex());
    QWidget* editor = list->indexWidget(list->currentIndex());
    ASSERT_NE(editor, nullptr);
    // Selecting everything first makes "Bob" replace whatever the editor holds instead of adding
    // to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("Bob"));
    // Sent to the window while the cell editor is still open, so accepting has to commit the
    // pending text before the values are read.
    QTest::keyClick(&w, Qt::Key_Return, Qt::ControlModifier);
  });
  EXPECT_EQ(TfrmPrintDataEntryWindow::Execute({name}, record, 0, QString(), false, *label), mrOk);
  EXPECT_EQ(Value(name), QStringLiteral("Bob"));

  // No fields and no print quantity row: an empty list, and OK changes nothing.
  const int before = record.ValuesCount();
  test::WhenModal<TfrmPrintDataEntryWindow>([](TfrmPrintDataEntryWindow& w) {
    EXPECT_EQ(w.List()->rowCount(), 0);
    w.btnOKClick();
  });
  // The default quantity "1" is passed but its row is switched off, so it must not reach the
  // record either.
  EXPECT_EQ(TfrmPrintDataEntryWindow::Execute({}, record, 0, QStringLiteral("1"), false, *label),
            mrOk);
  EXPECT_EQ(record.ValuesCount(), before);
  EXPECT_EQ(Value(name), QStringLiteral("Bob"));
}

TEST_F(PrintDataEntryTest, AWindowModeAsksThroughTheDataEntryWindow) {
  // The closing check relies on this starting state: the hook has to return to null once the mode
  // ends.
  ASSERT_EQ(PrintContext().PrintWindows, nullptr);
  // Starts at a value other than mrOk, so the check after the run fails if the callback was never
  // called.
  int seenResult = -1;
  RunWithDesignerPrintWindows([&] {
    IPrintWindows* windows = PrintWindows();
    ASSERT_NE(windows, nullptr);
    // Without a preview window installed before, the preview gives the headless answers.
    EXPECT_FALSE(windows->PreviewIsShowing());
    EXPECT_FALSE(windows->ShowPreview(-1).isEmpty());
    test::WhenModal<TfrmPrintDataEntryWindow>([](TfrmPrintDataEntryWindow& w) {
      // The hook leads to the same OK handling, so " 4 " is stored as "4".
      w.List()->item(0, 1)->setText(QStringLiteral(" 4 "));
      w.List()->item(1, 1)->setText(QStringLiteral("From the hook"));
      w.btnOKClick();
    });
    seenResult =
        windows->ExecutePrintDataEntryWindow({name}, record, *label, true, QStringLiteral("1"), 0);
  });
  EXPECT_EQ(seenResult, mrOk);
  EXPECT_EQ(Value(name), QStringLiteral("From the hook"));
  EXPECT_EQ(Value(objects.Fields().PrintQuantity), QStringLiteral("4"));
  // After the mode the windows installed before are back.
  EXPECT_EQ(PrintContext().PrintWindows, nullptr);
}

}  // namespace

}  // namespace kp
