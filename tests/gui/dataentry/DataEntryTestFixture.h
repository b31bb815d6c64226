// What the data entry windows' tests run on: the settings with a data folder, the field
// catalogue, the template cache and the print layer with the print history, a user interaction
// that answers from queues and keeps every message, labels whose designs print the record's
// fields on the built-in PDF printer, and the text of a written PDF.
#pragma once

#include "support/DataFolder.h"
#include "support/PlainLabel.h"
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

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

namespace kp::test {

inline const QString kEntryFont = QStringLiteral("Liberation Sans");

// The text of a PDF (pdftotext); empty when it cannot be read.
inline QString PdfText(const QString& file) {
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
  if (!text.waitForFinished(30000) || text.exitCode() != 0) return {};
  return QString::fromUtf8(text.readAllStandardOutput());
}

// Answers questions, inputs and save dialogs from queues; keeps every message text.
class TEntryInteraction : public THeadlessUserInteraction {
 public:
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    Texts << record->Txt + record->Quest;
    if (record->DlgInputType == ditInput) {
      ++Inputs;
      if (!InputAnswers.empty()) {
        record->Txt = InputAnswers.front();
        InputAnswers.pop_front();
      }
    }
    if (Answers.empty()) return record->DefaultButtonResult();
    const int answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  int SelectFileToSave(const QString&, const QString&, const QString&, const QString&,
                       const QString&, TWindowHandle, QString& chosenFile) override {
    if (SaveAs.empty()) return mrCancel;
    chosenFile = SaveAs.front();
    SaveAs.pop_front();
    return mrOk;
  }
  QStringList Texts;
  int Inputs = 0;
  std::deque<int> Answers;
  std::deque<QString> InputAnswers;
  std::deque<QString> SaveAs;
};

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
    objects.PrinterList().ReadPrinterNames = [] { return QStringList{QStringLiteral("Office")}; };
    objects.DrawParamsCache();
    objects.TemplateCache();
    objects.PrintPool();
    objects.FormulaFunctions();
    objects.Barcodes();
    objects.PrintLayer();
    auto interaction = std::make_unique<TEntryInteraction>();
    ui = interaction.get();
    objects.UserInteraction(std::move(interaction));
    ASSERT_EQ(
        ForceFolder(IncludeTrailingDelimiter(ExpandFolderMacros(s.Locations.Folders.PrintHistory))),
        QString());
    ASSERT_EQ(CreatePrintLogDatabase(), QString());
    out = dir.path() + QStringLiteral("/out/");
    ASSERT_TRUE(QDir().mkpath(out));
  }

  TFieldProps* Field(const QString& name, TFieldDataType type = ptString) {
    TFieldProps* field = AllFieldsMain()->GetOrAddField(name, name, type, fptCatalogField);
    field->SetFieldDataType(type);
    return field;
  }

  // A design of the label: a label design prints on the built-in PDF printer.
  static TDesign& AddDesign(TVisualLabel& label, const QString& name, TDesignType type, float width,
                            float height) {
    auto design = std::make_unique<TDesign>(&label);
    design->SetName(name);
    design->SetDesignType(type);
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
    TLabelElement& button = AddControl(design, fctButton, QString(), caption, left, top, 25, 8);
    button.FormControlProps().SetButtonOnClickAction(action);
    button.FormControlProps().SetIsButtonCloseForm(closes);
    return button;
  }
  // An empty label of no design yet.
  static std::unique_ptr<TVisualLabel> NewLabel(const QString& name) {
    auto label = std::make_unique<TVisualLabel>(nullptr, name);
    label->Designs().Clear(true);
    return label;
  }
  QString Save(TVisualLabel& label, const QString& name) {
    label.CreateVisualDesigns();
    label.SetIsNew(false);
    const QString path = dir.path() + u'/' + name + QStringLiteral(".ktpl");
    const QString error = label.SaveToLocation(path);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return path;
  }

  QTemporaryDir dir;
  TTestCoreObjects objects;
  TEntryInteraction* ui = nullptr;
  QString out;
};

// Runs `action` on the modal window of type W as soon as it is shown; a window the action
// leaves open is then rejected, so that a failing test never hangs.
template <class W>
void WhenModal(std::function<void(W&)> action) {
  auto* poll = new QTimer;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(poll, &QTimer::timeout, [poll, clock, action] {
    auto* window = dynamic_cast<W*>(QApplication::activeModalWidget());
    if (window &&
        !(window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed()))
      window = nullptr;
    if (!window) {
      if (clock->elapsed() > 5000) {
        ADD_FAILURE() << "no modal window appeared";
        poll->stop();
        poll->deleteLater();
      }
      return;
    }
    poll->stop();
    poll->deleteLater();
    QPointer<W> guard(window);
    QCoreApplication::processEvents();
    if (!guard) return;
    action(*window);
    if (guard && guard->isVisible()) guard->reject();
  });
  poll->start(5);
}

}  // namespace kp::test
