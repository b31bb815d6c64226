// The stock layout editor against the layout files it writes: a new layout in its unit, a
// vendor's layout saved only under a new name, a name that a file cannot hold, a unit change,
// deleting, and who may open it.
#include "LabelPropertiesFixture.h"

#include "gui/labelproperties/StockLayoutProperties.h"

#include "foundation/JsonHelpers.h"
#include "foundation/LangConst.h"
#include "foundation/Result.h"
#include "model/settings/AppSettings.h"
#include "model/users/User.h"
#include "model/users/Users.h"
#include "support/Screenshot.h"
#include "support/ScriptedInteraction.h"
#include "support/TestCoreObjects.h"

#include "ShownWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace kp {
namespace {

// Drives the stock layout editor from code and judges it by the JSON on disk, the text a save
// returns and the dialog's result. The fixture creates the layout folder named in the settings,
// plants a vendor's layout there and reads saved files back. An empty string means success;
// otherwise the text is an error or the cancellation. Answers to questions must be queued before
// the call that asks them, and steps for a modal window must be scheduled before Execute, since
// both calls return only when they are done.
class StockLayoutPropertiesTest : public LabelDialogTest {
 protected:
  void SetUp() override {
    LabelDialogTest::SetUp();
    // File names are appended to this path directly, so it has to end with a separator.
    folder = objects.Settings().Locations.Folders.StockLayouts;
    ASSERT_TRUE(QDir().mkpath(folder));
  }
  // The file's object; empty when it cannot be read.
  static Json Read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = file.readAll();
    // A leading UTF-8 byte order mark is cut off, so that the parser starts at the JSON itself.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    Json json;
    QString reason;
    ParseJSONTextWithReason(QString::fromUtf8(bytes), json, reason);
    return json;
  }
  // The vendor name and number are what set this layout apart from a user's own; the editor treats
  // it differently because of them.
  QString Vendor(const QString& name) {
    TStockLayout layout;
    layout.VendorName = QStringLiteral("Avery");
    layout.Number = QStringLiteral("L7160");
    layout.UnitOfLength = uolMM;
    layout.PageSizeX = 210;
    layout.PageSizeY = 297;
    layout.CountX = 3;
    layout.CountY = 7;
    layout.LabelSizeX = 63.5;
    layout.LabelSizeY = 38.1;
    const QString path = folder + name + QStringLiteral(".json");
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns a string.
    EXPECT_EQ(layout.SaveToFile(path, satNone), QString());
    return path;
  }

  QString folder;
};

TEST_F(StockLayoutPropertiesTest, ANewLayoutInCentimetresIsSavedUnderItsName) {
  // The unit must be set before the window is built, as a new layout starts in the user's unit: A4
  // then reads 21 x 29.7.
  objects.Settings().UserSettings.UnitOfLengthClass.SetUnitOfLength(uolCM);
  TStockLayout layout;
  // For a new layout the location is the folder; after a save it is the path of the file.
  layout.Location = folder;
  TfrmStockLayoutProperties window(layout, true, nullptr);
  window.show();
  TSheetLayoutPage& page = *window.Page;
  EXPECT_EQ(page.sedLayout_PaperSize_Width->value(), 21);
  EXPECT_EQ(page.sedLayout_PaperSize_Height->value(), 29.7);
  EXPECT_EQ(page.sedLabelLayout_HCount->value(), 1);
  EXPECT_FALSE(page.chbSetLabelSizeManually->isChecked());
  EXPECT_EQ(page.edLayout_PaperSize->text(), QStringLiteral("A4"));
  EXPECT_FALSE(window.btnDelete->isVisible());
  window.edName->setText(QStringLiteral("My sheet"));
  page.sedLabelLayout_VCount->setValue(2);
  // Lets the event loop run so that the window is painted before the screenshot.
  QTest::qWait(150);
  test::SaveScreenshot(window, QStringLiteral("StockLayoutProperties-New"));
  ASSERT_EQ(window.SaveStockLayout(), QString());
  const Json json = Read(folder + QStringLiteral("My sheet.json"));
  // The fallback values differ from the expected ones, so a missing key fails as well. Two rows
  // without margins or gaps give a label height of 29.7 / 2 = 14.85.
  EXPECT_EQ(json.value("unitOfLength", -1), 2);
  EXPECT_NEAR(json.value("pageSizeY", 0.0), 29.7, 1e-6);
  EXPECT_NEAR(json.value("labelSizeY", 0.0), 14.85, 1e-6);
  EXPECT_EQ(json.value("countY", 0), 2);
}

