// The settings window against the settings files it writes (config.json, settings.json): each
// page's controls loaded and saved, the changes that need a restart, the sections a user may
// open, and the print server page's service buttons over a fake service tool.
#include "gui/settings/frmSettings.h"

#include "support/DataFolder.h"
#include "support/HttpKit.h"
#include "support/Screenshot.h"
#include "support/ScriptedInteraction.h"
#include "support/TestCoreObjects.h"

#include "gui/shell/ProgramForms.h"
#include "gui/shell/ShellContext.h"
#include "gui/shell/ShellPass.h"
#include "gui/shell/WindowRoutines.h"
#include "gui/shell/frmMain.h"
#include "model/settings/AppSettings.h"
#include "model/users/Users.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kp {
namespace {

// A file that cannot be opened, text that is not JSON and a document whose root is not an object
// all come back as an empty object. A lookup in it gives 0, false or empty text, so an expectation
// of such a value would also hold for an absent file.
QJsonObject ReadJson(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

// Each test gets its own data folder and its own core objects. The settings are saved and loaded
// again before the test body runs, so a test starts from what the files hold and not only from
// what was set in memory.
class SettingsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT here ends SetUp, and the test body is then skipped while TearDown still
    // runs.
    ASSERT_TRUE(dir.isValid());
    TAppSettings& s = objects.Settings();
    ASSERT_TRUE(test::UseDataFolder(s, dir.path() + u'/'));
    s.Locations.Folders.Application = dir.path() + u'/';
    // This 26 comes back in later expectations: the service name Kestrelpad26PrintServer and the
    // caption "Kestrelpad 2026 · Settings".
    s.ProgramVersion = 26;
    s.MajorVersion = 26;
    s.StartParams.LaunchMode = lmMainWindow;
    s.InitDefaultLocations();
    auto user = std::make_unique<TUser>();
    // No name is set, only the file. The rights test finds this user as "Operator", the base name
    // of the file.
    user->Location = s.Locations.Folders.Users + QStringLiteral("Operator.json");
    // Roles is a set with one bit for each role. The operator gets the main window and printing
    // but no administration, which makes this the restricted user of the rights test.
    user->Roles = RoleBit(urMainWindow) | RoleBit(urPrint);
    s.Users.Items.push_back(std::move(user));
    // Tests run as the administrator, with all sections open, unless they change this pointer. The
    // list keeps ownership of the users.
    s.Users.CurrentUser = s.Users.GetAdministrator();
    // Saving and loading return an error text that is empty on success. The saves come first so
    // that there are files to load.
    ASSERT_EQ(s.SaveToFile(true), QString());
    ASSERT_EQ(s.UserSettings.SaveToFile(true), QString());
    ASSERT_EQ(s.LoadFromFile(), QString());
    ASSERT_EQ(s.UserSettings.LoadFromFile(), QString());
    auto owned = std::make_unique<TScriptedInteraction>();
    // The plain pointer is taken before ownership moves to the core objects. It stays usable for
    // the test because those objects are a member of the fixture.
    interaction = owned.get();
    objects.UserInteraction(std::move(owned));
    // The remembered section is static and outlives each window, so without this reset a test
    // would open on the page an earlier test left behind.
    TfrmSettings::RememberedSection = 0;
  }
  // Runs before the fixture's members are destroyed, so the forms go while the settings they may
  // use still exist.
  void TearDown() override { FreeProgramForms(); }

