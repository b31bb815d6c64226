// The print server manager against a real print server started by the tests: the live state of
// its triggers, Start/Stop, a file trigger edited, saved and uploaded and then run by the server,
// a configuration refused with its reason, the log read with its filters, the control token,
// and a server that goes away while the window shows.
#include "gui/printservermanager/frmPrintServerManager.h"

#include "printserver/PrintServerTestFixture.h"
#include "support/DataFolder.h"
#include "support/Screenshot.h"
#include "support/ScriptedInteraction.h"
#include "support/TestCoreObjects.h"

#include "gui/shell/ProgramForms.h"
#include "model/settings/AppSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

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
  EXPECT_EQ(QDir(data + QStringLiteral("History/PrintServerConfigs"))
                .entryList({QStringLiteral("*.json")})
                .size(),
            1);
  upload->click();
  EXPECT_EQ(result->text(), "The print server took the configuration.");
  test::SaveScreenshot(*window, QStringLiteral("PrintServerManager-Configuration"));
  // The server shows the new path; a trigger that was stopped stays so until it is started.
  ASSERT_TRUE(WaitFor([&] { return LineSays(1, "Path: " + drop + "*.json"); }))
      << window->StateLineTexts(1).join(u'|').toStdString();
  if (LineSays(1, "Stopped")) LineButton(1, "btnStartStop")->click();
  ASSERT_TRUE(WaitFor([&] { return LineSays(1, "Working, Path: " + drop + "*.json"); }))
      << window->StateLineTexts(1).join(u'|').toStdString();

  // The server runs the edited trigger: the dropped request is printed and its file deleted.
  const QString out = dir.path() + QStringLiteral("/out.pdf");
  {
    QFile request(drop + QStringLiteral("job.part"));
    ASSERT_TRUE(request.open(QIODevice::WriteOnly));
    request.write(R"({"label": ")" KP_SAMPLES_DIR R"(/sample.ktpl", "printer": "printToPdf", )"
                  R"("printData": {"source": "ready", "data": [{"Name": "Ada"}]}, )"
                  R"("outputFile": ")" +
                  out.toUtf8() + R"("})");
  }
  ASSERT_TRUE(QFile::rename(drop + QStringLiteral("job.part"), drop + QStringLiteral("job.json")));
  ASSERT_TRUE(WaitFor([&] { return LineSays(1, "Processed: 1    Errors: 0"); }, 60000))
      << window->StateLineTexts(1).join(u'|').toStdString() << Output().toStdString();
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