TEST_F(StockLayoutPropertiesTest, AVendorsLayoutIsSavedOnlyUnderANewName) {
  const QString path = Vendor(QStringLiteral("Avery L7160"));
  TStockLayout layout;
  ASSERT_EQ(layout.LoadFromFile(path), QString());
  TfrmStockLayoutProperties window(layout, false, nullptr);
  window.show();
  // OK stays disabled while the vendor's layout keeps its name, and is released by the new one.
  EXPECT_FALSE(window.btnOK->isEnabled());
  EXPECT_FALSE(window.btnDelete->isVisible());
  // The stored label size has to count as manual: automatic sizing without margins would turn 63.5
  // into 210 / 3 = 70.
  EXPECT_TRUE(window.Page->chbSetLabelSizeManually->isChecked());
  window.edName->setText(QStringLiteral("Mine"));
  EXPECT_TRUE(window.btnOK->isEnabled());
  window.btnOK->click();
  EXPECT_EQ(window.result(), QDialog::Accepted);
  // Saving under the new name moves the layout: the old file is gone, and the new one has an empty
  // vendor name and number.
  EXPECT_FALSE(QFile::exists(path));
  const Json json = Read(folder + QStringLiteral("Mine.json"));
  EXPECT_EQ(json.value("vendorName", QStringLiteral("?").toStdString()), "");
  EXPECT_EQ(json.value("number", QStringLiteral("?").toStdString()), "");
  EXPECT_NEAR(json.value("labelSizeX", 0.0), 63.5, 1e-6);
  // The window works on the caller's layout object, so the new path can be read from it.
  EXPECT_EQ(layout.Location, folder + QStringLiteral("Mine.json"));
}

TEST_F(StockLayoutPropertiesTest, ANameWithASlashIsMendedFirstAndSavedOnTheNextPress) {
  TStockLayout layout;
  layout.Location = folder;
  TfrmStockLayoutProperties window(layout, true, nullptr);
  window.edName->setText(QStringLiteral("A4/3x7"));
  // The answer is queued first because the save asks its question before it returns.
  ui->Answers = {mrOk};
  // This first save only replaces the slash with a hyphen in the name box and reports a
  // cancellation; nothing is written, so the user can look at the mended name before saving again.
  EXPECT_EQ(window.SaveStockLayout(), kOperationCanceledByUser);
  EXPECT_EQ(ui->Texts, QStringList{LangConst("cMsg003")});
  EXPECT_EQ(window.edName->text(), QStringLiteral("A4-3x7"));
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
  window.edName->clear();
  EXPECT_EQ(window.SaveStockLayout(),
            LangConst("cLayoutName") + u' ' + LangConst("cMsg413") + u'.');
  window.edName->setText(QStringLiteral("A4-3x7"));
  EXPECT_EQ(window.SaveStockLayout(), QString());
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("A4-3x7.json")));
}