  TAppSettings& Settings() { return objects.Settings(); }
  // Reads the file anew on each call, so a test sees the last save and not an earlier copy.
  QJsonObject Config() { return ReadJson(Settings().GetFileName()); }
  QJsonObject User() { return ReadJson(Settings().UserSettings.GetFileName()); }
  template <typename T>
  static T* Find(TfrmSettings& window, const char* name) {
    // The search covers nested children and needs both the object name and the widget type to
    // match. Renaming a control in the form therefore fails here, with the name in the message.
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // Declared first and so destroyed last: the folder is removed only after the core objects are
  // gone.
  QTemporaryDir dir;
  test::TTestCoreObjects objects;
  TScriptedInteraction* interaction = nullptr;
};

// The settings are changed before the window is constructed, because the controls take their
// values at that point. The test then goes the other way: it edits the controls, saves, and
// compares both the files and the settings in memory.
TEST_F(SettingsWindowTest, EachPageLoadsItsSettingsAndSaveWritesThemToTheFiles) {
  TAppSettings& s = Settings();
  s.UserSettings.AllowedPrinters = {"Zebra GX430t"};
  s.UserSettings.ExportSettings.SetEncoding(1200);
  // The set 6 is the one the list shows as "Errors and warnings".
  s.LogDbTypes = 6;
  s.PrintServerPort = 42200;
  TfrmSettings window(-1);
  window.show();
  // Loaded as stored.
  EXPECT_EQ(Find<QComboBox>(window, "cboxTheme")->currentText(), "Blue");
  EXPECT_EQ(Find<QComboBox>(window, "cboxExportEncoding")->currentText(), "UTF-16");
  EXPECT_EQ(Find<QComboBox>(window, "cboxPrintServer_LogDBTypes")->currentText(),
            "Errors and warnings");
  EXPECT_EQ(Find<QSpinBox>(window, "sedPrintServer_Port")->value(), 42200);
  // The test does not set this time, so 14:00 is the value the settings start with.
  EXPECT_EQ(Find<QTimeEdit>(window, "tmPrintServer_ClearLogDBEntriesDailyAt")->time(),
            QTime(14, 0));
  EXPECT_EQ(Find<QPlainTextEdit>(window, "memoAllowedPrinters")->toPlainText(), "Zebra GX430t");

  // Every page, pictured.
  for (int row = 0; row < kSettingsSectionCount; ++row) {
    window.ShowSection(row);
    EXPECT_EQ(window.findChild<QLabel*>("lblHeader")->text(), SettingsSectionText(row));
    // Spaces and brackets are taken out of the section text to give a plain file name, and the row
    // number in front keeps the pictures in page order.
    test::SaveScreenshot(window,
                         QStringLiteral("SettingsWindow-%1-%2")
                             .arg(row)
                             .arg(SettingsSectionText(row).remove(u' ').remove(u'(').remove(u')')));
  }

  const QString labels = dir.path() + QStringLiteral("/My labels");
  // The outer spaces must be trimmed on saving, while the one inside "My labels" has to stay.
  Find<QLineEdit>(window, "edLabelsLocation")->setText(QStringLiteral("  ") + labels + u' ');
  Find<QComboBox>(window, "cboxUnitOfLength")->setCurrentIndex(2);
  Find<QCheckBox>(window, "chboxUseTabInTables")->setChecked(true);
  Find<QSpinBox>(window, "sedPrinterLanguageEncoding")->setValue(1250);
  Find<QCheckBox>(window, "chbLogPrintJobsToTheJournal")->setChecked(false);
  // Three entries survive. " Office " is trimmed, the empty line and the line of two spaces are
  // dropped, and "office" goes as a repeat of "Office" because case is ignored and the first
  // spelling is kept. The regex line must come through unchanged.
  Find<QPlainTextEdit>(window, "memoAllowedPrinters")
      ->setPlainText(" Office \n\nStore01_*\noffice\n  \nregex:^Store\\d{2}_Label$\n");
  Find<QCheckBox>(window, "chboxSaveDataToPrint")->setChecked(false);
  Find<QCheckBox>(window, "chbSavePrintDataToHistory")->setChecked(false);
  // Typed as free text and not picked from the list, in mixed case, so that the save has to
  // recognise the name. It is stored as 65001.
  Find<QComboBox>(window, "cboxExportEncoding")->setEditText(QStringLiteral("uTf-8"));
  Find<QComboBox>(window, "cbExportRowsType")->setCurrentIndex(2);
  Find<QCheckBox>(window, "chboxAutoUpdate")->setChecked(false);
  Find<QCheckBox>(window, "chboxSendUsageInfo")->setChecked(false);
  Find<QComboBox>(window, "cboxLogLevel")->setCurrentIndex(1);
  Find<QCheckBox>(window, "chboxAPIServer_RejectRequestsWithEmptyOrInvalidAPIkey")
      ->setChecked(true);
  Find<QCheckBox>(window, "chbAPIServer_LogRequests")->setChecked(true);
  Find<QSpinBox>(window, "sedPrintServer_Port")->setValue(42999);
  Find<QTimeEdit>(window, "tmPrintServer_ClearLogDBEntriesDailyAt")->setTime(QTime(3, 30));
  Find<QSpinBox>(window, "sedPrintServer_ClearLogDBEntriesOlderThan")->setValue(30);
  // Item 3 stands for the empty set, which is why LogDbTypes is expected to be 0 after the save.
  Find<QComboBox>(window, "cboxPrintServer_LogDBTypes")->setCurrentIndex(3);
  // The handler is called directly. It writes both files and closes the dialog as accepted.
  window.btnSaveClick();
  EXPECT_EQ(window.result(), QDialog::Accepted);
  // None of these needs a restart.
  EXPECT_FALSE(window.NeedToRestartProgram());

  // Locations and the two servers' settings are kept in the program's file; units, export and log
  // level are in the user's file, read further down.
  const QJsonObject config = Config();
  EXPECT_EQ(config["locations"].toObject()["labels"].toString(), labels);
  EXPECT_EQ(config["printServer"].toObject()["port"].toInt(), 42999);
  EXPECT_EQ(config["printServer"].toObject()["clearLogDbEntriesOlderThan"].toInt(), 30);
  EXPECT_TRUE(config["apiServer"].toObject()["rejectRequestsWithEmptyOrInvalidApiKey"].toBool());
  EXPECT_TRUE(config["apiServer"].toObject()["logRequests"].toBool());
  EXPECT_EQ(s.LogDbTypes, 0);
  // The time is stored as a fraction of a day: 3:30 is 3.5 hours, so 3.5 / 24, about 0.146. The
  // comparison allows for rounding, since the window may reach the value by another calculation.
  EXPECT_DOUBLE_EQ(s.ClearLogDbEntriesDailyAt, 3.5 / 24);
  const QJsonObject user = User();
  EXPECT_EQ(user["unitOfLength"].toInt(), 2);
  EXPECT_TRUE(user["useTabInTables"].toBool());
  EXPECT_EQ(user["printerLanguageEncoding"].toInt(), 1250);
  EXPECT_EQ(user["export"].toObject()["encoding"].toInt(), 65001);
  EXPECT_EQ(user["logLevel"].toInt(), 1);
  EXPECT_EQ(s.UserSettings.AllowedPrinters,
            QStringList({"Office", "Store01_*", "regex:^Store\\d{2}_Label$"}));
  EXPECT_FALSE(s.UserSettings.LogPrintJobsToTheJournal);
  EXPECT_FALSE(s.UserSettings.SaveDataToPrint);
  EXPECT_FALSE(s.UserSettings.SavePrintDataToHistory);
  EXPECT_FALSE(s.UserSettings.AutoUpdateEnabled);
  EXPECT_FALSE(s.UserSettings.SendUsageInfo);
  // Index 2 of the rows list is the highlighted rows.
  EXPECT_EQ(s.UserSettings.ExportSettings.ExportRowsType(), ertHighlighted);
}

// Each case saves one change through a new window. The session port setting appears twice because
// the answer depends on the launch mode: it needs a restart in the desktop print server but not in
// the main window.
TEST_F(SettingsWindowTest, OnlyTheThreeRestartCasesAskForARestart) {
  TAppSettings& s = Settings();
  const struct {
    const char* what;
    TLaunchMode mode;
    std::function<void(TSettingsValues&)> change;
    bool restart;
  } cases[] = {
      {"theme", lmMainWindow, [](TSettingsValues& v) { v.theme = 0; }, true},
      {"theme there and back", lmMainWindow, [](TSettingsValues& v) { v.theme = 2; }, false},
      {"print data per label", lmMainWindow,
       [](TSettingsValues& v) { v.eachLabelHasItsOwnPrintData = false; }, true},
      {"session port, designer", lmMainWindow,
       [](TSettingsValues& v) { v.portNumberDependsOnTheSessionNumberIfItIsRdp = false; }, false},
      {"session port, desktop print server", lmPrintServerDesktop,
       [](TSettingsValues& v) { v.portNumberDependsOnTheSessionNumberIfItIsRdp = false; }, true},
      {"port, encodings, folders", lmMainWindow,
       [](TSettingsValues& v) {
         v.printServerPort = 1234;
         v.exportEncoding = "1250";
         v.catalogs = "/tmp/c";
       },
       false},
  };
  for (const auto& c : cases) {
    // The settings are put back before each case because the case before has saved into them.
    // Without this the "theme" case would leave 0 stored, and "theme there and back", which ends
    // on 2, would count as a change and ask for a restart.
    s.Theme = 2;
    s.UserSettings.UseDifferentPrintDataForEachTemplate = true;
    s.PortNumberDependsOnTheSessionNumberIfItIsRdp = true;
    s.StartParams.LaunchMode = c.mode;
    // Constructed after the settings and the launch mode are in place, so that the window starts
    // from this case's values.
    TfrmSettings window(-1);
    if (std::string(c.what) == "theme there and back")
      Find<QComboBox>(window, "cboxTheme")->setCurrentIndex(0);
    // The change is made on the full set of values the controls hold, so the other values are
    // saved as they were. In "theme there and back" the set holds theme 0 at this point and the
    // change returns it to 2, which shows that the saved value is compared with the stored one and
    // that edits in between do not count.
    TSettingsValues values = window.Values();
    c.change(values);
    window.SetValues(values);
    window.btnSaveClick();
    EXPECT_EQ(window.NeedToRestartProgram(), c.restart) << c.what;
  }
  // The first case wrote theme 0 to the file; the later saves, made with 2, have replaced it.
  EXPECT_EQ(Config()["interface"].toObject()["theme"].toInt(), 2);
}

// A typed encoding is trimmed and matched by name without regard to case, or else read as a code
// page number. Text that is neither, such as "latin", and the number 0 both end as 1252.
TEST_F(SettingsWindowTest, EncodingsAndLogKindsMapAsTheListsShowThem) {
  TAppSettings& s = Settings();
  const struct {
    const char* typed;
    quint32 stored;
  } encodings[] = {{"utf-16", 1200}, {"UtF-16", 1200}, {" utf-8 ", 65001},
                   {"1250", 1250},   {"latin", 1252},  {"0", 1252}};
  for (const auto& e : encodings) {
    TfrmSettings window(ssExport);
    Find<QComboBox>(window, "cboxExportEncoding")->setEditText(QString::fromLatin1(e.typed));
    window.btnSaveClick();
    EXPECT_EQ(s.UserSettings.ExportSettings.Encoding(), e.stored) << e.typed;
  }
  // A stored code page shows as its name or number.
  s.UserSettings.ExportSettings.SetEncoding(65001);
  EXPECT_EQ(TfrmSettings(ssExport).Values().exportEncoding, "UTF-8");

  // A stored set of log kinds that no item is: no selection, and saving keeps it.
  s.LogDbTypes = 5;
  {
    TfrmSettings window(ssPrintServer);
    EXPECT_EQ(Find<QComboBox>(window, "cboxPrintServer_LogDBTypes")->currentIndex(), -1);
    window.btnSaveClick();
  }
  EXPECT_EQ(s.LogDbTypes, 5);
  // The position in the list is the index into kLogDbTypeSets, so the two have to keep the same
  // order. A new item needs an entry in the table and a higher bound here.
  for (int item = 0; item < 4; ++item) {
    TfrmSettings window(ssPrintServer);
    Find<QComboBox>(window, "cboxPrintServer_LogDBTypes")->setCurrentIndex(item);
    window.btnSaveClick();
    EXPECT_EQ(s.LogDbTypes, kLogDbTypeSets[item]);
  }
}

TEST_F(SettingsWindowTest, CancelLeavesTheSettingsAndTheFilesAsTheyWere) {
  // The raw bytes are kept, not the parsed values, so a rewrite that only changed the layout of
  // the file would be noticed too.
  const QByteArray before = [&] {
    QFile file(Settings().GetFileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  TfrmSettings window(-1);
  window.show();
  // A theme of 0 would need a restart if it were saved, so the check below also shows that a
  // dropped change does not ask for one.
  Find<QComboBox>(window, "cboxTheme")->setCurrentIndex(0);
  Find<QCheckBox>(window, "chboxUseTabInTables")->setChecked(true);
  window.reject();
  EXPECT_FALSE(window.NeedToRestartProgram());
  EXPECT_EQ(Settings().Theme, 2);
  EXPECT_FALSE(Settings().UserSettings.UseTabInTables);
  QFile file(Settings().GetFileName());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
}

TEST_F(SettingsWindowTest, SectionsFollowTheUsersRightsAndThePageAskedFor) {
  TAppSettings& s = Settings();
  // Row numbers are compared with the section constants. That works only while a section the user
  // may not open keeps its row and merely loses the enabled flag; removing the row would shift the
  // ones after it.
  const auto enabledRows = [](TfrmSettings& window) {
    QList<int> rows;
    auto* tree = window.findChild<QTreeWidget*>("tvSections");
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
      if (tree->topLevelItem(row)->flags() & Qt::ItemIsEnabled) rows.append(row);
    return rows;
  };
  {
    TfrmSettings window(-1);
    EXPECT_EQ(enabledRows(window).size(), kSettingsSectionCount);
    // Leaves the REST API page as the remembered one for the next window that is opened with -1.
    window.ShowSection(ssRestApi);
  }
  {
    // The remembered row, with the tree; a page asked for hides the tree.
    TfrmSettings window(-1);
    window.show();
    EXPECT_EQ(window.CurrentSection(), ssRestApi);
    EXPECT_TRUE(window.findChild<QTreeWidget*>("tvSections")->isVisible());
    TfrmSettings page(ssExport);
    // A child counts as visible only when its window is shown. Without this call the check that
    // the tree is hidden would pass for the wrong reason.
    page.show();
    EXPECT_EQ(page.CurrentSection(), ssExport);
    EXPECT_FALSE(page.findChild<QTreeWidget*>("tvSections")->isVisible());
  }
  TUser* op = s.Users.FindByName(QStringLiteral("Operator"));
  ASSERT_NE(op, nullptr);
  s.Users.CurrentUser = op;
  {
    TfrmSettings window(-1);
    EXPECT_EQ(enabledRows(window), QList<int>({ssInterface, ssPrint, ssExport, ssPrintServer}));
    // The remembered page is still the REST API, which the operator may not open, so the window
    // falls back to the interface page. The export page asked for above was not remembered: the
    // operator may open that one and would have started there.
    EXPECT_EQ(window.CurrentSection(), ssInterface);
    test::SaveScreenshot(window, QStringLiteral("SettingsWindow-Operator"));
  }
  // Taking away the print role closes the export page only; the print page stays open to this
  // user. The change works on the current user's own object, so nobody has to be set again.
  op->Roles = RoleBit(urMainWindow);
  TfrmSettings window(-1);
  EXPECT_EQ(enabledRows(window), QList<int>({ssInterface, ssPrint, ssPrintServer}));

  // Started with a command, the caption names the program and its edition.
  EXPECT_EQ(window.windowTitle(), "Settings");
  SetProgramTitle(QStringLiteral("Kestrelpad"));
  s.StartParams.LaunchMode = lmDesigner;
  EXPECT_EQ(TfrmSettings(-1).windowTitle(), QString::fromUtf8("Kestrelpad 2026 · Settings"));
}

// In remote session 3 the port from the settings has to appear as 42103. A port given at the
// start, 43000, is shown as it is, without the session number.
TEST_F(SettingsWindowTest, ThePortHintShowsTheLocalPortTwice) {
  TAppSettings& s = Settings();
  s.SystemUser.IsSystemSessionRemote = true;
  s.SystemUser.SystemSessionID = 3;
  // A negative number means that no port was given at the start.
  for (const int port : {-1, 43000}) {
    s.StartParams.APIServerPort = port;
    TfrmSettings window(ssRestApi);
    window.show();
    const QString expected = port < 0 ? QStringLiteral("42103") : QString::number(port);
    const QString hint =
        window.findChild<QLabel*>("lblAPIServer_PortNumberDependsOnTheSessionNumberIfItIsRDP")
            ->text();
    EXPECT_EQ(hint.count(expected), 2) << hint.toStdString();
    EXPECT_FALSE(hint.contains("42104")) << hint.toStdString();
  }
}

TEST_F(SettingsWindowTest, AddedPrintersAndDefaultLinksFillTheirEdits) {
  TfrmSettings window(ssPrint);
  // Stands in for the choice of a printer, so the button works without opening a dialog.
  window.PickPrinter = [] { return QStringLiteral("KestrelpadBuildInPrinter_PDF"); };
  Find<QPlainTextEdit>(window, "memoAllowedPrinters")->setPlainText(QStringLiteral("Office"));
  window.btnAddAllowedPrintersClick();
  // An empty name means that nothing was picked. The list must then stay as it is, without even an
  // empty line added.
  window.PickPrinter = [] { return QString(); };
  window.btnAddAllowedPrintersClick();
  EXPECT_EQ(Find<QPlainTextEdit>(window, "memoAllowedPrinters")->toPlainText(),
            "Office\nKestrelpadBuildInPrinter_PDF");

  // Emits what a click on the link would, so the window need not be shown. Only the edit changes;
  // nothing is saved in this test.
  Q_EMIT Find<QLabel>(window, "edPrintHistoryLocationDefault")
      ->linkActivated(QStringLiteral("default"));
  EXPECT_EQ(Find<QLineEdit>(window, "edPrintHistoryLocation")->text(),
            IncludeTrailingDelimiter(Settings().Locations.Folders.Data) + "Print history");
  Q_EMIT Find<QLabel>(window, "lnkExportEncodingDefault")->linkActivated(QStringLiteral("default"));
  EXPECT_EQ(Find<QComboBox>(window, "cboxExportEncoding")->currentText(), "1252");
}

TEST_F(SettingsWindowTest, ServiceButtonsRunTheToolAndThePageShowsTheStateAfterwards) {
  // A fake tool beside the program: records its commands and answers as the test says.
  const QString tool = dir.path() + QStringLiteral("/KestrelpadSvc");
  QFile script(tool);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // The tool takes two paths: a file with its commands and a file for its answer. The script adds
  // the commands to seen.txt before it answers, so a run that reports a failure is recorded as
  // well.
  script.write(
      "#!/bin/sh\ncat \"$1\" >> \"$(dirname \"$0\")/seen.txt\"\n"
      "cp \"$(dirname \"$0\")/answer.txt\" \"$2\"\n");
  // The text has to be written out before the window can run the script.
  script.close();
  ::chmod(qPrintable(tool), 0755);
  // Each call replaces the previous answer. The ASSERT leaves only this lambda, which must return
  // void for it to compile.
  const auto answer = [&](const QByteArray& text) {
    QFile file(dir.path() + QStringLiteral("/answer.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  };

  TfrmSettings window(-1);
  QString state = QStringLiteral("Not installed");
  // The state is captured by reference, so a test step changes what the next query returns by
  // assigning the variable.
  window.QueryServiceState = [&] { return state; };
  // Short waits keep the test quick; the fake tool answers at once.
  window.ServiceClient().AnswerPollIntervalMs = 50;
  window.ServiceClient().StartWaitSteps = 1;
  window.ServiceClient().StartWaitStepMs = 10;
  // Hands the command back unchanged, so the tool runs as the current user and no question about
  // higher rights appears.
  window.ServiceClient().Elevate = [](const QString& program, const QStringList& arguments) {
    return TElevatedCommand{program, arguments, {}, {}};
  };
  window.show();
  window.ShowSection(ssPrintServer);
  auto* label = Find<QLabel>(window, "lblServiceState");
  EXPECT_EQ(label->text(), "Not installed");

  // The answer and the new state are set before the click, because the click returns only when the
  // tool has finished and the label has been refreshed.
  answer("OK\r\n");
  state = QStringLiteral("Installed, running");
  Find<QPushButton>(window, "btnStartPrintServer")->click();
  EXPECT_EQ(label->text(), "Installed, running");
  // Index 1 is the outcome, after a first message. Unlike an index in brackets, value() gives an
  // empty text if there are fewer messages, so the check fails without stopping the program.
  EXPECT_EQ(interaction->Texts.value(1),
            "Add Print Server to the list of services and then start - completed");
  test::SaveScreenshot(window, QStringLiteral("SettingsWindow-PrintServerRunning"));

  // The tool fails half way: the error as the tool says it, and the state as it is now.
  answer("Service not started. CurrentState=1, ExitCode=3\r\n");
  state = QStringLiteral("Not installed");
  // Both lists are emptied together so that index 0 and 1 belong to the next click in each of
  // them.
  interaction->Texts.clear();
  interaction->Types.clear();
  Find<QPushButton>(window, "btnStartPrintServer")->click();
  ASSERT_EQ(interaction->Texts.size(), 2);
  EXPECT_EQ(interaction->Types[1], dtError);
  EXPECT_TRUE(interaction->Texts[1].contains("Service not started. CurrentState=1, ExitCode=3"));
  EXPECT_EQ(label->text(), "Not installed");

  answer("OK\r\n");
  Find<QPushButton>(window, "btnStopPrintServer")->click();
  Find<QPushButton>(window, "btnRemovePrintServer")->click();
  QFile seen(dir.path() + QStringLiteral("/seen.txt"));
  ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
  // Start sends install and then start, also on the second click, whose failure was reported. Stop
  // sends a single command, and remove stops the service before removing it. A tab separates the
  // command from the service name and each command ends with CR LF.
  EXPECT_EQ(seen.readAll(),
            "-install\tKestrelpad26PrintServer\r\n-start\tKestrelpad26PrintServer\r\n"
            "-install\tKestrelpad26PrintServer\r\n-start\tKestrelpad26PrintServer\r\n"
            "-stop\tKestrelpad26PrintServer\r\n"
            "-stop\tKestrelpad26PrintServer\r\n-remove\tKestrelpad26PrintServer\r\n");
}

// A showing window that keeps the program messages it gets.
class TMessageWatcher : public QWidget {
 public:
  QList<QPair<int, int>> messages;

 protected:
  bool event(QEvent* event) override {
    // The type is checked first because the cast below is valid only for this kind of event.
    if (event->type() == TProgramMessageEvent::EventType()) {
      const auto* message = static_cast<TProgramMessageEvent*>(event);
      messages.append({message->Code, message->Parameter});
    }
    // Passed on in each case, so the widget still handles its ordinary events.
    return QWidget::event(event);
  }
};

TEST_F(SettingsWindowTest, AChangedUnitIsToldToTheShowingWindowsOnlyWhenItChanged) {
  TMessageWatcher watcher;
  watcher.show();
  // The stored unit starts as 0, so saving 0 tells nobody. Going from 0 to 1 sends one message,
  // and saving 1 again sends none.
  for (const int unit : {0, 1, 1}) {
    TfrmSettings window(ssInterface);
    Find<QComboBox>(window, "cboxUnitOfLength")->setCurrentIndex(unit);
    window.btnSaveClick();
  }
  // The extra brackets keep the macro from splitting the list at its commas.
  EXPECT_EQ(watcher.messages, (QList<QPair<int, int>>{{13, -1}}));
  EXPECT_EQ(Settings().UserSettings.UnitOfLengthClass.UnitOfLength(), uolInch);
}

// A print server that does not answer: the error, with the server's last start failure.
TEST_F(SettingsWindowTest, AFailedConnectionTestShowsThePrintServersLastError) {
  // A free port has no listener, so the connection is bound to fail.
  Settings().PrintServerPort = test::FreeLoopbackPort();
  TfrmSettings window(ssPrintServer);
  window.btnConnectionToPrintServerTestClick();
  ASSERT_EQ(interaction->Types.size(), 1u);
  EXPECT_EQ(interaction->Types[0], dtError);
  // There is no error file yet, so the message must not announce one.
  EXPECT_FALSE(interaction->Texts[0].contains("Last Print Server error:"));

  QFile lastError(IncludeTrailingDelimiter(Settings().Locations.Folders.Log) +
                  "printserver_lastError.log");
  ASSERT_TRUE(lastError.open(QIODevice::WriteOnly));
  lastError.write("Port 42104 is in use.");
  // Closed before the second attempt so that the text is on disk when the window looks for it.
  lastError.close();
  window.btnConnectionToPrintServerTestClick();
  // The messages were not cleared: the first attempt's is at 0 and the second's at 1.
  ASSERT_EQ(interaction->Texts.size(), 2);
  EXPECT_TRUE(
      interaction->Texts[1].endsWith("\r\n\r\nLast Print Server error:\r\nPort 42104 is in use."))
      << interaction->Texts[1].toStdString();
}

// The main menu's Settings opens the window on the remembered page and restarts the program
// when a saved change needs it.
TEST_F(SettingsWindowTest, TheMainMenuOpensTheWindowAndRestartsWhenItSaysSo) {
  // Kept to be put back at the end, since the shell context is shared by the whole program.
  const TShellContext before = ShellContext();
  // Finds the action by its caption and gives null when there is none. The cast is there because
  // both returns of the lambda must have the same type.
  const auto settingsAction = [](TfrmMain& main) {
    for (QAction* action : main.MainMenu()->actions())
      if (action->text() == QStringLiteral("Settings")) return action;
    return static_cast<QAction*>(nullptr);
  };
  ShellPass() = TShellPass();
  InstallSettingsWindow();
  {
    TfrmMain main;
    QAction* settings = settingsAction(main);
    ASSERT_NE(settings, nullptr);
    bool shown = false;
    // Set up before the trigger, which does not return while the modal window is open. The timer
    // fires inside that window's event loop and rejects it, which lets the trigger return. With no
    // modal window, shown stays false.
    QTimer::singleShot(100, [&] {
      auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      shown = window && window->objectName() == QStringLiteral("frmSettings");
      if (window) window->reject();
    });
    settings->trigger();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(ShellPass().RestartRequested);
  }
  TShellContext context = ShellContext();
  int askedPage = 0;
  // Replaces the real window: it notes the page asked for and reports an accepted change that
  // needs a restart. The flag is handed back through the reference.
  context.SettingsWindowExecute = [&](bool& needToRestart, int page) {
    askedPage = page;
    needToRestart = true;
    return mrOk;
  };
  InstallShellContext(context);
  {
    TfrmMain main;
    settingsAction(main)->trigger();
  }
  // The menu asks for page -1, the remembered one.
  EXPECT_EQ(askedPage, -1);
  EXPECT_TRUE(ShellPass().RestartRequested);
  // Clears the restart request so that a later test does not find it.
  ShellPass() = TShellPass();
  InstallShellContext(before);
}

}  // namespace
}  // namespace kp
