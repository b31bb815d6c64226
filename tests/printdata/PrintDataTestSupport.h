// Shared set-up of the print-data tests: fresh field, kind and table catalogues, the formula
// catalogue, application settings whose folders and machine key lie in a temporary folder,
// '.' as decimal separator, and the seams reset; with helpers for sources, files and values.
#pragma once

#include "foundation/FormatSettings.h"
#include "foundation/UserInteraction.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/AllTablesMain.h"
#include "model/data/DataRec.h"
#include "model/settings/AppSettings.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/ImportContext.h"
#include "scripting/content/ScriptHost.h"
#include "scripting/formula/FormulaFunctionsMain.h"
#include "support/TestCoreObjects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace kp {

// Runs print-data scripts by calling the test's function with the run.
class FakeScriptHost : public IContentScriptHost {
 public:
  using TRun = std::function<TScriptRunResult(const TPrintDataScriptRun&)>;
  explicit FakeScriptHost(TRun run) : run_(std::move(run)) {}
  TScriptRunResult Evaluate(TContentType, const QString&, IFormulaCaller*, TDataRec*) override {
    return {};
  }
  TScriptRunResult EvaluateForPrintData(const TPrintDataScriptRun& run) override {
    return run_(run);
  }

 private:
  TRun run_;
};

// A clipboard with the given text (none when empty) and an open dialog that picks a file.
class FakeImportUserInteraction : public THeadlessUserInteraction {
 public:
  QString GetClipboardText() override { return clipboard; }
  bool SelectFileToOpen(const QString&, const QString&, const QString& filterIn, TWindowHandle,
                        QString& chosen) override {
    filter = filterIn;
    chosen = chosenFile;
    return !chosenFile.isEmpty();
  }
  QString clipboard;
  QString chosenFile;
  QString filter;
};

class PrintDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    savedSettings_ = FormatSettings();
    TFormatSettings format;
    format.decimalSeparator = '.';
    format.thousandSeparator = ',';
    SetFormatSettings(format);
    fields = &objects.Fields();
    objects.FormulaFunctions();
    objects.Tables();
    kinds = &objects.ImportSettingsTypes();
    settings = &objects.Settings();
    settings->ProgramVersion = 2634;
    settings->SystemUser.CompName = QStringLiteral("TESTPC");
    settings->Locations.Folders.Data = dir.path() + u'/';
    settings->MachineKeyFileName = dir.path() + QStringLiteral("/machine.key");
    settings->Locations.Folders.History = dir.path() + QStringLiteral("/History/");
    settings->InitDefaultLocations();
    ClearProgressCancel();
  }
  void TearDown() override {
    ClearProgressCancel();
    SetFormatSettings(savedSettings_);
  }

  static QString Fixture(const char* name) {
    return QStringLiteral(KP_TEST_DATA_DIR "/") + QString::fromLatin1(name);
  }
  QString TempPath(const QString& name) const { return dir.path() + u'/' + name; }
  static QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QString WriteFile(const QString& name, const QByteArray& bytes) const {
    const QString path = TempPath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
  }

  // A new source of the kind appended to the context's settings.
  TImportDataSource& AddSource(const TImportSettingsType* kind, const QString& connStr = {}) {
    auto& items = context.ImportSettings->Items;
    items.push_back(std::make_unique<TImportDataSource>(context.ImportSettings.get()));
    TImportDataSource& source = *items.back();
    source.SetImportSettingsType(kind);
    source.InitEncodingID();
    source.ConnStr = connStr;
    return source;
  }
  // An inline CSV source with a header row.
  TImportDataSource& AddInlineCSV(const QString& text) {
    TImportDataSource& source = AddSource(kinds->edtCSV, text);
    source.IsInline = true;
    source.HeadersRow = 1;
    source.DataFirstRow = 2;
    return source;
  }

  TFieldProps* Field(const QString& name) const { return fields->GetFieldByTemplateVarName(name); }
  // The record's value of the named field as text; "<none>" when it has none.
  QString Text(const TDataRec& record, const QString& name) const {
    const TFieldProps* field = Field(name);
    if (!field || !record.IsValueExists(field)) return QStringLiteral("<none>");
    return VariantToText(record.GetValue(field));
  }
  QString Text(int index, const QString& name) const {
    return Text(*context.PrintData->Items.at(static_cast<size_t>(index)), name);
  }
  // One column of the print data, joined by "|".
  QString Column(const QString& name) const {
    QStringList texts;
    for (const auto& record : context.PrintData->Items) texts.append(Text(*record, name));
    return texts.join(u'|');
  }
  int Count() const { return context.PrintData->Count(); }

  QTemporaryDir dir;
  test::TTestCoreObjects objects;
  TAllFieldsMain* fields = nullptr;
  TAllImportSettingsTypesMain* kinds = nullptr;
  TAppSettings* settings = nullptr;
  TImportContext context;

 private:
  TFormatSettings savedSettings_;
};

}  // namespace kp
