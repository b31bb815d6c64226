// What the page tests share: the core objects a page reads, import settings with sources of
// chosen kinds, their saved JSON, scripted answers to the program's dialogs and a clipboard,
// and the page shown in a window for its picture.
#pragma once

#include "foundation/JsonHelpers.h"
#include "foundation/UserInteraction.h"
#include "gui/importsettings/ImportSettingsContext.h"
#include "gui/importsettings/ImportSettingsEditState.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/ImportSettings.h"
#include "support/Screenshot.h"
#include "support/TestCoreObjects.h"

#include <QList>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace kp::test {

// The context with the editors and pickers the pages use, the window's other seams left empty.
inline TImportSettingsContext PageEditors(
    decltype(TImportSettingsContext::EditFormula) editFormula,
    decltype(TImportSettingsContext::EditScript) editScript = {},
    decltype(TImportSettingsContext::PickDataField) pick = {},
    decltype(TImportSettingsContext::SelectCatalogFiles) select = {}) {
  TImportSettingsContext context;
  context.EditFormula = std::move(editFormula);
  context.EditScript = std::move(editScript);
  context.PickDataField = std::move(pick);
  context.SelectCatalogFiles = std::move(select);
  return context;
}

// Records every dialog and answers from the script: an input dialog takes the next text, a
// selection the entry of the next text (none: the first), any other dialog the next button
// (OK when the script is empty). Keeps a clipboard of its own.
class TScriptedDialogs : public THeadlessUserInteraction {
 public:
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    Titles << record->Title;
    Texts << (record->Txt.isEmpty() ? record->Quest : record->Txt);
    if (Answers.isEmpty()) return mrOk;
    const QString answer = Answers.takeFirst();
    if (answer == QLatin1String("<cancel>")) return mrCancel;
    if (record->DlgInputType == ditInput) record->Txt = answer;
    if (record->DlgInputType == ditSelect) {
      SelectLists << record->SelectList;
      record->SelectResult = static_cast<int>(record->SelectList.indexOf(answer));
    }
    return mrOk;
  }
  QString GetClipboardText() override { return Clipboard; }
  bool SetClipboardText(const QString& text) override {
    Clipboard = text;
    return true;
  }
  bool SelectFileToOpen(const QString&, const QString&, const QString&, TWindowHandle,
                        QString& chosenFile) override {
    chosenFile = ChosenFile;
    return !ChosenFile.isEmpty();
  }
  int SelectFolder(const QString&, const QString& initialFolder, TWindowHandle,
                   QString& chosenFolder) override {
    FolderDialogStart = initialFolder;
    chosenFolder = ChosenFile;
    return ChosenFile.isEmpty() ? mrCancel : mrOk;
  }

  QStringList Answers;  // a text per dialog; "<cancel>" cancels it
  QStringList Titles;
  QStringList Texts;
  QList<QStringList> SelectLists;
  QString Clipboard;
  QString ChosenFile;
  QString FolderDialogStart;
};

class PagesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dialogs = std::make_unique<TScriptedDialogs>();
    this->dialogs = dialogs.get();
    objects.UserInteraction(std::move(dialogs));
    objects.Settings();
    objects.Fields();
    objects.ImportSettingsTypes();
    objects.BarcodesForRecognition();
    objects.TaskTypes();
    settings = std::make_unique<TImportSettings>();
    state.ImportSettings = settings.get();
  }
  void TearDown() override { InstallImportSettingsContext({}); }

  const TAllImportSettingsTypes& Kinds() { return *AllImportSettingsTypesMain(); }

  // Appends a source of the kind and makes it the current one.
  TImportDataSource& AddSource(const TImportSettingsType* kind, bool isInline = false) {
    auto source = std::make_unique<TImportDataSource>(settings.get());
    source->SetImportSettingsType(kind);
    source->IsInline = isInline;
    source->InitEncodingID();
    source->Name = QStringLiteral("Source %1").arg(settings->Items.size() + 1);
    settings->Items.push_back(std::move(source));
    state.CurrentImportSettingsIndex = static_cast<int>(settings->Items.size()) - 1;
    return *settings->Items.back();
  }

  Json SettingsJson() const {
    Json obj = Json::object();
    EXPECT_EQ(settings->ToJSON(obj), QString());
    return obj;
  }
  Json SourceJson(int index = 0) const { return SettingsJson()["dataSources"][index]; }
  static QString Text(const Json& value) { return JSONValueText(value); }
  // The settings as saved, read back and shown by a state of their own (first source current).
  TImportSettingsEditState& Reloaded() {
    loaded = std::make_unique<TImportSettings>();
    EXPECT_EQ(loaded->FromJSON(SettingsJson()), QString());
    loadedState = TImportSettingsEditState();
    loadedState.ImportSettings = loaded.get();
    loadedState.CurrentImportSettingsIndex = 0;
    return loadedState;
  }

  // Shows the page in a window of the window's size and saves its picture.
  void Picture(QWidget& page, const QString& name) {
    page.resize(720, 520);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    SaveScreenshot(page, name);
  }

  TTestCoreObjects objects;
  TScriptedDialogs* dialogs = nullptr;
  std::unique_ptr<TImportSettings> settings;
  TImportSettingsEditState state;
  std::unique_ptr<TImportSettings> loaded;
  TImportSettingsEditState loadedState;
};

}  // namespace kp::test
