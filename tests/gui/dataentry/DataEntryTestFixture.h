// What the data entry windows' tests run on: the settings with a data folder, the field
// catalogue, the template cache and the print layer with the print history, the scripted user
// interaction, labels whose designs print the record's fields on the built-in PDF printer, and
// the text of a written PDF.
#pragma once

#include "gui/printing/windows/PrintWindowsTestFixture.h"
#include "support/DataFolder.h"
#include "support/PlainLabel.h"
#include "support/ScriptedInteraction.h"
#include "support/TestCoreObjects.h"

#include "foundation/Fonts.h"
#include "foundation/SafeFile.h"
#include "foundation/UserInteraction.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/AllTablesMain.h"
#include "model/data/FieldProps.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/users/Users.h"
#include "print/job/PrintLogDatabase.h"
#include "print/settings/PrintSettings.h"
#include "render/VisualLabel.h"
#include "template/Design.h"
#include "template/Designs.h"
#include "template/LabelElements.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kp::test {

// The default font name, the default family and each element the helpers below build share this
// one font, so a test's layout does not mix fonts.
inline const QString kEntryFont = QStringLiteral("Liberation Sans");

// The text of a PDF (pdftotext); empty when it cannot be read.
inline QString PdfText(const QString& file) {
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
  // The wait also fails when the program cannot be started or runs longer than 30 seconds. Since
  // the result is then empty, a check that some text is absent would pass by itself; pair it with
  // one that expects a text.
  if (!text.waitForFinished(30000) || text.exitCode() != 0) return {};
  return QString::fromUtf8(text.readAllStandardOutput());
}

