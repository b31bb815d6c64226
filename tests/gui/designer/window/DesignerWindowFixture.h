// The designer window's test fixture: a program context in a temporary data folder with three
// small label files, scripted answers to the window's questions, and opening the window on them.
#pragma once

#include "FixtureLabels.h"

#include "designer/DesignerTemplateList.h"
#include "foundation/Fonts.h"
#include "foundation/UserInteraction.h"
#include "gui/designer/window/frmLabelDesigner.h"
#include "gui/shell/ProgramForms.h"
#include "gui/shell/ShellContext.h"
#include "gui/shell/ShellPass.h"
#include "model/settings/AppSettings.h"
#include "model/users/Users.h"
#include "support/DataFolder.h"
#include "support/ScriptedInteraction.h"
#include "support/TestCoreObjects.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace kp {

// The shell's designer seams filled with this window, as the program's composition fills them,
// while the object lives.
class TDesignerWindowInShell {
 public:
  // Starts from the context installed at that moment and replaces two members, so the other seams
  // keep working as they did.
  TDesignerWindowInShell() {
    TShellContext shell = before_;
    shell.DesignerWindowExecute = [](const QString& location) {
      TfrmLabelDesigner::Execute(location);
    };
    shell.DesignerSavedCheck = &TfrmLabelDesigner::AllowsProgramEnd;
    InstallShellContext(shell);
  }
  ~TDesignerWindowInShell() { InstallShellContext(before_); }
  // A copy would put the old context back in its own destructor, while the first object is still
  // in use.
  TDesignerWindowInShell(const TDesignerWindowInShell&) = delete;
  TDesignerWindowInShell& operator=(const TDesignerWindowInShell&) = delete;

 private:
  // Taken by the member initializer, so it holds the context from before the constructor body
  // installs the changed one.
  TShellContext before_ = ShellContext();
};

// Every test gets its own folder, program objects and scripted answers. A test that needs other
// settings changes them before Open, because the window reads them as it starts.
class LabelDesignerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(dir.isValid());
    SetDefaultFontName(test::kFixtureFont);
    SetDefaultFontFamily(test::kFixtureFont);
    TAppSettings& s = objects.Settings();
    ASSERT_TRUE(test::UseDataFolder(s, dir.path() + u'/'));
    TFolderLocations& f = s.Locations.Folders;
    s.ProgramVersionText = QStringLiteral("26.1");
    SetProgramTitle(QStringLiteral("Kestrelpad"));
    // Operator may use the main window and print, but not design. The administrator is the current
    // user, so tests can edit unless they switch to Operator.
    auto user = std::make_unique<TUser>();
    user->Location = f.Users + QStringLiteral("Operator.json");
    user->Roles = RoleBit(urMainWindow) | RoleBit(urPrint);
    s.Users.Items.push_back(std::move(user));
    s.Users.CurrentUser = s.Users.GetAdministrator();
    s.UserSettings.UnitOfLengthClass.SetUnitOfLength(uolMM);
    objects.DesignerTemplates();
    auto interaction = std::make_unique<TScriptedInteraction>();
    // The pointer is taken before the move; the program objects own the interaction from then on.
    ui = interaction.get();
    objects.UserInteraction(std::move(interaction));
    // The pass is shared by the whole process, so it is reset before and after each test.
    ShellPass() = TShellPass();
    guidA = test::WriteFixtureLabel(Path("A"), 100, 40);
    guidB = test::WriteFixtureLabel(Path("B"), 60, 30);
    test::WriteFixtureLabel(Path("C"), 50, 25);
  }
  void TearDown() override {
    // The windows use the program objects and the folder, so they go before the fixture's members
    // are destroyed.
    FreeProgramForms();
    ShellPass() = TShellPass();
  }

  QString Path(const QString& name) const { return dir.path() + u'/' + name + ".ktpl"; }
  TUserSettings& User() { return objects.Settings().UserSettings; }
  TDesignerTemplateList& List() { return objects.DesignerTemplates(); }

  // The window after its first show and the after-show timer.
  TfrmLabelDesigner* Open(const QString& labels) {
    // Several paths are joined with "|". An empty text names no label, and the window then opens
    // the remembered ones, if there are any.
    TfrmLabelDesigner::Execute(labels);
    TfrmLabelDesigner* window = TfrmLabelDesigner::Instance();
    EXPECT_NE(window, nullptr);
    if (!window) return nullptr;
    window->resize(1200, 760);
    EXPECT_TRUE(WaitFor([window] { return !window->timerAfterMainFormActivate->isActive(); }));
    QTest::qWait(20);
    return window;
  }
  QStringList Captions(const TfrmLabelDesigner& window) const {
    QStringList captions;
    for (int i = 0; i < window.LabelTabs()->count(); ++i)
      captions << window.LabelTabs()->tabText(i);
    return captions;
  }
  QString CurrentName(const TfrmLabelDesigner& window) const {
    return window.CurrentLabel() ? window.CurrentLabel()->Name() : QString();
  }
  // Closes the current label with Ctrl+W and waits for the removal timer.
  void CloseCurrent(TfrmLabelDesigner& window) {
    // The action is triggered directly, so this works without the focus that the shortcut itself
    // would need.
    window.Action(QStringLiteral("actCloseTemplateListTab"))->trigger();
    EXPECT_TRUE(WaitFor([&window] { return !window.timerAfterRemoveTemplate->isActive(); }));
  }
  QWidget* Panel(const TfrmLabelDesigner& window, const char* name) const {
    return window.findChild<QWidget*>(QString::fromLatin1(name));
  }

  // Declared before the program objects and so destroyed after them: the folder outlives
  // everything that may still write to it.
  QTemporaryDir dir;
  test::TTestCoreObjects objects;
  TScriptedInteraction* ui = nullptr;
  QString guidA;
  QString guidB;
};

}  // namespace kp
