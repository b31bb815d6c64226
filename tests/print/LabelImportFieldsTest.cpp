// The print layer tells the designer's labels the fields and the number of sources of their
// import settings: a variable that a source provides is no warning even when the record leaves
// it empty, one that no source provides gets the unmatched-variable warning, and a label without
// sources shows its own text.
#include "JobTestSupport.h"

#include "model/data/DataFieldHelpers.h"
#include "model/data/DataRec.h"
#include "print/job/PrintLayer.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/ImportDataSource.h"
#include "printdata/TemplateImportSettings.h"
#include "render/VisualDesign.h"
#include "render/VisualLabelElement.h"
#include "render/VisualLabelElements.h"
#include "support/ImportSettingsServices.h"
#include "support/PlainLabel.h"
#include "template/TemplateServices.h"

namespace kp {

namespace {

class LabelImportFieldsTest : public PrintJobTest {
 protected:
  void SetUp() override {
    PrintJobTest::SetUp();
    kinds = &objects.ImportSettingsTypes();
    objects.TemplateServices(std::make_unique<test::TImportSettingsTemplateServices>());
    objects.PrintLayer();
  }

  static TVisualLabelElement* AddText(TVisualLabel& label, const QString& text) {
    TVisualDesign& design = *label.GetDesign();
    TLabelElement* element = design.Source->Elements().Add(test::NewPlainElement(
        *design.Source, eltRoundRectangle, 2, 2, 40, 8, QStringLiteral("Liberation Sans")));
    element->SetText(text);
    return design.VisualElements->Add(
        std::make_unique<TVisualLabelElement>(element, &design, false));
  }

  TAllImportSettingsTypesMain* kinds = nullptr;
};

TEST_F(LabelImportFieldsTest, WarningsFollowTheFieldsOfTheImportSettings) {
  auto label = MakeSheetLabel(QStringLiteral("Fields"), TSheet{});
  TImportSettings* settings = ImportSettingsOf(*label);
  ASSERT_NE(settings, nullptr);
  TVisualLabelElement* known = AddText(*label, QStringLiteral("#formula#[Name]"));
  TVisualLabelElement* unknown = AddText(*label, QStringLiteral("#formula#[Other]"));
  label->EditMode = true;
  TDataRec record;

  // No data source: the elements show their own texts.
  label->SetDynamicData(&record);
  label->PrepareForRender(false, TDpi(96, 96));
  EXPECT_TRUE(known->WarningsInfo.isEmpty());
  EXPECT_EQ(known->OutputText, QStringLiteral("[Name]"));

  auto source = std::make_unique<TImportDataSource>(settings);
  source->SetImportSettingsType(kinds->edtCSV);
  source->DataFields.push_back(
      CreateDataFieldProps(QStringLiteral("Name"), QString(), ptString, fptTemplateVar));
  settings->Items.push_back(std::move(source));
  label->IsPreparedForRender = false;
  label->PrepareForRender(false, TDpi(96, 96));
  ASSERT_NE(label->ImportSettingsFields, nullptr);
  EXPECT_EQ(label->ImportSettingsFields->Count(), 1);
  EXPECT_TRUE(known->WarningsInfo.isEmpty());
  EXPECT_TRUE(known->OutputText.isEmpty());
  EXPECT_EQ(unknown->WarningsInfo, QStringLiteral("<TemplateVarDoesNotMatchAnyDataField>"));
}

}  // namespace

}  // namespace kp