// SetUp builds the program's core objects around a temporary data folder. A test then makes a
// label with NewLabel, gives it designs with AddDesign and elements with the Add helpers, and
// answers the questions of the code under test through ui. The Add helpers return references to
// objects the label or design owns, so these end with their owner.
class DataEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    SetDefaultFontName(kEntryFont);
    SetDefaultFontFamily(kEntryFont);
    TAppSettings& s = objects.Settings();
    s.ProgramVersion = 2634;
    s.ProgramVersionText = QStringLiteral("26.34");
    s.Locations.Folders.Data = dir.path() + u'/';
    s.InitDefaultLocations();
    ASSERT_TRUE(UseDataFolder(s, dir.path() + u'/'));
    s.UserSettings.FirstRun = false;
    s.UserSettings.UnitOfLengthClass.SetUnitOfLength(uolMM);
    s.UserSettings.ScanAndPrint.Clear();
    SetProgramTitle(QStringLiteral("Kestrelpad"));
    s.Users.CurrentUser = s.Users.GetAdministrator();
    objects.Fields();
    objects.Tables().FillPrintJobsFields();
    objects.ImportSettingsTypes();
    // The printer list gets one made-up name, so the tests do not depend on the printers installed
    // on the machine.
    objects.PrinterList().ReadPrinterNames = [] { return QStringList{QStringLiteral("Office")}; };
    objects.DrawParamsCache();
    objects.TemplateCache();
    objects.PrintPool();
    objects.FormulaFunctions();
    objects.Barcodes();
    objects.PrintLayer();
    auto interaction = std::make_unique<TScriptedInteraction>();
    // The plain pointer is taken before the move. Afterwards objects holds the interaction, and
    // tests use ui to fill in answers and read the texts shown.
    ui = interaction.get();
    objects.UserInteraction(std::move(interaction));
    // ForceFolder and CreatePrintLogDatabase report failure as a text, so an empty string means
    // success. The history folder is made before the database is created.
    ASSERT_EQ(
        ForceFolder(IncludeTrailingDelimiter(ExpandFolderMacros(s.Locations.Folders.PrintHistory))),
        QString());
    ASSERT_EQ(CreatePrintLogDatabase(), QString());
    out = dir.path() + QStringLiteral("/out/");
    ASSERT_TRUE(QDir().mkpath(out));
  }

  TFieldProps* Field(const QString& name, TFieldDataType type = ptString) {
    TFieldProps* field = AllFieldsMain()->GetOrAddField(name, name, type, fptCatalogField);
    // The type is set again because the catalogue may already hold a field of this name, and the
    // type given to GetOrAddField may then not be the one it has.
    field->SetFieldDataType(type);
    return field;
  }

  // A design of the label: a label design prints on the built-in PDF printer.
  static TDesign& AddDesign(TVisualLabel& label, const QString& name, TDesignType type, float width,
                            float height) {
    auto design = std::make_unique<TDesign>(&label);
    design->SetName(name);
    design->SetDesignType(type);
    // A form leaves the common print settings, so the page size set below goes into its own
    // PrintSettings. A label design is sized through ActualPrintSettings, the settings in effect
    // for it.
    if (type == dtForm) design->SetUseCommonPrintSettings(false);
    TLabelPrintSettings& print =
        type == dtForm ? design->PrintSettings() : design->ActualPrintSettings();
    SetOneLabelPerPage(print, width, height);
    if (type == dtLabel) {
      print.SetPrinterSelectionMethod(psmSelected);
      print.SetSelectedPrinter(kBuiltInPrinterPDF);
    }
    return *label.Designs().Add(std::move(design));
  }
  static TLabelElement& AddText(TDesign& design, const QString& text, float left, float top,
                                float width = 60, float height = 8) {
    auto element = NewPlainElement(design, eltRoundRectangle, left, top, width, height, kEntryFont);
    element->SetText(text);
    element->SetFontSize(10);
    return *design.Elements().Add(std::move(element));
  }
  // A form control; its text gives the initial value.
  static TLabelElement& AddControl(TDesign& design, TFormControlType type, const QString& field,
                                   const QString& text, float left, float top, float width = 50,
                                   float height = 7) {
    // The data field is what ties a control to the record: a value typed into a control for Name
    // can be printed by a label text that reads [Name].
    auto element = NewPlainElement(design, eltFormControl, left, top, width, height, kEntryFont);
    element->SetFormControlType(type);
    element->SetText(text);
    element->SetFontSize(9);
    element->FormControlProps().SetDataField(field);
    return *design.Elements().Add(std::move(element));
  }
  static TLabelElement& AddButton(TDesign& design, const QString& caption,
                                  TFormButtonOnClickAction action, bool closes, float left,
                                  float top) {
    // A button is a control with an empty data field and a fixed size of 25 by 8; the action and
    // the closing of the form are set separately.
    TLabelElement& button = AddControl(design, fctButton, QString(), caption, left, top, 25, 8);
    button.FormControlProps().SetButtonOnClickAction(action);
    button.FormControlProps().SetIsButtonCloseForm(closes);
    return button;
  }
  // An empty label of no design yet.
  static std::unique_ptr<TVisualLabel> NewLabel(const QString& name) {
    auto label = std::make_unique<TVisualLabel>(nullptr, name);
    // Clearing the list makes the designs a test adds the only ones in the label.
    label->Designs().Clear(true);
    return label;
  }
  QString Save(TVisualLabel& label, const QString& name) {
    label.CreateVisualDesigns();
    label.SetIsNew(false);
    const QString path = dir.path() + u'/' + name + QStringLiteral(".ktpl");
    const QString error = label.SaveToLocation(path);
    // This is an EXPECT because the ASSERT macros return without a value and cannot stand in a
    // function that returns a QString. The path comes back even when saving failed.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return path;
  }

  // Members are destroyed in reverse order, so objects goes before dir and the data folder still
  // exists while the core objects shut down. Keep dir first.
  QTemporaryDir dir;
  TTestCoreObjects objects;
  // Not owned; set in SetUp and usable only while objects keeps the interaction.
  TScriptedInteraction* ui = nullptr;
  QString out;
};

}  // namespace kp::test
