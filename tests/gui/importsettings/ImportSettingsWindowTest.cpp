// The import settings window as a user drives it: a CSV file set up, tried and confirmed; the
// sections tree and its rules; OK, Apply and Cancel with the save step of a shared item.
#include "ImportSettingsWindowFixture.h"

#include "foundation/LangConst.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace kp {
namespace {

TEST_F(ImportSettingsWindowTest, ACsvFileIsChosenTriedAndConfirmed) {
  // The first line is the header, so the test import below must find two records, and Cell(2, 2)
  // is the "5" of the second one.
  const QString csv = WriteFile(QStringLiteral("items.csv"), "Code,Qty\r\nA-1,3\r\nB-2,5\r\n");
  TfrmImportSettings& w = Open();
  // Without a source only the add tab shows, with its caption.
  EXPECT_FALSE(w.panMain->isVisibleTo(&w));
  ASSERT_EQ(w.tabctrlImportSettings->count(), 1);
  EXPECT_EQ(w.tabctrlImportSettings->tabText(0), LangConst("cMsg598"));
  // Emitting the signal stands in for a click. With no source yet, the add tab is at index 0, and
  // clicking it creates a source of the edtOffice kind.
  w.tabctrlImportSettings->tabBarClicked(0);
  ASSERT_EQ(w.Settings().Items.size(), 1u);
  EXPECT_TRUE(w.panMain->isVisibleTo(&w));
  EXPECT_EQ(w.cboxImportSettingsType->currentText(), kinds->edtOffice->Caption);
  ChooseKind(kinds->edtCSV);
  TypePath(csv);
  ASSERT_EQ(RunTestImport(), 2) << ShownError().toStdString();
  EXPECT_EQ(Cell(1, 1), "A-1");
  EXPECT_EQ(Cell(2, 2), "5");
  Shot(QStringLiteral("TestImport"));
  // The test import leaves the label's settings alone until OK.
  EXPECT_TRUE(ImportSettingsOf(*label)->Items.empty());

  const Json obj = SettingsJson();
  const Json& source = obj["dataSources"][0];
  EXPECT_EQ(Text(source["source"]), "csv");
  EXPECT_EQ(Text(source["connectionString"]), csv);
  EXPECT_EQ(Text(source["delimiter"]), ",");
  // The name was given when the source was added as edtOffice, and choosing the CSV kind
  // afterwards does not change it.
  EXPECT_EQ(Text(source["name"]), kinds->edtOffice->Caption);
}

TEST_F(ImportSettingsWindowTest, ExecuteReportsCancelAndChangedDataFields) {
  working->Items.push_back(std::make_unique<TImportDataSource>(working.get()));
  working->Items.back()->SetImportSettingsType(kinds->edtCSV);
  working->Items.back()->Name = QStringLiteral("Stock");
  const auto run = [this](const std::function<void(TfrmImportSettings&)>& act) {
    // Execute blocks in its modal loop, so the action is queued beforehand and runs once that loop
    // handles events. Capturing act by reference works because run does not return before Execute
    // does. The action has to close the window, or Execute would never come back.
    QTimer::singleShot(0, [&act] {
      auto* shown = dynamic_cast<TfrmImportSettings*>(QApplication::activeModalWidget());
      ASSERT_NE(shown, nullptr);
      act(*shown);
    });
    QString location;
    return TfrmImportSettings::Execute(working.get(), location, nullptr, nullptr, false);
  };
  TResult cancelled = run([](TfrmImportSettings& w) {
    w.edName->setText(QStringLiteral("Renamed"));
    // setText does not emit textEdited, so the signal is sent by hand to make the change look
    // typed.
    w.edName->textEdited(QStringLiteral("Renamed"));
    w.btnCancel->click();
  });
  EXPECT_EQ(cancelled.ErrS, kOperationCanceledByUser);
  TResult unchanged = run([](TfrmImportSettings& w) { w.btnOK->click(); });
  EXPECT_TRUE(unchanged.IsOk());
  // A successful result with an invalid value means that the data fields did not change; adding a
  // source below returns the marker text instead.
  EXPECT_FALSE(unchanged.Val.isValid());
  TResult added = run([](TfrmImportSettings& w) {
    w.AddDataSource();
    w.btnOK->click();
  });
  EXPECT_TRUE(added.IsOk());
  EXPECT_EQ(added.Val.toString(), "AreDataFieldsChanged");
  // OK writes the added source back into the object handed to Execute, next to the one it started
  // with.
  EXPECT_EQ(working->Items.size(), 2u);
}

TEST_F(ImportSettingsWindowTest, TheSectionsTreeShowsItsPagesAndItsRules) {
  TfrmImportSettings& w = Open();
  QStringList rows;
  // The iterator visits a parent before its children, which gives the same order as the
  // TSectionRow values. "Record details" is thus row 3 although it is nested under "Label print
  // data".
  for (QTreeWidgetItemIterator it(w.tvSections); *it; ++it) rows << (*it)->text(0);
  EXPECT_EQ(rows, QStringList({"Data sources", "Multi-source configuration", "Label print data",
                               "Record details", "Other", "Test import"}));
  const auto item = [this](int row) {
    QTreeWidgetItemIterator it(window->tvSections);
    for (int i = 0; i < row; ++i) ++it;
    return *it;
  };
  EXPECT_EQ(item(srRecordDetails)->parent(), item(srLabelPrintData));
  w.AddDataSource();
  // One source: no multi-source rules; a label's settings: the label print data.
  EXPECT_FALSE(w.IsSectionEnabled(srMultiSource));
  EXPECT_TRUE(w.IsSectionEnabled(srLabelPrintData));
  // Asking for a disabled section leaves the window on the data sources page.
  w.ShowSection(srMultiSource);
  EXPECT_EQ(w.pcTop->currentIndex(), srDataSources);
  w.AddDataSource();
  EXPECT_TRUE(w.IsSectionEnabled(srMultiSource));
  // With two sources all six sections are enabled, so each row number must equal the index of its
  // page in pcTop.
  for (int row = srDataSources; row <= srTestImport; ++row) {
    w.ShowSection(row);
    EXPECT_EQ(w.pcTop->currentIndex(), row);
  }
  // Shared settings have no label print data.
  window.reset();
  // A location makes Open pass null for the working copy, which puts the window in shared mode.
  // The reference w died with the reset above, so the rest goes through window.
  Open(dir.path() + u'/');
  EXPECT_FALSE(window->IsSectionEnabled(srLabelPrintData));
  // Its record details stay within reach.
  EXPECT_TRUE(window->IsSectionEnabled(srRecordDetails));
  window->ShowSection(srRecordDetails);
  EXPECT_EQ(window->pcTop->currentIndex(), srRecordDetails);
}

TEST_F(ImportSettingsWindowTest, EveryPageIsPictured) {
  // Two sources are needed here, because the multi-source section is disabled with one and its
  // page could not be pictured.
  working->Items.push_back(std::make_unique<TImportDataSource>(working.get()));
  working->Items.back()->SetImportSettingsType(kinds->edtCSV);
  working->Items.back()->Name = QStringLiteral("Products");
  working->Items.push_back(std::make_unique<TImportDataSource>(working.get()));
  working->Items.back()->SetImportSettingsType(kinds->edtSQLite);
  working->Items.back()->Name = QStringLiteral("Prices");
  TfrmImportSettings& w = Open();
  ui->Answers = {mrCancel};  // the test import's choice of sources
  for (int row = srDataSources; row <= srTestImport; ++row) {
    w.ShowSection(row);
    const QString name = w.pcTop->currentWidget()->objectName();
    if (row == srDataSources) {
      for (int tab = 0; tab < w.pctrlDataLoadMain->count(); ++tab) {
        w.pctrlDataLoadMain->setCurrentIndex(tab);
        // The visibility is asked after the tab was made current; tabs hidden for this kind of
        // source get no picture.
        if (!w.pctrlDataLoadMain->isTabVisible(tab)) continue;
        Shot(QStringLiteral("Source-") + w.pctrlDataLoadMain->widget(tab)->objectName());
      }
      continue;
    }
    Shot(QStringLiteral("Section-") + name);
  }
}

TEST_F(ImportSettingsWindowTest, ASharedItemIsNamedSavedAndLoaded) {
  const QString folder = dir.path() + QStringLiteral("/Shared/");
  ASSERT_TRUE(QDir().mkpath(folder));
  // A folder as location starts a new item, while the path of a file, as used further down, opens
  // an existing one.
  TfrmImportSettings& w = Open(folder);
  EXPECT_TRUE(w.State().IsNewElement);
  EXPECT_FALSE(w.Settings().Guid.isEmpty());
  EXPECT_TRUE(w.edSettingsName->isVisibleTo(&w));
  EXPECT_EQ(w.btnOK->text(), LangConst("cMsg021"));
  w.AddDataSource();
  ChooseKind(kinds->edtJSON);

  // No name has been entered yet, so OK is refused with a message and the window stays open.
  w.btnOK->click();
  EXPECT_EQ(ui->Texts.last(),
            LangConst("cImportSettingsName") + u' ' + LangConst("cMsg413") + u'.');
  EXPECT_TRUE(w.isVisible());
  // Invalid characters are replaced after Yes; the window stays open until OK again.
  w.edSettingsName->setText(QStringLiteral("Shop: a/b"));
  ui->Answers = {mrOk};
  w.btnOK->click();
  EXPECT_EQ(ui->Texts.last(), LangConst("cMsg003"));
  // The colon is dropped and the slash becomes a hyphen: "Shop: a/b" turns into "Shop a-b". This
  // click only corrects the name; the next one saves, with the name as the file name.
  EXPECT_EQ(w.edSettingsName->text(), "Shop a-b");
  EXPECT_TRUE(w.isVisible());
  w.btnOK->click();
  EXPECT_EQ(w.result(), QDialog::Accepted);
  const QString file = folder + QStringLiteral("Shop a-b.json");
  ASSERT_TRUE(QFile::exists(file));
  // The identifier is copied before the reset, since the settings go away with their window. It
  // must be the same after loading, which shows that it is stored in the file.
  const QString guid = w.Settings().Guid;
  window.reset();

  // Opened again, and renamed by the next save.
  TfrmImportSettings& again = Open(file);
  EXPECT_FALSE(again.State().IsNewElement);
  EXPECT_EQ(again.Settings().Guid, guid);
  EXPECT_EQ(again.edSettingsName->text(), "Shop a-b");
  EXPECT_EQ(again.cboxImportSettingsType->currentText(), kinds->edtJSON->Caption);
  // Apply saves without closing. Under the new name it writes Shop.json and removes the file of
  // the old name, so a rename leaves no second copy.
  again.edSettingsName->setText(QStringLiteral("Shop"));
  again.btnApply->click();
  EXPECT_TRUE(again.isVisible());
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("Shop.json")));
  EXPECT_FALSE(QFile::exists(file));

  QString missing = folder + QStringLiteral("gone.json");
  // No timer is set to close a window here: loading a file that does not exist has to fail before
  // the modal loop starts. The error must differ from the cancel text, so that a caller can tell
  // the two apart.
  const TResult result = TfrmImportSettings::Execute(nullptr, missing, nullptr, nullptr, false);
  EXPECT_FALSE(result.ErrS.isEmpty());
  EXPECT_NE(result.ErrS, kOperationCanceledByUser);
}

