// The print options window: each control writes its user setting at once, the printer rule and
// the printer list, reloading at activation, and the modal results of its buttons.
#include "PrintWindowsTestFixture.h"

#include "support/Screenshot.h"

#include "model/settings/UserSettings.h"
#include "print/settings/PrintSettings.h"
#include "gui/printing/windows/frmPrintOptionsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

namespace kp {

namespace {

using test::PrintWindowsTest;

// Compares each setting with the value it had before the click, not with a fixed true or false, so
// the test holds whatever the defaults are. The second click puts the setting back, so each case
// leaves the settings as it found them.
TEST_F(PrintWindowsTest, OptionBoxesWriteTheirUserSettings) {
  TfrmPrintOptionsWindow window(nullptr);
  struct Case {
    QCheckBox* box;
    // A pointer to member: `User().*c.setting` reads the live field at each check, where a copied
    // bool would not show what the click wrote.
    bool TUserSettings::*setting;
  };
  const Case cases[] = {
      {window.ClearMarksBox(), &TUserSettings::ClearMarksForPrintingAfterPrinting},
      {window.PrintAllOpenLabelsBox(), &TUserSettings::PrintAllOpenLabels},
      {window.GroupPagesBox(), &TUserSettings::GroupByLabelTemplate},
      {window.PauseBox(), &TUserSettings::PauseBeforePrintingEachRecord},
      {window.SelectedDesignOnlyBox(), &TUserSettings::PrintSelectedDesignOnly},
  };
  for (const Case& c : cases) {
    const bool before = User().*c.setting;
    EXPECT_EQ(c.box->isChecked(), before) << c.box->text().toStdString();
    c.box->click();
    EXPECT_EQ(User().*c.setting, !before) << c.box->text().toStdString();
    c.box->click();
    EXPECT_EQ(User().*c.setting, before) << c.box->text().toStdString();
  }
  EXPECT_TRUE(window.PauseBox()->toolTip().startsWith(QStringLiteral("Pauses after printing")));
}

TEST_F(PrintWindowsTest, PrinterRuleAndSelectedPrinter) {
  // Set before the window is built, since index 2 and the hidden printer box are checked without
  // showing or activating it.
  User().UsePrinterSelectMethodFromLabel = false;
  User().PrinterSelectMethod = psmAlwaysDefault;
  TfrmPrintOptionsWindow window(nullptr);
  QComboBox* rule = window.PrinterSelectMethodBox();
  QComboBox* printer = window.SelectedPrinterBox();
  EXPECT_EQ(rule->currentIndex(), 2);
  EXPECT_TRUE(printer->isHidden());

  struct Case {
    int entry;
    bool fromLabel;
    int method;
    bool printerShown;
  };
  // Entry 0 keeps the method stored before it.
  const Case cases[] = {{3, false, psmSelected, true},
                        {0, true, psmSelected, false},
                        {1, false, psmLastUsed, false},
                        {0, true, psmLastUsed, false},
                        {2, false, psmAlwaysDefault, false}};
  // The order of the rows matters, because the stored method carries over from row to row. Row 2
  // picks entry 0 and still expects psmSelected, which row 1 stored; row 4 expects psmLastUsed
  // from row 3.
  for (const Case& c : cases) {
    rule->setCurrentIndex(c.entry);
    EXPECT_EQ(User().UsePrinterSelectMethodFromLabel, c.fromLabel) << c.entry;
    EXPECT_EQ(User().PrinterSelectMethod, c.method) << c.entry;
    // isHidden gives the box's own state. isVisible would be false in every row here, as the
    // window itself is not shown.
    EXPECT_EQ(!printer->isHidden(), c.printerShown) << c.entry;
  }

  // The installed printers, then the built-in ones; a built-in display name maps back to its
  // internal name, and the text is trimmed.
  const QStringList builtIn = TPrintSettings::GetBuiltInPrintersForShow();
  ASSERT_FALSE(builtIn.isEmpty());
  // The 2 stands for the fixture's Office and Shipping, so the built-in names start at index 2.
  // This is an ASSERT because the items are read by index below.
  ASSERT_EQ(printer->count(), 2 + builtIn.size());
  EXPECT_EQ(printer->itemText(0), QStringLiteral("Office"));
  EXPECT_EQ(printer->itemText(2), builtIn.front());
  rule->setCurrentIndex(3);
  printer->setCurrentIndex(1);
  EXPECT_EQ(User().SelectedPrinter, QStringLiteral("Shipping"));
  // Blanks around the name match no list entry, so this goes in as typed text. It has to be
  // trimmed first and then mapped to the internal name.
  printer->setCurrentText(QStringLiteral("  ") + builtIn.front() + QStringLiteral(" "));
  EXPECT_EQ(User().SelectedPrinter, TPrintSettings::GetPrinterNameFromNameForShow(builtIn.front()));
  // Makes sure the check above proves something: if both names were the same, it would pass
  // without any mapping.
  EXPECT_NE(User().SelectedPrinter, builtIn.front());
}

TEST_F(PrintWindowsTest, ActivationReloadsAndKeepsAPrinterNoLongerInstalled) {
  User().UsePrinterSelectMethodFromLabel = false;
  User().PrinterSelectMethod = psmSelected;
  User().SelectedPrinter = QStringLiteral("Removed queue");
  TfrmPrintOptionsWindow window(nullptr);
  // Replaced before the window is shown, so that the result does not depend on the default printer
  // of the machine running the test.
  window.DefaultPrinterName = [] { return QStringLiteral("Shipping"); };
  window.show();
  EXPECT_EQ(window.SelectedPrinterBox()->currentText(), QStringLiteral("Removed queue"));
  EXPECT_FALSE(window.SelectedPrinterBox()->isHidden());
  // Showing the window must not replace the stored name with one from the list, although the
  // fixture's printer list does not hold it.
  EXPECT_EQ(User().SelectedPrinter, QStringLiteral("Removed queue"));

  // Settings changed elsewhere, a queue added meanwhile: the next activation shows them.
  User().SelectedPrinter.clear();
  User().PrintAllOpenLabels = true;
  User().UsePrinterSelectMethodFromLabel = true;
  // The fixture's ReadPrinterNames returns this list as it stands at each call, so the new queue
  // appears as soon as the window reads the names again.
  installedPrinters << QStringLiteral("New queue");
  // Sent by hand, so the test needs no window manager to change the active window. sendEvent
  // returns after the event is handled, so the checks can follow at once.
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&window, &activate);
  EXPECT_TRUE(window.PrintAllOpenLabelsBox()->isChecked());
  EXPECT_EQ(window.PrinterSelectMethodBox()->currentIndex(), 0);
  EXPECT_TRUE(window.SelectedPrinterBox()->isHidden());
  EXPECT_GE(window.SelectedPrinterBox()->findText(QStringLiteral("New queue")), 0);
  // An empty stored printer leaves the default printer selected; reloading writes nothing.
  EXPECT_EQ(window.SelectedPrinterBox()->currentText(), QStringLiteral("Shipping"));
  // The box now shows Shipping, but that selection came from the reload and not from the user, so
  // it must not reach the setting.
  EXPECT_TRUE(User().SelectedPrinter.isEmpty());

