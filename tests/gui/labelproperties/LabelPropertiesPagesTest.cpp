// The label properties dialog's other pages and its write-back cycle: Apply and Close, a new
// blank label, the printer page and its quick set-ups, layers, background, printer commands,
// event scripts, print data setup, meta label rules and the form size.
#include "LabelPropertiesFixture.h"

#include "gui/labelproperties/pages/LabelBackgroundPage.h"
#include "gui/labelproperties/pages/LabelEventsPage.h"
#include "gui/labelproperties/pages/LayersPage.h"
#include "gui/labelproperties/pages/MetaLabelRulesPage.h"
#include "gui/labelproperties/pages/PageAndPrinterPage.h"
#include "gui/labelproperties/pages/PrintDataPage.h"
#include "gui/labelproperties/pages/PrinterCommandsPage.h"

#include "foundation/ContentType.h"
#include "foundation/LangConst.h"
#include "model/settings/StockLayout.h"
#include "support/Screenshot.h"
#include "template/MetaLabelStructure.h"
#include "template/MetaLabelStructureElement.h"
#include "template/MetaLabelStructureElements.h"
#include "template/PrintDataEntrySettings.h"
#include "template/RecordsMapping.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

namespace kp {
namespace {

// The steps go to WhenShown before Execute is called, because they have to run while Execute holds
// the dialog open. Apply writes 40 and calls the callback once. The 30 typed afterwards is dropped
// by Close, so the label ends at 40.
TEST_F(LabelPropertiesTest, ApplyWritesAtOnceAndCloseKeepsWhatWasApplied) {
  bool result = true;
  WhenShown<TLabelProperties>([&](TLabelProperties* dialog) {
    dialog->SheetLayout->chbSetLabelSizeManually->setChecked(true);
    Set(dialog->SheetLayout->sedTemplateSizeX, 40);
    dialog->actApply->trigger();
    EXPECT_EQ(Print().Width(), 40);
    EXPECT_EQ(applies, 1);
    Set(dialog->SheetLayout->sedTemplateSizeX, 30);
    dialog->btnCancel->click();
  });
  // The return value tells only how the dialog was closed: it is false here although Apply has
  // already changed the label. A caller learns of that change through the callback.
  result = TLabelProperties::Execute(label.get(), false, nullptr,
                                     [this](TLabelTemplate*, TLabelChangeTypes) { ++applies; });
  EXPECT_FALSE(result);
  EXPECT_EQ(Print().Width(), 40);
}

// A width, height and count of 0 mark a label that was never sized. Opening it as a new label
// fills these from the dialog before Apply or OK is pressed, so the expectations read the label
// straight after Open.
TEST_F(LabelPropertiesTest, ANewBlankLabelTakesTheDialogsValuesAtOnce) {
  Print().SetWidth(0);
  Print().SetHeight(0);
  Print().SetHorizontalCount(0);
  Print().SetPaperWidth(210);
  Print().SetPaperHeight(297);
  auto dialog = Open(true);
  EXPECT_TRUE(dialog->grpLabelType->isVisible());
  EXPECT_EQ(Print().Width(), 210) << "a label never sized fills the page";
  EXPECT_EQ(Print().HorizontalCount(), 1);
  // The type chosen at the top shows its page; the label takes it at the write-back.
  dialog->cboxTemplateType->setCurrentIndex(ttPrinterLanguage);
  // The enum value was used as the combo box index, so the entries of cboxTemplateType must keep
  // the order of TTemplateType. The page switches at once while the label keeps ttNormal until
  // Apply.
  EXPECT_EQ(dialog->pctrlMain->currentWidget(), dialog->PrinterCommands);
  EXPECT_EQ(label->TemplateType(), ttNormal);
  dialog->actApply->trigger();
  EXPECT_EQ(label->TemplateType(), ttPrinterLanguage);
}

// The check boxes are worked out from the stored settings when the dialog loads. With one label
// across, the label size is not manual; with two across it is.
TEST_F(LabelPropertiesTest, LoadingDerivesTheManualFlagsFromTheCounts) {
  auto single = Open();
  EXPECT_FALSE(single->SheetLayout->chbSetLabelSizeManually->isChecked());
  EXPECT_TRUE(single->SheetLayout->chbSetLayoutGapManually->isChecked());
  // The first dialog is gone before the count changes, so the second one loads the label afresh
  // and no open dialog holds the old values.
  single.reset();
  Print().SetHorizontalCount(2);
  auto two = Open();
  EXPECT_TRUE(two->SheetLayout->chbSetLabelSizeManually->isChecked());
}

// On A4, 210 / 70 gives 3 across, and 297 / 37 gives 8 down with 1 mm left over, so the count is
// rounded down to whole labels.
TEST_F(LabelPropertiesTest, TheAutomaticArrangementCountsTheLabelsThatFit) {
  Print().SetPaperWidth(210);
  Print().SetPaperHeight(297);
  auto dialog = Open();
  TSheetLayoutPage& page = *dialog->SheetLayout;
  // The label size is made manual first, so that 70 x 37 stands as typed and the arrangement has a
  // size smaller than the page to count with.
  page.chbSetLabelSizeManually->setChecked(true);
  Set(page.sedTemplateSizeX, 70);
  Set(page.sedTemplateSizeY, 37);
  page.chboxLabelLayout_Auto->setChecked(true);
  EXPECT_EQ(page.sedLabelLayout_HCount->value(), 3);
  EXPECT_EQ(page.sedLabelLayout_VCount->value(), 8);
  // Editing a count turns the automatic arrangement off.
  page.sedLabelLayout_VCount->setValue(7);
  EXPECT_FALSE(page.chboxLabelLayout_Auto->isChecked());
}

// Covers both directions of the printer page: what the label holds is shown on loading, and what
// is chosen is stored by Apply.
TEST_F(LabelPropertiesTest, ThePrinterPageStoresThePaperSourceAndTheSelectedPrinter) {
  Print().SetPrinterDefaultSource(7);
  auto dialog = Open();
  TPageAndPrinterPage& page = *dialog->PageAndPrinter;
  // Source 7 appears in the box as its bare number, and the first Apply must hand the same 7 back
  // although nobody touched the box.
  EXPECT_EQ(page.cboxPaperSource->currentText(), QStringLiteral("7"));
  EXPECT_FALSE(page.cbSelectedPrinter->isVisible());
  page.cbPrinterSelectMethod->setCurrentIndex(psmSelected);
  EXPECT_TRUE(page.cbSelectedPrinter->isVisible());
  // The box takes the name shown to the user, while the label stores the built-in printer's
  // constant. The write-back has to translate between the two, which the check on SelectedPrinter
  // proves.
  page.cbSelectedPrinter->setCurrentText(TPrintSettings::GetBuiltInPrinterNameForShow(printPDF));
  test::SaveScreenshot(*dialog, QStringLiteral("LabelProperties-PageAndPrinter"));
  dialog->actApply->trigger();
  EXPECT_EQ(Print().PrinterDefaultSource(), 7);
  EXPECT_EQ(Print().PrinterSelectionMethod(), psmSelected);
  EXPECT_EQ(Print().SelectedPrinter(), kBuiltInPrinterPDF);
  // The first entry of the paper source box is written as 0, so a source chosen earlier can be
  // cleared again.
  page.cboxPaperSource->setCurrentIndex(0);
  dialog->actApply->trigger();
  EXPECT_EQ(Print().PrinterDefaultSource(), 0);
}

// Starts from a sheet with three labels across, a left margin and landscape, so that each of these
// has to be reset. Afterwards the page is the label itself: 60 x 40 mm, one across, margin 0,
// portrait.
TEST_F(LabelPropertiesTest, RollLabelsSetManuallyMakeOneLabelAPage) {
  Print().SetPaperWidth(210);
  Print().SetPaperHeight(297);
  Print().SetWidth(60);
  Print().SetHeight(40);
  Print().SetHorizontalCount(3);
  Print().SetMarginsLeft(5);
  Print().SetLandscapeOrientation(true);
  auto dialog = Open();
  // The button asks which way to set up the roll, so the scripted answer must be in place before
  // the click. Index 1 picks the manual way.
  ui->Selects = {1};
  dialog->PageAndPrinter->btnSetParametersForPrintingOnARollOfLabels->click();
  dialog->actApply->trigger();
  EXPECT_EQ(Print().PaperWidth(), 60);
  EXPECT_EQ(Print().PaperHeight(), 40);
  EXPECT_EQ(Print().HorizontalCount(), 1);
  EXPECT_EQ(Print().MarginsLeft(), 0);
  EXPECT_FALSE(Print().LandscapeOrientation());
  // Page and label now have the same size with one label across, so the manual size flag goes off,
  // in line with the rule used on loading.
  EXPECT_FALSE(dialog->SheetLayout->chbSetLabelSizeManually->isChecked());
}

// The layout is given in inches and the dialog works in millimetres, so each length is multiplied
// by 25.4: 8.5 becomes 215.9 and 2.625 becomes 66.675. Counts are taken over as they are.
TEST_F(LabelPropertiesTest, SheetLabelsComeFromAStockLayoutInItsOwnUnit) {
  QDir().mkpath(dir.path() + QStringLiteral("/StockLayouts"));
  TStockLayout layout;
  layout.UnitOfLength = uolInch;
  layout.PageSizeX = 8.5;
  layout.PageSizeY = 11;
  layout.CountX = 3;
  layout.CountY = 10;
  layout.LabelSizeX = 2.625;
  layout.LabelSizeY = 1;
  layout.GapX = 0.125;
  layout.LabelMarginLeft = 0.1875;
  layout.LabelMarginTop = 0.5;
  const QString file = dir.path() + QStringLiteral("/StockLayouts/Address.json");
  ASSERT_EQ(layout.SaveToFile(file, satNone), QString());
  auto dialog = Open();
  // The file the open dialog will return is queued before the click that asks for it.
  ui->FilesToOpen = {file};
  dialog->PageAndPrinter->btnSetSizesFromLayoutCatalog->click();
  const TSheetValues v = dialog->SheetLayout->Values();
  EXPECT_NEAR(v.PaperWidth, 215.9, 1e-3);
  EXPECT_NEAR(v.LabelWidth, 66.675, 1e-3);
  // The layout sets no right margin, so it is what the row leaves over: 215.9 - 4.7625 - 200.025 -
  // 6.35 = 4.7625 mm, the same as the left margin.
  EXPECT_NEAR(v.MarginRight, 215.9 - 4.7625 - 3 * 66.675 - 2 * 3.175, 1e-3);
  EXPECT_EQ(v.CountY, 10);
  dialog->actApply->trigger();
  // The label remembers which layout file its sizes came from, and this too is written only at
  // Apply.
  EXPECT_EQ(Print().SourceLayoutLocation(), file);
  // A user without the right gets the warning and nothing changes.
  objects.Settings().Users.CurrentUser->AllowUserToOverrideLabelPrintSettings = false;
  // Earlier messages are dropped so that the comparison below proves the click gave exactly one
  // message, the warning.
  ui->Texts.clear();
  dialog->PageAndPrinter->btnSetSizesFromLayoutCatalog->click();
  EXPECT_EQ(ui->Texts, QStringList{LangConst("cMsg032")});
}

// Once the design stops sharing the label's settings, the sheet pages write to the design's own
// settings. The copy starts with the label's width of 44, the later 33 reaches the design alone,
// and the label keeps 44.
TEST_F(LabelPropertiesTest, TurningOffTheLabelLevelSettingsGivesTheDesignACopy) {
  Print().SetWidth(44);
  auto dialog = Open();
  dialog->chbUseCommonPrintSettings->click();
  // Checked before Apply: the switch and the copy take effect with the click itself.
  EXPECT_FALSE(Design().UseCommonPrintSettings());
  EXPECT_EQ(Design().PrintSettings().Width(), 44);
  dialog->SheetLayout->chbSetLabelSizeManually->setChecked(true);
  Set(dialog->SheetLayout->sedTemplateSizeX, 33);
  dialog->actApply->trigger();
  EXPECT_EQ(Design().PrintSettings().Width(), 33);
  EXPECT_EQ(label->CommonPrintSettings().Width(), 44);
}

// The page edits the design's layers directly, without waiting for Apply. A label starts with one
// layer, and while it is the only one it can be neither deleted nor renamed.
TEST_F(LabelPropertiesTest, LayersAreAddedRenamedAndDeletedAtOnce) {
  auto dialog = Open();
  dialog->pctrlMain->setCurrentWidget(dialog->Layers);
  TLayersPage& page = *dialog->Layers;
  EXPECT_FALSE(page.actDeleteLayer->isEnabled());
  EXPECT_FALSE(page.actChangeLayerName->isEnabled());
  // Each trigger of addLayer asks for a name and takes the next one from this list, so it needs
  // one entry for each pass of the loop.
  ui->Inputs = {QStringLiteral("Back"), QStringLiteral("Middle"), QStringLiteral("Top")};
  for (int i = 0; i < 3; ++i) page.addLayer->trigger();
  ASSERT_EQ(Design().Layers().Count(), 4);
  EXPECT_TRUE(page.actDeleteLayer->isEnabled());
  // The layers are now the first one, Back, Middle and Top at indexes 0 to 3. Deleting index 2
  // removes Middle, Top moves down to index 2, and the selection stays on that row.
  page.SelectLayer(2);
  page.actDeleteLayer->trigger();
  EXPECT_EQ(Design().Layers().Count(), 3);
  EXPECT_EQ(page.lbLayers->currentItem()->text(), QStringLiteral("Top"));
  // A layer that holds an element stays, with the warning.
  Add(eltPolygon, 0, 0, 5, 5)->SetLayerIndex(2);
  // Top is still selected and now holds the polygon, so the delete is refused and the count stays
  // 3.
  page.actDeleteLayer->trigger();
  EXPECT_EQ(Design().Layers().Count(), 3);
  EXPECT_EQ(ui->Texts.back(), LangConst("cMsg561"));
  // The condition goes to the selected layer, index 2, and the panel for editing it appears only
  // with this choice.
  page.rbVisibleOnCondition->setChecked(true);
  EXPECT_TRUE(Design().Layers().Items(2)->ConditionalVisibility());
  EXPECT_TRUE(page.panConditions->isVisible());
  test::SaveScreenshot(*dialog, QStringLiteral("LabelProperties-Layers"));
  // Apply was never pressed, so closing here shows that the changes do not depend on the
  // write-back.
  dialog->btnCancel->click();
  EXPECT_EQ(Design().Layers().Count(), 3) << "the layers were written at once";
}

// As with the layers, the controls write straight into the design: both values are read back
// without Apply. Entry 1 of the brush type box stands for ebtSolid.
TEST_F(LabelPropertiesTest, TheBackgroundIsWrittenAtOnce) {
  auto dialog = Open();
  dialog->pctrlMain->setCurrentWidget(dialog->Background);
  dialog->Background->cboxBrushType->setCurrentIndex(1);
  dialog->Background->edBrushOpacity->setValue(40);
  EXPECT_EQ(Design().BrushType(), ebtSolid);
  EXPECT_EQ(Design().BrushOpacity1(), 40);
  test::SaveScreenshot(*dialog, QStringLiteral("LabelProperties-Background"));
}

// The script carries its content type as a marker in the text itself. Switching from formula to
// text with formulas wraps the old formula in braces, so [Name] becomes {[Name]} and still gives
// the same value.
TEST_F(LabelPropertiesTest, ChangingThePrinterCommandsTypeConvertsTheTextAtTheWriteBack) {
  label->SetTemplateType(ttPrinterLanguage);
  Design().SetPrinterScript(SetContentTypeMarker(QStringLiteral("[Name]"), ctFormula, true));
  auto dialog = Open();
  TPrinterCommandsPage& page = *dialog->PrinterCommands;
  EXPECT_EQ(page.cboxPrinterLanguageScriptType->currentIndex(), 0);
  page.cboxPrinterLanguageScriptType->setCurrentIndex(1);
  EXPECT_EQ(GetContentTypeOfText(page.PrinterScript), ctTextWithFormulas);
  EXPECT_TRUE(StripContentTypeMarker(page.PrinterScript).contains(QStringLiteral("{[Name]}")))
      << page.PrinterScript.toStdString();
  // The converted text exists only in the page so far. The design keeps its formula until Apply,
  // after which both hold the same string.
  EXPECT_EQ(GetContentTypeOfText(Design().PrinterScript()), ctFormula);
  test::SaveScreenshot(*dialog, QStringLiteral("LabelProperties-PrinterCommands"));
  dialog->actApply->trigger();
  EXPECT_EQ(Design().PrinterScript(), page.PrinterScript);
}

// Accepting a script in the editor writes the dialog at once, so closing it with btnCancel
// afterwards does not take the script back.
TEST_F(LabelPropertiesTest, AnEditedEventScriptStaysAfterClose) {
  TImportSettingsContext editors;
  // Stands in for the script editor window: it fills in a script and returns true, as if the user
  // had accepted it. It is installed before the dialog opens.
  editors.EditScript = [](TScriptEdit& script, QWidget*) {
    script.Script = SetContentTypeMarker(QStringLiteral("ShowMessage('x');"), ctPascal, true);
    return true;
  };
  InstallImportSettingsContext(editors);
  auto dialog = Open();
  dialog->pctrlMain->setCurrentWidget(dialog->Events);
  dialog->Events->btnOnBeforePrint_EditScript->click();
  test::SaveScreenshot(*dialog, QStringLiteral("LabelProperties-Events"));
  dialog->btnCancel->click();
  EXPECT_EQ(StripContentTypeMarker(Design().OnBeforePrintScript()),
            QStringLiteral("ShowMessage('x');"));
  EXPECT_EQ(applies, 1) << "the edited script wrote the dialog";
}

// The label starts with the fields Name and City. Name is moved down, so the stored list must read
// City, Name, each with its own default value.
TEST_F(LabelPropertiesTest, ThePrintDataSetupIsWrittenInListOrder) {
  // This formula makes Name a field the label really uses, which matters for the Add button
  // further down: it looks for fields that are not in the list yet.
  Add(eltPolygon, 0, 0, 5, 5)->SetText(QStringLiteral("#formula#[Name]"));
  label->PrintDataEntrySettings().UserDefinedFields.AddField(
      QStringLiteral("Name"), QStringLiteral("#textWithFormulas#Ann"));
  label->PrintDataEntrySettings().UserDefinedFields.AddField(QStringLiteral("City"), QString());
  auto dialog = Open();
  dialog->pctrlMain->setCurrentWidget(dialog->PrintData);
  TPrintDataPage& page = *dialog->PrintData;
  // isHidden tells whether the panel itself was hidden. isVisible would also be false whenever the
  // tab around it is not the current one.
  EXPECT_TRUE(page.panUserDefinedFields->isHidden());
  page.cbFieldDisplayMode->setCurrentIndex(fdUserDefined);
  EXPECT_FALSE(page.panUserDefinedFields->isHidden());
  // The box shows the value without its content type marker. The write-back puts the marker in
  // front again, as the check on the second field shows.
  EXPECT_EQ(page.edUserDefinedFieldDefaultValue->text(), QStringLiteral("Ann"));
  page.btnUserDefinedFields_Down->click();
  EXPECT_EQ(page.lbUserDefinedFields->currentRow(), 1);
  EXPECT_EQ(page.edUserDefinedFieldDefaultValue->text(), QStringLiteral("Ann"))
      << "the value moved along";
  page.edUserDefinedFieldDefaultValue->setText(QStringLiteral("Oslo {[Name]}"));
  // Adding when every field of the label is listed adds nothing.
  ui->Texts.clear();
  page.btnUserDefinedFields_Add->click();
  EXPECT_EQ(page.lbUserDefinedFields->count(), 2);
  page.cbRecordsMappingmode->setCurrentIndex(rmmCustom);
  EXPECT_FALSE(page.panRecordsMappingManualData->isHidden());
  EXPECT_TRUE(page.panRecordsMappingParts->isHidden());
  // The spaces around the text are trimmed at the write-back, while the line break between the two
  // pairs is kept.
  page.memoRecordsMappingManualData->setPlainText(QStringLiteral("  1=2\n2=1  "));
  page.cbImportDataUsage->setCurrentIndex(dsuDeny);
  page.pctrlPrintData->setCurrentIndex(1);
  test::SaveScreenshot(*dialog, QStringLiteral("LabelProperties-PrintDataEntry"));
  dialog->actApply->trigger();
  const TUserDefinedFields& fields = label->PrintDataEntrySettings().UserDefinedFields;
  ASSERT_EQ(fields.Count(), 2);
  EXPECT_EQ(fields.Items(0)->Name, QStringLiteral("City"));
  EXPECT_EQ(fields.Items(0)->DefaultValue, QString());
  EXPECT_EQ(fields.Items(1)->DefaultValue, QStringLiteral("#textWithFormulas#Oslo {[Name]}"));
  EXPECT_EQ(label->PrintDataEntrySettings().FieldDisplayMode(), fdUserDefined);
  EXPECT_EQ(label->RecordsMapping().ManualData(), QStringLiteral("1=2\n2=1"));
  EXPECT_EQ(label->ImportDataUsage(), dsuDeny);
  // Removing the only field left empties and disables the default value box.
  page.RemoveField();
  // The list holds two fields, so the second call removes the last one and brings the page to its
  // empty state.
  page.RemoveField();
  EXPECT_FALSE(page.edUserDefinedFieldDefaultValue->isEnabled());
  EXPECT_TRUE(page.edUserDefinedFieldDefaultValue->text().isEmpty());
}

// The tree edits a copy of the structure. The label's own lists stay empty through adding and
// moving, and are filled when OK is pressed.
TEST_F(LabelPropertiesTest, MetaLabelRulesEditTheWorkingCopyUntilTheWriteBack) {
  label->SetTemplateType(ttMeta);
  const QString header = dir.path() + QStringLiteral("/Header.ktpl");
  // Creates an empty file, because the tree shows an entry by its path only while the file exists.
  QFile(header).open(QIODevice::WriteOnly);
  auto dialog = Open();
  TMetaLabelRulesPage& page = *dialog->MetaRules;
  // Add a label to the first list, then a formula to the primary labels.
  ui->Selects = {0};
  ui->FilesToOpen = {header};
  page.tvMetaTemplateStructure->setCurrentItem(page.tvMetaTemplateStructure->topLevelItem(0));
  page.actMetaTemplateStructure_Add->trigger();
  EXPECT_EQ(page.tvMetaTemplateStructure->topLevelItem(0)->child(0)->text(0), header);
  EXPECT_TRUE(page.actMetaTemplateStructure_Del->isEnabled());
  // The first list belongs to no group, so the group field is not offered. isVisibleTo asks
  // whether the panel would show if the page did, whatever the state of the window.
  EXPECT_FALSE(page.panMetaTemplate_GroupField->isVisibleTo(&page));
  // Up on the first element of the first list does nothing; Down moves it into the next list.
  page.actMetaTemplateStructure_Up->trigger();
  EXPECT_EQ(page.tvMetaTemplateStructure->topLevelItem(0)->childCount(), 1);
  // The element leaves list 0 for list 1, the start group templates, and stays selected, so the
  // panel now follows the new list.
  page.actMetaTemplateStructure_Down->trigger();
  EXPECT_EQ(page.tvMetaTemplateStructure->topLevelItem(0)->childCount(), 0);
  EXPECT_EQ(page.tvMetaTemplateStructure->topLevelItem(1)->childCount(), 1);
  EXPECT_TRUE(page.panMetaTemplate_GroupField->isVisibleTo(&page))
      << "a group list offers the field";
  QFile::remove(header);
  // The tree has to be filled again to notice the deleted file. The entry is kept but its text
  // becomes the message with the quoted path.
  page.FillMetaStructureTree(nullptr);
  QString missing = LangConst("cMsg269");
  missing.replace(QStringLiteral("%s"), u'"' + header + u'"');
  EXPECT_EQ(page.tvMetaTemplateStructure->topLevelItem(1)->child(0)->text(0), missing);
  EXPECT_EQ(label->MetaLabelStructure().StartGroupTemplates().Count(), 0);
  test::SaveScreenshot(*dialog, QStringLiteral("LabelProperties-MetaLabelRules"));
  dialog->btnOK->click();
  EXPECT_EQ(label->MetaLabelStructure().StartGroupTemplates().Count(), 1);
}

// On a label a new size scales the elements. A form only changes its own size: the field stays 20
// mm wide although the form is now 120 mm wide and 5 mm high.
TEST_F(LabelPropertiesTest, AFormTakesItsSizeFromTheFormBoxesWithoutRescaling) {
  Design().SetDesignType(dtForm);
  TLabelElement* field = Add(eltPolygon, 10, 10, 20, 5);
  auto dialog = Open();
  test::SaveScreenshot(*dialog, QStringLiteral("LabelProperties-FormSize"));
  Set(dialog->sedFormWidth, 120);
  Set(dialog->sedFormHeight, 0);
  dialog->btnOK->click();
  EXPECT_EQ(Design().PrintSettings().Width(), 120);
  EXPECT_EQ(Design().PrintSettings().Height(), 5) << "a size of 0 becomes 5 mm";
  EXPECT_EQ(field->Width(), 20);
}

}  // namespace
}  // namespace kp