// The lengths are chosen to give round inches: 254 mm is 10, 12.7 mm is 0.5 and 2.54 mm is 0.1.
TEST_F(StockLayoutPropertiesTest, SwitchingToInchesStoresEveryLengthInInches) {
  TStockLayout original;
  original.UnitOfLength = uolMM;
  original.PageSizeX = 254;
  original.PageSizeY = 127;
  original.CountX = 1;
  original.CountY = 1;
  original.LabelSizeX = 25.4;
  original.LabelSizeY = 12.7;
  original.LabelMarginLeft = 2.54;
  const QString path = folder + QStringLiteral("Own.json");
  ASSERT_EQ(original.SaveToFile(path, satNone), QString());
  TStockLayout layout;
  ASSERT_EQ(layout.LoadFromFile(path), QString());
  TfrmStockLayoutProperties window(layout, false, nullptr);
  // The window is not shown in this test, so visibility is asked relative to it.
  EXPECT_TRUE(window.btnDelete->isVisibleTo(&window));
  window.Page->cboxUnitOfLength->setCurrentIndex(uolInch);
  ASSERT_EQ(window.SaveStockLayout(), QString());
  // The name did not change, so the save overwrote the same file.
  const Json json = Read(path);
  EXPECT_EQ(json.value("unitOfLength", -1), 1);
  EXPECT_NEAR(json.value("pageSizeX", 0.0), 10, 1e-6);
  EXPECT_NEAR(json.value("labelSizeY", 0.0), 0.5, 1e-6);
  EXPECT_NEAR(json.value("labelMarginLeft", 0.0), 0.1, 1e-6);
  // Deleting asks; Yes removes the file and closes.
  ui->Answers = {mrOk};
  window.DeleteLayout();
  EXPECT_FALSE(QFile::exists(path));
  // Deleting closes the window as accepted, just as saving does.
  EXPECT_EQ(window.result(), QDialog::Accepted);
}

TEST_F(StockLayoutPropertiesTest, ExecuteRefusesOtherUsersAndReportsUnreadableFiles) {
  const QString broken = folder + QStringLiteral("Broken.json");
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{ not json");
  // Closing flushes the text to disk before Execute reads it.
  file.close();
  QString location = broken;
  // No steps are scheduled for a window here: the unreadable file must be reported before one
  // opens, or the call would wait for input.
  const QString error = TfrmStockLayoutProperties::Execute(location, nullptr);
  EXPECT_TRUE(error.startsWith(LangConst("cMsg253"))) << error.toStdString();

  auto user = std::make_unique<TUser>();
  user->Location = folder + QStringLiteral("Operator.json");
  TUsers& users = objects.Settings().Users;
  // The raw pointer is taken before the move. It stays valid because moving the unique_ptr into
  // the list does not move the user object.
  users.CurrentUser = user.get();
  users.Items.push_back(std::move(user));
  location = folder;
  // A refusal also returns an empty string, so only the unchanged location and the message tell it
  // from a save.
  EXPECT_EQ(TfrmStockLayoutProperties::Execute(location, nullptr), QString());
  EXPECT_EQ(location, folder);
  EXPECT_TRUE(ui->Texts.back().startsWith(LangConst("cMsg031"))) << ui->Texts.back().toStdString();
}

TEST_F(StockLayoutPropertiesTest, ExecuteReturnsTheSavedFileOrTheCancellation) {
  QString location = folder;
  // Scheduled before Execute, which blocks in the window's own event loop; the timer fires inside
  // that loop and presses the button.
  WhenShown<TfrmStockLayoutProperties>(
      [](TfrmStockLayoutProperties* window) { window->btnCancel->click(); });
  EXPECT_EQ(TfrmStockLayoutProperties::Execute(location, nullptr), kOperationCanceledByUser);
  EXPECT_EQ(location, folder);
  WhenShown<TfrmStockLayoutProperties>([](TfrmStockLayoutProperties* window) {
    window->edName->setText(QStringLiteral("Roll"));
    window->btnOK->click();
  });
  EXPECT_EQ(TfrmStockLayoutProperties::Execute(location, nullptr), QString());
  // The location is both input and output: the folder goes in and the saved file's path comes out,
  // while a cancellation leaves it as it was.
  EXPECT_EQ(location, folder + QStringLiteral("Roll.json"));
}

}  // namespace
}  // namespace kp