  // Brings the printer box back into view for the screenshot, since the activation above left it
  // hidden.
  User().UsePrinterSelectMethodFromLabel = false;
  User().PrinterSelectMethod = psmSelected;
  QApplication::sendEvent(&window, &activate);
  test::SaveScreenshot(window, QStringLiteral("print-options-window"));
}

TEST_F(PrintWindowsTest, OptionsWindowResults) {
  struct Case {
    const char* name;
    std::function<void(TfrmPrintOptionsWindow&)> press;
    int expected;
  };
  const Case cases[] = {
      {"external PDF", [](TfrmPrintOptionsWindow& w) { w.PrintPdfButton()->click(); },
       TfrmPrintOptionsWindow::mrPrintExternalPdfFile},
      {"print job", [](TfrmPrintOptionsWindow& w) { w.PrintJobButton()->click(); },
       TfrmPrintOptionsWindow::mrPrintKestrelpadPrintJob},
      {"Escape", [](TfrmPrintOptionsWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }, mrCancel},
  };
  for (const Case& c : cases) {
    // Read anew in each round: the box is clicked once per round, so the next case starts from the
    // opposite value.
    const bool before = User().ClearMarksForPrintingAfterPrinting;
    // Has to come before Execute, which blocks until the window closes. The timer started here
    // fires inside that modal loop and presses the button there.
    test::WhenModal<TfrmPrintOptionsWindow>([&c](TfrmPrintOptionsWindow& w) {
      w.ClearMarksBox()->click();
      c.press(w);
    });
    EXPECT_EQ(TfrmPrintOptionsWindow::Execute(nullptr, nullptr), c.expected) << c.name;
    // The setting stays changed whatever the result.
    EXPECT_EQ(User().ClearMarksForPrintingAfterPrinting, !before) << c.name;
  }
  EXPECT_EQ(TfrmPrintOptionsWindow::mrPrintKestrelpadPrintJob, 1000);
  EXPECT_EQ(TfrmPrintOptionsWindow::mrPrintExternalPdfFile, 1001);
}

}  // namespace

}  // namespace kp
