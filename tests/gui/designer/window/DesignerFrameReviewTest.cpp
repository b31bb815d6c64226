// The designer frame's print data and label kinds: the print data saved at the last exit is
// back after the start, the current import context works with the current label's import
// settings, and printer-language and meta labels show their text in edit mode.
#include "DesignerWindowFixture.h"
#include "FixtureLabels.h"

#include "designer/DesignerTemplateList.h"
#include "foundation/LangConst.h"
#include "gui/designer/window/frmLabelDesigner.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "print/job/MetaLabelPrintData.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportPrintDataSettings.h"
#include "printdata/PrintDataFile.h"
#include "printdata/TemplateImportSettings.h"
#include "render/VisualLabel.h"
#include "template/Design.h"
#include "template/Designs.h"
#include "template/TemplateServices.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace kp {
namespace {

// The program's template services: labels carry the import settings of the print-data model.
class TImportSettingsServices : public TPlainTemplateServices {
 public:
  std::unique_ptr<ILabelImportSettings> CreateImportSettings(TLabelTemplate* owner) const override {
    return CreateLabelImportSettings(owner);
  }
};

// Runs the designer window with labels that carry real import settings and with a print-data
// folder that exists. The tests change the user's settings first and open the window afterwards,
// because they check what the window makes of those settings while it opens.
class DesignerFrameReviewTest : public LabelDesignerWindowTest {
 protected:
  void SetUp() override {
    LabelDesignerWindowTest::SetUp();
    objects.TemplateServices(std::make_unique<TImportSettingsServices>());
    // A reference into the program's settings, so the assignment below changes the folder for all
    // code that reads it. A folder that is already set is kept.
    QString& folder = objects.Settings().Locations.Folders.PrintData;
    if (folder.isEmpty()) folder = dir.path() + QStringLiteral("/PrintData");
    ASSERT_TRUE(QDir().mkpath(folder));
  }
  // Writes one record with the code to the print-data file of the key (the shared file when
  // print data is shared).
  void SavePrintData(const QString& key, const char* code) {
    // A context made only for writing: its key tells whose file is meant, and it is gone after the
    // call. Whether print data is shared must be set before, as that decides which file is
    // written. A failed assertion here only leaves this helper; the calling test goes on.
    TImportContext context;
    context.PrintDataFileKey = key;
    auto record = std::make_unique<TDataRec>();
    record->SetValue(
        objects.Fields().GetOrAddField(QStringLiteral("Code"), QString(), ptString, fptTemplateVar),
        QString::fromLatin1(code));
    context.PrintData->Add(std::move(record));
    ASSERT_EQ(SavePrintDataToFile(context, true).toStdString(), "");
  }
  // -1 stands for no context or no print data, so that a missing object cannot pass for an empty
  // one, which gives 0.
  static int Records(const TImportContext* context) {
    return context && context->PrintData ? context->PrintData->Count() : -1;
  }
};

TEST_F(DesignerFrameReviewTest, SavedPrintDataIsBackAfterTheStart) {
  for (const bool perLabel : {true, false}) {
    SCOPED_TRACE(perLabel ? "per label" : "shared");
    // Ends the last round's window before the settings change, so that each round goes through a
    // full start.
    FreeProgramForms();
    User().UseDifferentPrintDataForEachTemplate = perLabel;
    User().SaveDataToPrint = true;
    SavePrintData(guidB, "7");
    TfrmLabelDesigner* window = Open(Path("A") + u'|' + Path("B"));
    ASSERT_NE(window, nullptr);
    if (perLabel) {
      // The contexts follow the order of the opened labels: A has no saved data and stays empty, B
      // has the one record written above.
      EXPECT_EQ(Records(List().ImportContexts[0].get()), 0);
      EXPECT_EQ(Records(List().ImportContexts[1].get()), 1);
      // Only needed with separate print data, where the current context belongs to the label on
      // show. Shared data must be there with the first label too.
      window->ShowOpenLabel(1);
    }
    EXPECT_EQ(Records(window->CurrentImportContext()), 1);
    // Loading is no change: nothing asks to save it over the file.
    EXPECT_FALSE(window->Document().DataToPrintWasModified());
    QStringList names;
    EXPECT_FALSE(window->Document().AnyOfDataToPrintWasModified(names));
    window->CurrentImportContext()->PrintData->Clear();
  }
}

TEST_F(DesignerFrameReviewTest, TheImportContextTakesTheCurrentLabelsImportSettings) {
  // Reads the rule through the context and not through the label, since the link between the two
  // is what is tested.
  const auto mergeRule = [](const TImportContext* context) {
    return context->ImportSettings->PrintDataSettings->PrintDataMergeRules;
  };
  {
    // Only B's file gets another rule, and it is saved before any window opens it. A keeps the
    // default, so the two labels can be told apart.
    TVisualLabel label;
    ASSERT_EQ(label.LoadFromLocation(Path("B")), "");
    ASSERT_NE(ImportSettingsOf(label), nullptr);
    ImportSettingsOf(label)->PrintDataSettings->PrintDataMergeRules = ralpdUpdateAndAdd;
    ASSERT_EQ(label.SaveToLocation(Path("B")), "");
  }
  for (const bool perLabel : {true, false}) {
    SCOPED_TRACE(perLabel ? "per label" : "shared");
    FreeProgramForms();
    User().UseDifferentPrintDataForEachTemplate = perLabel;
    TfrmLabelDesigner* window = Open(Path("A") + u'|' + Path("B"));
    ASSERT_NE(window, nullptr);
    window->ShowOpenLabel(1);
    // B is shown first and then A, so the settings must change with every switch, even when both
    // labels share one context.
    EXPECT_EQ(mergeRule(window->CurrentImportContext()), ralpdUpdateAndAdd);
    window->ShowOpenLabel(0);
    EXPECT_EQ(mergeRule(window->CurrentImportContext()), ralpdClearAndAdd);

    // New content for the label (label properties, undo) brings its settings along.
    TVisualLabel changed;
    // Starts as a copy of the current label, so the merge rule is the only difference in the new
    // content.
    changed.Assign(window->CurrentLabel());
    ImportSettingsOf(changed)->PrintDataSettings->PrintDataMergeRules = ralpdUpdateOnly;
    window->Document().ReplaceCurrentLabel(changed);
    EXPECT_EQ(mergeRule(window->CurrentImportContext()), ralpdUpdateOnly);
  }
}

TEST_F(DesignerFrameReviewTest, PrinterLanguageAndMetaLabelsShowTheirTextInEditMode) {
  const QString script = QStringLiteral("^XA^FO50,50^FDHello^FS^XZ");
  {
    TVisualLabel printerLanguage(nullptr, QStringLiteral("P"));
    printerLanguage.SetTemplateType(ttPrinterLanguage);
    printerLanguage.Designs().First()->SetPrinterScript(script);
    printerLanguage.SetIsNew(false);
    ASSERT_EQ(printerLanguage.SaveToLocation(Path("P")), "");
    TVisualLabel meta(nullptr, QStringLiteral("M"));
    meta.SetTemplateType(ttMeta);
    meta.SetIsNew(false);
    ASSERT_EQ(meta.SaveToLocation(Path("M")), "");
  }
  // Must be set before the window opens, as the test expects the window to start in edit mode.
  User().Designer_EditMode = true;
  TfrmLabelDesigner* window = Open(Path("P") + u'|' + Path("M"));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->IsEditMode());
  auto* memo =
      window->findChild<QPlainTextEdit*>(QStringLiteral("memoTemplateType_PrinterLanguage"));
  ASSERT_NE(memo, nullptr);

  // Both label kinds use the same panel and the same memo, so showing the second label must also
  // replace the first one's text.
  window->ShowOpenLabel(0);
  EXPECT_TRUE(Panel(*window, "panTemplateType_PrinterLanguage")->isVisible());
  EXPECT_FALSE(Panel(*window, "panEdit")->isVisible());
  EXPECT_EQ(memo->toPlainText(), script);

  window->ShowOpenLabel(1);
  EXPECT_TRUE(Panel(*window, "panTemplateType_PrinterLanguage")->isVisible());
  // Built with the program's own function, so the test checks that the description is shown and
  // not how it is worded. The check for empty text keeps the comparison from passing with the
  // heading alone.
  const QString description =
      DescribeMetaLabelStructure(window->CurrentLabel()->MetaLabelStructure());
  EXPECT_FALSE(description.isEmpty());
  // QPlainTextEdit gives its text back with plain line feeds, so the description's CR LF pairs are
  // converted before comparing.
  EXPECT_EQ(memo->toPlainText(),
            QStringLiteral("Meta label (prints other labels according to certain rules)\n\n") +
                QString(description).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

}  // namespace
}  // namespace kp