TEST_F(ImportSettingsWindowTest, KeysApplyConfirmAndClose) {
  TfrmImportSettings& w = Open();
  w.AddDataSource();
  // Key handling depends on focus, and a widget takes the keyboard focus only in the active
  // window.
  QApplication::setActiveWindow(&w);
  // Ctrl+Enter applies and stays; an empty source name is refused with its message.
  w.edName->setFocus();
  w.edName->clear();
  QTest::keyClick(w.edName, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(ui->Texts.last(),
            LangConst("cImportSettingsName") + u' ' + LangConst("cMsg413") + u'.');
  EXPECT_TRUE(w.isVisible());
  // No textEdited is sent this time, so the name checked below shows that confirming reads the
  // edit box itself.
  w.edName->setText(QStringLiteral("Stock"));
  QTest::keyClick(w.edName, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(w.Settings().Items[0]->Name, "Stock");
  // Released first, because Open builds the new window before its assignment would destroy the old
  // one, and two windows would then edit the same working copy.
  window.reset();
  TfrmImportSettings& again = Open();
  QApplication::setActiveWindow(&again);
  again.tvSections->setFocus();
  QTest::keyClick(again.tvSections, Qt::Key_Escape);
  EXPECT_EQ(again.result(), QDialog::Rejected);
  EXPECT_FALSE(again.isVisible());
}

TEST_F(ImportSettingsWindowTest, OpensOnTheBatchPrintingPageWhenAsked) {
  working->Items.push_back(std::make_unique<TImportDataSource>(working.get()));
  working->Items.back()->SetImportSettingsType(kinds->edtCSV);
  // The window is built directly because Open passes false for the last flag, the one that asks
  // for the batch printing page.
  QString error;
  window =
      std::make_unique<TfrmImportSettings>(working.get(), QString(), nullptr, nullptr, true, error);
  window->show();
  EXPECT_EQ(window->CurrentSection(), srDataSources);
  // Batch printing is a tab within the data sources section, so the section stays the first one
  // and only the inner tab differs.
  EXPECT_EQ(window->pctrlDataLoadMain->currentWidget()->objectName(), "tsBatchPrinting");
}

}  // namespace
}  // namespace kp

