// The print server manager against a real print server started by the tests: the live state of
// its triggers, Start/Stop, a file trigger edited, saved and uploaded and then run by the server,
// a configuration refused with its reason, the log read with its filters, the control token,
// and a server that goes away while the window shows.
#include "gui/printservermanager/frmPrintServerManager.h"

#include "gui/printservermanager/PathChoice.h"
#include "gui/printservermanager/TriggerActionsPage.h"
#include "gui/shell/ShellContext.h"

#include "printserver/PrintServerTestFixture.h"
#include "support/DataFolder.h"
#include "support/Screenshot.h"
#include "support/ScriptedInteraction.h"
#include "support/TestCoreObjects.h"

#include "gui/shell/ProgramForms.h"
#include "gui/shell/ShellPass.h"
#include "gui/shell/frmMain.h"
#include "model/settings/AppSettings.h"
#include "model/settings/DataLocations.h"
#include "model/users/User.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace kp {
namespace {

TEST(PrintServerClientTest, LogQueryEncodesItsValuesAndLeavesOutTheEmptyOnes) {
  struct Case {
    TServerLogFilter filter;
    const char* expected;
  };
  const Case cases[] = {
      {{QString(), 7, "2026-12-19T10:00:00+01:00", "2026-12-19T11:00:00+01:00", "  "},
       "msgType=info%2Cwarn%2Cerror&beginDate=2026-12-19T10%3A00%3A00%2B01%3A00"
       "&endDate=2026-12-19T11%3A00%3A00%2B01%3A00"},
      // No type ticked sends an empty msgType; the description goes trimmed; a name with "&"
      // and "=" reaches the server whole.
      {{"A&B=C", 0, "b", "e", " started "},
       "triggerName=A%26B%3DC&msgType=&beginDate=b&endDate=e&descr=started"},
      {{QString(), 4, "b", "e", QString()}, "msgType=error&beginDate=b&endDate=e"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TPrintServerClient::LogQuery(c.filter), QString::fromLatin1(c.expected));
}

class PrintServerManagerTest : public test::PrintServerRunTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrintServerRunTest::SetUp());
    TAppSettings& s = objects.Settings();
    ASSERT_TRUE(test::UseDataFolder(s, data));
    s.PrintServerPort = controlPort;
    drop = dir.path() + QStringLiteral("/drop/");
    ASSERT_TRUE(QDir().mkpath(drop));
    restPort = test::FreeLoopbackPort();
    auto owned = std::make_unique<TScriptedInteraction>();
    interaction = owned.get();
    objects.UserInteraction(std::move(owned));
    WriteDataFile(QStringLiteral("config.json"), ServerConfig());
    // The file trigger watches a folder of its own that nothing is dropped into, at first.
    WriteDataFile(QStringLiteral("printserver_config.json"),
                  TriggersConfig(RestTrigger(restPort) +
                                 QStringLiteral(R"(, {"name": "Drop", "enabled": false, )"
                                                R"("type": "file", "path": "%1idle/*.json"})")
                                     .arg(dir.path() + u'/')));
  }
  void TearDown() override {
    window.reset();
    FreeProgramForms();
    if (process.state() != QProcess::NotRunning) {
      EXPECT_EQ(Stop(), 0);
    }
  }

  void StartServer() {
    token.clear();
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(WaitForToken([this] {
      return test::LoopbackExchange(
                 controlPort, "GET /test HTTP/1.1\r\nX-Control-Token: " + token + "\r\n\r\n", 5000)
          .startsWith("HTTP/1.1 204");
    }));
  }
  // The window, with its checks at test speed.
  void Open(std::unique_ptr<TPrintServerClient> client = nullptr) {
    window = std::make_unique<TfrmPrintServerManager>(
        client ? std::move(client) : TfrmPrintServerManager::MakeClient());
    window->Monitor().RunningCheckIntervalMs = 500;
    window->Monitor().StoppedCheckIntervalMs = 300;
    window->Monitor().StateErrorPauseMs = 300;
    window->resize(1000, 640);
    window->show();
  }
  bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    return QTest::qWaitFor(done, ms);
  }
  bool LineSays(int line, const QString& text) {
    return window->StateLineTexts(line).join(u'\n').contains(text);
  }
  template <typename T>
  T* Find(const char* name) {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QPushButton* LineButton(int line, const char* name) {
    QWidget* row = window->findChild<QWidget*>(QStringLiteral("stateLine%1").arg(line));
    return row ? row->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
  }

  // After an upload: the file trigger (line 1) started on the drop folder, a print request
  // dropped into it and printed to the returned file.
  void DropAndPrintJob(QString& out) {
    // The server shows the new path; a trigger that was stopped stays so until it is started.
    ASSERT_TRUE(WaitFor([&] { return LineSays(1, "Path: " + drop + "*.json"); }))
        << window->StateLineTexts(1).join(u'|').toStdString();
    if (LineSays(1, "Stopped")) LineButton(1, "btnStartStop")->click();
    ASSERT_TRUE(WaitFor([&] { return LineSays(1, "Working, Path: " + drop + "*.json"); }))
        << window->StateLineTexts(1).join(u'|').toStdString();
    out = dir.path() + QStringLiteral("/out.pdf");
    {
      QFile request(drop + QStringLiteral("job.part"));
      ASSERT_TRUE(request.open(QIODevice::WriteOnly));
      request.write(R"({"label": ")" KP_SAMPLES_DIR R"(/sample.ktpl", "printer": "printToPdf", )"
                    R"("printData": {"source": "ready", "data": [{"Name": "Ada"}]}, )"
                    R"("outputFile": ")" +
                    out.toUtf8() + R"("})");
    }
    ASSERT_TRUE(
        QFile::rename(drop + QStringLiteral("job.part"), drop + QStringLiteral("job.json")));
    ASSERT_TRUE(WaitFor([&] { return LineSays(1, "Processed: 1    Errors: 0"); }, 60000))
        << window->StateLineTexts(1).join(u'|').toStdString() << Output().toStdString();
  }

  test::TTestCoreObjects objects;
  TScriptedInteraction* interaction = nullptr;
  std::unique_ptr<TfrmPrintServerManager> window;
  QString drop;
  quint16 restPort = 0;
};

TEST_F(PrintServerManagerTest, StateShowsEachTriggerLiveAndStopsAndStartsIt) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  Open();
  ASSERT_TRUE(WaitFor([&] { return LineSays(0, "Working") && LineSays(1, "Stopped"); }))
      << window->StateLineTexts(0).join(u'|').toStdString();
  EXPECT_EQ(window->StateLineTexts(0).at(1), QStringLiteral("Working, Port: %1").arg(restPort));
  EXPECT_EQ(window->StateLineTexts(0).at(2),
            "Processed: 0    Errors: 0    Date and time of last event: ---");
  EXPECT_EQ(window->StateLineTexts(1).at(1), "Stopped, Path: " + dir.path() + "/idle/*.json");
  // The server's configuration came into the editor and waits to be saved.
  EXPECT_TRUE(window->IsConfigModified());
  EXPECT_EQ(Find<QTabBar>("tabTriggers")->count(), 2);
  // The Log page's trigger filter follows the server's triggers.
  QComboBox* filter = Find<QComboBox>("cbLogTrigger");
  EXPECT_EQ(filter->count(), 3);
  EXPECT_EQ(filter->itemText(2), "Drop");
  test::SaveScreenshot(*window, QStringLiteral("PrintServerManager-State"));

  // Stop the REST trigger: the line is greyed and disabled until a later fetch shows it.
  QPushButton* stop = LineButton(0, "btnStartStop");
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->text(), "Stop");
  stop->click();
  ASSERT_TRUE(WaitFor([&] { return LineSays(0, "Stopped"); }));
  EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("lstTriggerStates"))->isEnabled());
  EXPECT_EQ(LineButton(0, "btnStartStop")->text(), "Start");
  EXPECT_FALSE(window->TriggerStateList().Triggers.at(0)->Working);
  LineButton(0, "btnStartStop")->click();
  ASSERT_TRUE(WaitFor([&] { return LineSays(0, "Working"); }));
}

TEST_F(PrintServerManagerTest, AnEditedFileTriggerIsSavedUploadedAndRunByTheServer) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  Open();
  ASSERT_TRUE(WaitFor([&] { return LineSays(1, "Stopped"); }));
  QTabBar* tabs = Find<QTabBar>("tabTriggers");
  tabs->setCurrentIndex(1);
  QPushButton* upload = Find<QPushButton>("btnUploadConfig");
  QPushButton* save = Find<QPushButton>("btnSaveConfig");
  EXPECT_FALSE(upload->isEnabled());  // the configuration just loaded is not saved yet
  window->findChild<QTabWidget*>(QStringLiteral("pcMain"))->setCurrentIndex(1);

  // An empty path is named before anything is sent, and the edit stays.
  QLineEdit* path = Find<QLineEdit>("edFileTrigger_path");
  path->clear();
  save->click();
  ASSERT_TRUE(upload->isEnabled());
  upload->click();
  QLabel* result = Find<QLabel>("lblUploadResult");
  EXPECT_TRUE(
      result->text().startsWith("The print server refused the configuration: Trigger "
                                "\"Drop\""))
      << result->text().toStdString();
  EXPECT_TRUE(path->text().isEmpty());
  test::SaveScreenshot(*window, QStringLiteral("PrintServerManager-ConfigurationRefused"));

  path->setText(drop + QStringLiteral("*.json"));
  Find<QCheckBox>("chbTriggerEnabled")->setChecked(true);
  Find<QCheckBox>("chbFileTrigger_deleteFile")->setChecked(true);
  EXPECT_TRUE(window->IsConfigModified());
  save->click();
  EXPECT_FALSE(window->IsConfigModified());
  EXPECT_TRUE(QFile::exists(data + QStringLiteral("printserver_preconfig.json")));
  // Each save leaves a copy named by its second; the newest is the configuration just saved
  // (the refused one before it may share its second).
  const QDir history(data + QStringLiteral("History/PrintServerConfigs"));
  const auto bytesOf = [](const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QStringList copies = history.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(copies.isEmpty());
  EXPECT_EQ(bytesOf(history.filePath(copies.last())),
            bytesOf(data + QStringLiteral("printserver_preconfig.json")));
  upload->click();
  EXPECT_EQ(result->text(), "The print server took the configuration.");
  test::SaveScreenshot(*window, QStringLiteral("PrintServerManager-Configuration"));
  // The server runs the edited trigger: the dropped request is printed and its file deleted.
  QString out;
  ASSERT_NO_FATAL_FAILURE(DropAndPrintJob(out));
  EXPECT_TRUE(QFile::exists(out));
  EXPECT_FALSE(QFile::exists(drop + QStringLiteral("job.json")));

  // A later edit is undone by the saved copy chosen from the history.
  Find<QLineEdit>("edTriggerName")->setText(QStringLiteral("Renamed"));
  Find<QLineEdit>("edTriggerName")->textEdited(QStringLiteral("Renamed"));
  EXPECT_EQ(tabs->tabText(1), "Renamed");
  interaction->Selects.push_back(0);
  interaction->Answers.push_back(mrOk);
  window->findChild<QPushButton*>(QStringLiteral("btnConfigActions"))
      ->menu()
      ->actions()
      .at(1)
      ->trigger();
  EXPECT_EQ(window->PrintServerParams().Triggers.at(1)->Name, "Drop");
  EXPECT_TRUE(window->IsConfigModified());
}

TEST_F(PrintServerManagerTest, TheActionsOfAFileTriggerAreEditedAndRunByTheServerInTheirOrder) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  Open();
  ASSERT_TRUE(WaitFor([&] { return LineSays(1, "Stopped"); }));
  window->findChild<QTabWidget*>(QStringLiteral("pcMain"))->setCurrentIndex(1);
  Find<QTabBar>("tabTriggers")->setCurrentIndex(1);
  Find<QLineEdit>("edFileTrigger_path")->setText(drop + QStringLiteral("*.json"));
  Find<QCheckBox>("chbTriggerEnabled")->setChecked(true);
  Find<QCheckBox>("chbFileTrigger_deleteFile")->setChecked(true);
  window->findChild<QTabWidget*>(QStringLiteral("pcTrigger"))->setCurrentIndex(1);
  TTriggerActionsPage& page = window->ActionsPage();
  auto* list = Find<QTreeWidget>("lvActions");
  const auto rows = [&] {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = list->topLevelItem(i);
      texts << item->text(0) + u'|' + item->text(1) + u'|' + item->text(2);
    }
    return texts;
  };
  const auto json = [&] { return window->PrintServerParams().ToJSON(true); };

  // A new action has no operation chosen, also once its other fields are edited.
  interaction->Answers = {mrOk, mrOk};
  Find<QPushButton>("btnAddAction")->click();
  EXPECT_EQ(interaction->Texts.size(), 1);
  EXPECT_EQ(Find<QComboBox>("cboxFileOperationAction_OperationType")->currentIndex(), -1);
  Find<QLineEdit>("edActionName")->setText(QStringLiteral("Done mark"));
  Find<QLineEdit>("edActionName")->textEdited(QStringLiteral("Done mark"));
  EXPECT_TRUE(json().contains(R"("name":"Done mark","enabled":true,"type":"fileOperation")"));
  EXPECT_TRUE(json().contains(R"("operation":"")")) << json().toStdString();
  const QString mark = dir.path() + QStringLiteral("/done.txt");
  Find<QComboBox>("cboxFileOperationAction_OperationType")->setCurrentIndex(4);  // rewrite
  Find<QLineEdit>("edFileOperationAction_Path")->setText(mark);
  Find<QPlainTextEdit>("memoFileOperationAction_Content")->setPlainText(QStringLiteral("done"));
  EXPECT_FALSE(Find<QLineEdit>("edFileOperationAction_PathTo")->isVisible());

  // The second one copies the mark when its condition holds.
  Find<QPushButton>("btnAddAction")->click();
  EXPECT_EQ(rows(), QStringList({"Done mark|1|File operation", "File operation|2|File operation"}));
  Find<QComboBox>("cboxFileOperationAction_OperationType")->setCurrentIndex(5);  // copy
  EXPECT_TRUE(Find<QLineEdit>("edFileOperationAction_PathTo")->isVisible());
  const QString copy = dir.path() + QStringLiteral("/copy.txt");
  Find<QLineEdit>("edFileOperationAction_Path")->setText(mark);
  Find<QLineEdit>("edFileOperationAction_PathTo")->setText(copy);
  QPushButton* condition = Find<QPushButton>("btnActionCondition");
  EXPECT_EQ(condition->text(), "Set formula");
  QString edited;
  page.ConditionEditor = [&](QString& formula, TDataRec*, QWidget*) {
    edited = formula;
    formula = QStringLiteral("#formula#1");
    return true;
  };
  condition->click();
  EXPECT_EQ(edited, "#formula#");
  EXPECT_EQ(condition->text(), "Change formula");
  EXPECT_EQ(page.GetCurrentAction()->Condition, "#formula#1");

  // Moved up, the copy would run before its source exists; moved back, the order holds.
  Find<QPushButton>("btnActionUp")->click();
  EXPECT_EQ(rows(), QStringList({"File operation|1|File operation", "Done mark|2|File operation"}));
  EXPECT_FALSE(Find<QPushButton>("btnActionUp")->isEnabled());
  Find<QPushButton>("btnActionDown")->click();
  EXPECT_EQ(rows(), QStringList({"Done mark|1|File operation", "File operation|2|File operation"}));
  // A third one added and deleted again leaves the two.
  Find<QPushButton>("btnAddAction")->click();
  EXPECT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(list->topLevelItem(2)->text(0), "File operation_2");
  Find<QPushButton>("btnDeleteAction")->click();
  EXPECT_EQ(list->topLevelItemCount(), 2);
  test::SaveScreenshot(*window, QStringLiteral("PrintServerManager-Actions"));

  Find<QPushButton>("btnSaveConfig")->click();
  Find<QPushButton>("btnUploadConfig")->click();
  ASSERT_EQ(Find<QLabel>("lblUploadResult")->text(), "The print server took the configuration.");
  QString out;
  ASSERT_NO_FATAL_FAILURE(DropAndPrintJob(out));
  QFile copied(copy);
  ASSERT_TRUE(copied.open(QIODevice::ReadOnly)) << Output().toStdString();
  EXPECT_EQ(copied.readAll(),
            "\xEF\xBB\xBF"
            "done\r\n");  // UTF-8 with its mark
}

TEST_F(PrintServerManagerTest, TheWheelScrollsTheTriggerSettingsByOneLineAndChangesNoControl) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  Open();
  window->resize(1000, 420);
  ASSERT_TRUE(WaitFor([&] { return LineSays(1, "Stopped"); }));
  window->findChild<QTabWidget*>(QStringLiteral("pcMain"))->setCurrentIndex(1);
  Find<QTabBar>("tabTriggers")->setCurrentIndex(1);
  auto* box = Find<QScrollArea>("sbFileTrigger");
  QTest::qWait(50);
  ASSERT_GT(box->verticalScrollBar()->maximum(), 0);
  auto* spin = Find<QSpinBox>("sedFileTrigger_pollingInterval");
  const int before = spin->value();
  const auto turn = [&](QWidget* over, int delta) {
    const QPointF at(over->width() / 2.0, over->height() / 2.0);
    QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &wheel);
  };
  turn(spin, -120);
  EXPECT_EQ(box->verticalScrollBar()->value(), box->verticalScrollBar()->singleStep());
  EXPECT_EQ(spin->value(), before);
  // Two half notches make one line; up goes back.
  turn(box->viewport(), 60);
  EXPECT_EQ(box->verticalScrollBar()->value(), box->verticalScrollBar()->singleStep());
  turn(box->viewport(), 60);
  EXPECT_EQ(box->verticalScrollBar()->value(), 0);
}

TEST_F(PrintServerManagerTest, ATriggerPathComesFromTheCatalogueOfItsPrintDataSource) {
  Open();
  interaction->Selects = {1};
  interaction->Answers = {mrOk};
  Find<QPushButton>("btnAddTrigger")->click();
  ASSERT_EQ(window->PrintServerParams().Triggers.size(), 1u);
  EXPECT_EQ(Find<QTabBar>("tabTriggers")->tabText(0), "File trigger");
  EXPECT_TRUE(window->IsConfigModified());
  const TFolderLocations& folders = objects.Settings().Locations.Folders;
  TFileSelectionOptions asked;
  InstallCatalogSelect([&](TFileSelectionOptions& options, QWidget*) {
    asked = options;
    options.SelectedPaths = {QStringLiteral("/a/first.ktpl"), QStringLiteral("/a/last.ktpl")};
    return true;
  });
  struct Case {
    int entry;
    const char* typed;
    const char* caption;
    int kind;
    QString initial;
  };
  const Case cases[] = {
      {1, "", "Open label", 0, IncludeTrailingDelimiter(folders.Labels)},
      {1, " /labels/crate.ktpl ", "Open label", 0, QStringLiteral("/labels/crate.ktpl")},
      {2, "/x/y.json", "Select a Shared import settings", 2,
       IncludeTrailingDelimiter(folders.SharedImportSettings)},
  };
  QLineEdit* path = Find<QLineEdit>("edFileTrigger_path");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Find<QComboBox>("cbFileTrigger_printDataSource")->setCurrentIndex(c.entry);
    path->setText(QString::fromLatin1(c.typed));
    Find<QPushButton>("btnFileTrigger_SelectFile")->click();
    EXPECT_EQ(asked.Caption, c.caption);
    EXPECT_EQ(asked.ItemKind, c.kind);
    EXPECT_EQ(asked.InitialPath, c.initial);
    EXPECT_FALSE(asked.MultiSelect);
    EXPECT_EQ(path->text(), "/a/last.ktpl");  // with several chosen, the last one
  }
  EXPECT_TRUE(
      window->PrintServerParams().ToJSON(true).contains(R"("printDataSource":"importLocation")"));
  // Without a choice of its own the program's catalogue window is asked; Cancel keeps the path.
  InstallCatalogSelect({});
  TShellContext shell = ShellContext();
  int catalogAnswer = 1;
  shell.CatalogExecute = [&](TFileSelectionOptions& options) {
    asked = options;
    if (catalogAnswer == 1) options.SelectedPaths = {QStringLiteral("/catalog/shelf.ktpl")};
    return catalogAnswer;
  };
  InstallShellContext(shell);
  Find<QComboBox>("cbFileTrigger_printDataSource")->setCurrentIndex(1);
  Find<QPushButton>("btnFileTrigger_SelectFile")->click();
  EXPECT_EQ(asked.Caption, "Open label");
  EXPECT_EQ(path->text(), "/catalog/shelf.ktpl");
  catalogAnswer = 2;
  Find<QPushButton>("btnFileTrigger_SelectFile")->click();
  EXPECT_EQ(path->text(), "/catalog/shelf.ktpl");
  shell.CatalogExecute = {};
  InstallShellContext(shell);
  // Without the catalogue the file-open dialog stands in; ready data always takes it.
  for (int entry : {2, 0}) {
    const QString chosen = QStringLiteral("/picked/%1.json").arg(entry);
    interaction->FilesToOpen.push_back(chosen);
    Find<QComboBox>("cbFileTrigger_printDataSource")->setCurrentIndex(entry);
    Find<QPushButton>("btnFileTrigger_SelectFile")->click();
    EXPECT_EQ(path->text(), chosen);
  }
  EXPECT_EQ(interaction->OpenFolders.first(),
            IncludeTrailingDelimiter(folders.SharedImportSettings));
}

TEST_F(PrintServerManagerTest, TheExecutionConditionIsEditedInTheFormulaDesigner) {
  Open();
  interaction->Selects = {1};
  interaction->Answers = {mrOk, mrOk, mrNo};  // a file trigger, an action, no first data field
  Find<QPushButton>("btnAddTrigger")->click();
  Find<QPushButton>("btnAddAction")->click();
  ASSERT_NE(window->ActionsPage().GetCurrentAction(), nullptr);
  QString shown;
  QTimer closer;
  closer.setInterval(50);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      shown = dialog->windowTitle();
      test::SaveScreenshot(*dialog, QStringLiteral("PrintServerManager-Condition"));
      dialog->reject();
    }
  });
  closer.start();
  Find<QPushButton>("btnActionCondition")->click();
  closer.stop();
  EXPECT_TRUE(shown.contains(QStringLiteral("Formula designer"))) << shown.toStdString();
  EXPECT_EQ(window->ActionsPage().GetCurrentAction()->Condition, "#formula#");
  EXPECT_EQ(Find<QPushButton>("btnActionCondition")->text(), "Set formula");
}

TEST_F(PrintServerManagerTest, OnlyAUserWithAllRightsSeesTheManagerInTheMainWindow) {
  InstallPrintServerManager();
  ShellPass().LaunchMode = lmPrintServerManager;
  TAppSettings& s = objects.Settings();
  auto user = std::make_unique<TUser>();
  user->Location = s.Locations.Folders.Users + QStringLiteral("Operator.json");
  user->Roles = RoleBit(urMainWindow) | RoleBit(urPrint);
  TUser* operatorUser = user.get();
  s.Users.Items.push_back(std::move(user));
  {
    TfrmMain main;
    main.ProgramInit_MainForm();
    main.show();
    QTest::qWait(100);
    ASSERT_NE(dynamic_cast<TfrmPrintServerManager*>(main.DockedForm()), nullptr);
    // Another user without all rights gets the message, and the manager leaves the view.
    s.Users.CurrentUser = operatorUser;
    main.OpenTab(TfrmMain::tabServer);
    EXPECT_EQ(main.DockedForm(), nullptr);
    ASSERT_EQ(interaction->Texts.size(), 1);
    EXPECT_TRUE(interaction->Texts.first().startsWith("Insufficient rights"));
  }
  ShellPass() = TShellPass();
}

TEST_F(PrintServerManagerTest, TheLogPageReadsTheServersLogWithItsFilters) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  Open();
  ASSERT_TRUE(WaitFor([&] { return LineSays(0, "Working"); }));
  auto* pages = window->findChild<QTabWidget*>(QStringLiteral("pcMain"));
  pages->setCurrentIndex(2);
  QTableWidget* grid = Find<QTableWidget>("gridLog");
  // The REST trigger logged its start.
  ASSERT_TRUE(WaitFor([&] {
    window->FillLog();
    return grid->rowCount() > 0;
  }));
  const int all = grid->rowCount();
  EXPECT_EQ(grid->columnCount(), TfrmPrintServerManager::kLogColumnCount);
  test::SaveScreenshot(*window, QStringLiteral("PrintServerManager-Log"));

  // Only errors: none were logged.
  Find<QCheckBox>("chbLogInfo")->setChecked(false);
  Find<QCheckBox>("chbLogWarn")->setChecked(false);
  EXPECT_EQ(window->FillLog(), QString());
  EXPECT_EQ(grid->rowCount(), 0);
  Find<QCheckBox>("chbLogInfo")->setChecked(true);
  Find<QCheckBox>("chbLogWarn")->setChecked(true);
  // A trigger that logged nothing.
  Find<QComboBox>("cbLogTrigger")->setCurrentIndex(2);
  EXPECT_EQ(window->FillLog(), QString());
  EXPECT_EQ(grid->rowCount(), 0);
  Find<QComboBox>("cbLogTrigger")->setCurrentIndex(0);
  EXPECT_EQ(window->FillLog(), QString());
  EXPECT_EQ(grid->rowCount(), all);
  // The quick search hides the rows that do not hold the text.
  Find<QLineEdit>("edLogSearch")->setText(QStringLiteral("no such text anywhere"));
  for (int row = 0; row < grid->rowCount(); ++row) EXPECT_TRUE(grid->isRowHidden(row));
  Find<QLineEdit>("edLogSearch")->clear();

  // Clear log empties it on the server.
  EXPECT_EQ(window->ClearServerLog(), QString());
  EXPECT_LE(grid->rowCount(), 1);  // the clearing itself may be logged
}

TEST_F(PrintServerManagerTest, AWrongTokenOrAServerThatGoesAwayIsShownAndTheWindowGoesOn) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  // A server whose token file this user cannot read: the entered token is used, and kept.
  const QString entered = dir.path() + QStringLiteral("/entered.token");
  const QString key = dir.path() + QStringLiteral("/machine.key");
  Open(std::make_unique<TPrintServerClient>(controlPort, dir.path() + QStringLiteral("/none"),
                                            entered, key));
  auto* pages = window->findChild<QTabWidget*>(QStringLiteral("pcMain"));
  QWidget* tokenPanel = Find<QWidget>("pnlToken");
  QLabel* error = Find<QLabel>("lblConnectionError");
  ASSERT_TRUE(WaitFor([&] {
    return tokenPanel->isVisible() &&
           error->text() == "The print server refused the control token.";
  }));
  EXPECT_FALSE(pages->isVisible());
  Find<QLineEdit>("edToken")->setText(QStringLiteral("0123"));
  Find<QPushButton>("btnUseToken")->click();
  QTest::qWait(800);
  EXPECT_FALSE(window->ServiceIsRunning());
  test::SaveScreenshot(*window, QStringLiteral("PrintServerManager-Token"));

  Find<QLineEdit>("edToken")->setText(QString::fromLatin1(token));
  Find<QPushButton>("btnUseToken")->click();
  ASSERT_TRUE(WaitFor([&] { return pages->isVisible() && LineSays(0, "Working"); }));
  // Kept protected, and read again by a later client.
  QFile file(entered);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_FALSE(file.readAll().contains(token));
  EXPECT_EQ(TPrintServerClient(controlPort, QString(), entered, key).Token(),
            QString::fromLatin1(token));

  // The server ends: the warning shows, the pages hide, the log gives no request.
  ASSERT_EQ(Stop(), 0);
  ASSERT_TRUE(WaitFor([&] { return Find<QLabel>("lblWarning")->isVisible(); }));
  EXPECT_FALSE(pages->isVisible());
  EXPECT_EQ(window->FillLog(), "<ServiceIsNoRunning>");
  test::SaveScreenshot(*window, QStringLiteral("PrintServerManager-NotRunning"));
  // It comes back with a new token, which is entered again; the window shows it again.
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ASSERT_TRUE(WaitFor([&] { return tokenPanel->isVisible(); }));
  Find<QLineEdit>("edToken")->setText(QString::fromLatin1(token));
  Find<QPushButton>("btnUseToken")->click();
  ASSERT_TRUE(WaitFor([&] { return pages->isVisible() && LineSays(0, "Working"); }, 30000));
}

}  // namespace
}  // namespace kp
