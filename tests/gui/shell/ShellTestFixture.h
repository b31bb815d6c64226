// The settings, users and folders a window test of the designer's shell runs on: a data folder
// of the test, an administrator and an operator without the designer right, the program's
// title and version, and a log file whose lines the test reads.
#pragma once

#include "support/DataFolder.h"
#include "support/TestCoreObjects.h"

#include "foundation/UserInteraction.h"
#include "gui/shell/ProgramForms.h"
#include "gui/shell/ShellPass.h"
#include "gui/shell/WidgetUserInteraction.h"
#include "gui/shell/frmMain.h"
#include "model/settings/AppSettings.h"
#include "model/users/Users.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace kp::test {

// Shows the window and lets its first activation open the page of the current tab.
inline void ShowAndSettle(TfrmMain& main) {
  main.ProgramInit_MainForm();
  main.show();
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  QTest::qWait(100);
}

class ShellWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    TAppSettings& s = objects.Settings();
    ASSERT_TRUE(test::UseDataFolder(s, dir.path() + u'/'));
    TFolderLocations& f = s.Locations.Folders;
    s.VersionYear = QStringLiteral("2026");
    s.ProgramVersionText = QStringLiteral("26.1");
    s.LangID = 1033;
    SetProgramTitle(QStringLiteral("Kestrelpad"));
    auto user = std::make_unique<TUser>();
    user->Location = f.Users + QStringLiteral("Operator.json");
    user->Roles = RoleBit(urMainWindow) | RoleBit(urPrint);
    s.Users.Items.push_back(std::move(user));
    s.Users.CurrentUser = s.Users.GetAdministrator();
    ShellPass() = TShellPass();
    objects.UserInteraction(std::make_unique<TWidgetUserInteraction>());
  }
  void TearDown() override {
    FreeProgramForms();
    ShellPass() = TShellPass();
  }

  TUser* Operator() { return objects.Settings().Users.FindByName(QStringLiteral("Operator")); }
  QString DataFolder() const { return dir.path() + u'/'; }
  void StartLog() {
    logFile = dir.path() + QStringLiteral("/test.log");
    TLogSaver::Timing quick;
    quick.waitMs = 20;
    objects.Log(logFile, quick);
  }
  // True once the log holds the text (the writer runs on its own thread).
  bool LogContains(const QString& text) {
    for (int i = 0; i < 200; ++i) {
      QFile file(logFile);
      if (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text))
        return true;
      QThread::msleep(10);
    }
    return false;
  }

  QTemporaryDir dir;
  TTestCoreObjects objects;
  QString logFile;
};

}  // namespace kp::test
