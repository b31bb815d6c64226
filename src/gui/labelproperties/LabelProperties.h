// The label properties dialog: the label's size and sheet of labels, page and printer, quick
// set-ups, background, layers, meta label rules, printer commands, print data set-up, form size,
// event scripts and details. It edits the label it is given in place: Apply and OK write the
// pages into it, and some pages (background, layers, edited scripts) write at once.
#pragma once

#include "gui/labelproperties/pages/LabelPageContext.h"
#include "model/settings/PageFormat.h"
#include "model/settings/PaperSource.h"
#include "model/settings/UnitOfLength.h"
#include "template/TemplateTypes.h"

#include <QDialog>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QTabWidget;

namespace kp {

class TLabelBackgroundPage;
class TDataRec;
class TDesign;
class TLabelDetailsPage;
class TLabelEventsPage;
class TLabelPrintSettings;
class TLayersPage;
class TMetaLabelRulesPage;
class TMetaLabelStructure;
class TPageAndPrinterPage;
class TPrintDataPage;
class TPrintSettings;
class TPrinterCommandsPage;
class TSheetLayoutPage;
class TSheetLengthBox;
class TVisualLabel;

class TLabelProperties : public QDialog {
 public:
  // Shows the dialog for the label's current design; true when it closed with OK (and wrote its
  // last state). The change event runs after every write-back.
  static bool Execute(TVisualLabel* VisualLabel, bool IsThisANewlyCreatedBlankTemplate,
                      TDataRec* aDynamicData, TLabelChangeEvent aLabelChangeEvent,
                      QWidget* parent = nullptr);

  TLabelProperties(TVisualLabel* label, bool isNewBlank, TDataRec* dynamicData,
                   TLabelChangeEvent changeEvent, QWidget* parent = nullptr);
  ~TLabelProperties() override;

  // The first activation: loads the dialog (once; showing it runs it too).
  void Activate();
  // Writes the pages into the label; the error text of values that make no sheet (nothing is
  // written then), else empty.
  QString ApplyToLabel();
  void LoadDesign();
  void LoadControls();
  void UpdatePageVisibility();
  void UpdateControls();
  void ShowActivePageOfType();
  void RefreshPrinterCapabilities();
  void SetUpRollLabels();
  void SetUpSheetLabels();
  // Applies the stock layout file to the sheet page, as "Set up sheet labels" does after the
  // catalogue returned it.
  void ApplyStockLayoutFile(const QString& location);
  void UseCommonPrintSettingsClicked();
  void CalcArrangementFromSheet();
  static void ScaleDesignElements(TDesign& design, float factor);
  TDesign* Design() const;
  bool IsFormDesign() const;
  TTemplateType ChosenType() const;
  // Apply and OK: an error keeps the dialog open with its message.
  bool ApplyAndReport();

  TVisualLabel* VisualLabel = nullptr;
  TDataRec* DynamicData = nullptr;
  bool IsThisANewlyCreatedBlankTemplate = false;
  TLabelChangeEvent LabelChangeEvent;
  std::unique_ptr<TPrintSettings> PrintSettings;
  TPageFormats PageFormats;
  TPaperSources PaperSources;
  std::unique_ptr<TMetaLabelStructure> MetaLabelStructure;
  QString SourceLayoutLocation;
  bool FirstActivate = true;

  QWidget* panTop = nullptr;
  QGroupBox* grpLabelType = nullptr;
  QComboBox* cboxTemplateType = nullptr;
  QGroupBox* grpDesign = nullptr;
  QComboBox* cboxDesign = nullptr;
  QTabWidget* pctrlMain = nullptr;
  QWidget* tsSize = nullptr;
  QTabWidget* pctrlSize = nullptr;
  QCheckBox* chbUseCommonPrintSettings = nullptr;
  TPageAndPrinterPage* PageAndPrinter = nullptr;
  TSheetLayoutPage* SheetLayout = nullptr;
  TLabelBackgroundPage* Background = nullptr;
  TLayersPage* Layers = nullptr;
  TMetaLabelRulesPage* MetaRules = nullptr;
  TPrinterCommandsPage* PrinterCommands = nullptr;
  TPrintDataPage* PrintData = nullptr;
  QWidget* tsFormSize = nullptr;
  TSheetLengthBox* sedFormWidth = nullptr;
  TSheetLengthBox* sedFormHeight = nullptr;
  TLabelEventsPage* Events = nullptr;
  TLabelDetailsPage* Details = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnApply = nullptr;
  QAction* actApply = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void BuildControls();
  void LoadSheetLayout(const TLabelPrintSettings& settings);
  // The sheet boxes into the working print settings in millimetres.
  void ControlsToPrintSettings();
  void DeriveManualFlags();
  void SetTab(QWidget* page, bool visible);
  void ShowSheetFromPrintSettings(bool labelSizeToo);
  void UpdateTitle();
  void ChooseLabelType();

  TUnitOfLengthClass& Unit() const;

  TLabelPageContext context_;
  mutable TUnitOfLengthClass ownUnit_;  // without the program's settings
  bool loadedOnce_ = false;
};

}  // namespace kp
