// The import settings window's test fixture: a program context in a temporary data folder
// (fields, kinds, tables, formulas, a machine key), scripted answers to the window's questions,
// a label whose import settings the window edits as a working copy, and helpers that drive the
// window as a user does and read back the settings' JSON form.
#pragma once

#include "gui/importsettings/ConnectionPage.h"
#include "gui/importsettings/ImportSettingsWindow.h"
#include "gui/importsettings/MultiSourcePage.h"
#include "gui/importsettings/TestImportPage.h"

#include "foundation/Conversions.h"
#include "foundation/FormatSettings.h"
#include "foundation/JsonHelpers.h"
#include "gui/datawindows/KestrelpadGrid.h"
#include "model/data/DataRecords.h"
#include "model/settings/AppSettings.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportSettings.h"
#include "printdata/TemplateImportSettings.h"
#include "support/ImportSettingsServices.h"
#include "support/Screenshot.h"
#include "support/ScriptedInteraction.h"
#include "support/TestCoreObjects.h"
#include "template/LabelTemplate.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace kp {

// Row numbers of the sections tree.
enum TSectionRow { srDataSources, srMultiSource, srLabelPrintData, srRecordDetails, srOther, srTestImport };

class ImportSettingsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    savedFormat_ = FormatSettings();
    TFormatSettings format;
    format.decimalSeparator = '.';
    format.thousandSeparator = ',';
    SetFormatSettings(format);
    objects.Fields();
    objects.Tables();
    objects.FormulaFunctions();
    kinds = &objects.ImportSettingsTypes();
    TAppSettings& s = objects.Settings();
    s.Locations.Folders.Data = dir.path() + u'/';
    s.MachineKeyFileName = dir.path() + QStringLiteral("/machine.key");
    s.Locations.Folders.History = dir.path() + QStringLiteral("/History/");
    s.InitDefaultLocations();
    objects.TemplateServices(std::make_unique<test::TImportSettingsTemplateServices>());
    auto interaction = std::make_unique<TScriptedInteraction>();
    ui = interaction.get();
    objects.UserInteraction(std::move(interaction));
    label = std::make_unique<TLabelTemplate>();
    working = std::make_unique<TImportSettings>(label.get());
    ClearProgressCancel();
  }
  void TearDown() override {
    window.reset();
    ClearProgressCancel();
    SetFormatSettings(savedFormat_);
  }

  // The window on the label's working copy (or on a shared item at the location), shown.
  TfrmImportSettings& Open(const QString& sharedLocation = QString()) {
    QString error;
    window = std::make_unique<TfrmImportSettings>(sharedLocation.isNull() ? working.get() : nullptr,
                                                  sharedLocation, nullptr, nullptr, false, error);
    EXPECT_EQ(error, "");
    window->show();
    return *window;
  }
  TConnectionPage& Connection() const { return *window->ConnectionPage(); }
  TTestImportPage& TestImport() const { return *window->TestImportPage(); }
  // Chooses the kind in the list as a user does.
  void ChooseKind(const TImportSettingsType* kind) const {
    QComboBox& box = *window->cboxImportSettingsType;
    const int index = box.findText(kind->Caption);
    ASSERT_GE(index, 0);
    box.setCurrentIndex(index);
    box.activated(index);
  }
  // A new source (through the add tab) of the kind.
  void AddSource(const TImportSettingsType* kind) const {
    window->AddDataSource();
    ChooseKind(kind);
  }
  void TypePath(const QString& path) const {
    Connection().edDBPath->setText(path);
    Connection().edDBPath->textEdited(path);
  }
  // The test import's records: the count, or -1 when the run showed an error.
  int RunTestImport() const {
    window->ShowSection(srTestImport);
    if (TestImport().lblTestLoadError->isVisibleTo(window.get())) return -1;
    const TDataRecords* records = TestImport().TestImportContext().PrintData.get();
    return records ? records->Count() : 0;
  }
  // The window's picture once its layouts have followed the last changes.
  void Shot(const QString& name) const {
    QTest::qWait(20);
    test::SaveScreenshot(*window, QStringLiteral("ImportSettings-") + name);
  }
  QString ShownError() const { return TestImport().lblTestLoadError->text(); }
  // The grid's text of a cell (data row and column from 1).
  QString Cell(int row, int column) const {
    const QAbstractItemModel* model = TestImport().gridPrintData->model();
    return model->index(row - 1, column).data().toString();
  }
  // The settings' JSON form after OK (or the controls as they stand, when not confirming).
  Json SettingsJson(bool pressOK = true) {
    if (!pressOK) window->StoreControlsToSettings();
    if (pressOK) {
      window->btnOK->click();
      EXPECT_EQ(window->result(), QDialog::Accepted) << ui->Texts.join(" | ").toStdString();
    }
    Json obj = Json::object();
    EXPECT_EQ(window->Settings().ToJSON(obj), "");
    return obj;
  }
  static QString Text(const Json& value) { return QString::fromStdString(value.get<std::string>()); }
  QString WriteFile(const QString& name, const QByteArray& bytes) const {
    const QString path = dir.path() + u'/' + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
  }
  static QString Fixture(const char* name) {
    return QStringLiteral(KP_PRINTDATA_FIXTURES "/") + QString::fromLatin1(name);
  }

  QTemporaryDir dir;
  test::TTestCoreObjects objects;
  TAllImportSettingsTypesMain* kinds = nullptr;
  TScriptedInteraction* ui = nullptr;
  std::unique_ptr<TLabelTemplate> label;
  std::unique_ptr<TImportSettings> working;
  std::unique_ptr<TfrmImportSettings> window;

 private:
  TFormatSettings savedFormat_;
};

}  // namespace kp