namespace kp {
namespace {

// The menu's item of that name, after the menu updated its items as it does when it opens.
QAction* MenuItem(QMenu& menu, const char* name) {
  // The signal is emitted without opening the menu, so that the enabled states are brought up to
  // date first. Callers therefore fetch an action again after changing the settings.
  menu.aboutToShow();
  for (QAction* action : menu.actions())
    if (action->objectName() == QLatin1String(name)) return action;
  return nullptr;
}

TEST_F(ImportSettingsWindowTest, TheActionsMenusCopyAndPasteTheSettingsAndTheirSources) {
  TfrmImportSettings& w = Open();
  QMenu& menu = *w.btnActions->menu();
  // No source yet, no link: nothing to copy and no history to restore.
  ASSERT_NE(MenuItem(menu, "actCopyToClipboard"), nullptr);
  EXPECT_FALSE(MenuItem(menu, "actCopyToClipboard")->isEnabled());
  EXPECT_FALSE(MenuItem(menu, "actRestoreFromHistory")->isEnabled());
  EXPECT_TRUE(MenuItem(menu, "actPasteFromClipboard")->isEnabled());

  AddSource(kinds->edtCSV);
  w.edName->setText(QStringLiteral("Orders"));
  w.edName->textEdited(QStringLiteral("Orders"));
  QAction* copy = MenuItem(menu, "actCopyToClipboard");
  EXPECT_TRUE(copy->isEnabled());
  copy->trigger();
  // The copied text lands in the scripted interaction's own string, where it can be read back.
  EXPECT_TRUE(ui->Clipboard.contains(QStringLiteral("Orders"))) << ui->Clipboard.toStdString();

  // The source's own menu copies the source; pasted onto a second source it takes its name.
  QMenu& sourceMenu = *w.btnSourceActions->menu();
  QAction* copySource = MenuItem(sourceMenu, "actCopySettingsToClipboard");
  ASSERT_NE(copySource, nullptr);
  EXPECT_EQ(copySource->text(), QStringLiteral("Copy data source settings to clipboard"));
  copySource->trigger();
  // The new source becomes the current one, so the paste goes to it and not to "Orders", which
  // stays at index 0.
  AddSource(kinds->edtJSON);
  QAction* pasteSource = MenuItem(sourceMenu, "actPasteSettingsFromClipboard");
  ASSERT_NE(pasteSource, nullptr);
  pasteSource->trigger();
  const Json settings = SettingsJson();
  ASSERT_EQ(settings["dataSources"].size(), 2u);
  EXPECT_EQ(Text(settings["dataSources"][1]["name"]), QStringLiteral("Orders"));

  // A link to shared settings lets the history be restored.
  working->LinkedImportSettingsLocation = dir.path() + QStringLiteral("/shared.json");
  // Opening again replaces the window, so w and both menu references are dead from here and the
  // menu is reached through window. The link is set beforehand for the new window to find it.
  Open();
  EXPECT_TRUE(MenuItem(*window->btnActions->menu(), "actRestoreFromHistory")->isEnabled());
}

}  // namespace
}  // namespace kp
