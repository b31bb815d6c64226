// The data entry form window: a form design of a label shown as a live dialog, its ordinary
// elements painted as the background and each form-control element a real control at its
// place; the entered values go into a print-data record, and the form's buttons print, preview
// or close.
#pragma once

#include "foundation/UserInteraction.h"
#include "print/job/PrintResult.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace kp {

class TAPIParams;
class TDataRec;
class TDataRecords;
class TLabelElement;
class TVisualDesign;
class TVisualLabel;

class TfrmDataEntryForm : public QDialog {
 public:
  // Request mode with a request (the window loads the labels it names, or takes
  // requestLabel, the label a request carries in memory, and prints by itself); direct mode
  // with a label and the caller's record (the window only gathers the record and the printer).
  // Neither: an empty result and no window. Closed without a printing button:
  // "OperationCanceledByUser"; a label of the request not found: its load error; otherwise the
  // last print's result (empty when nothing printed or in direct mode). selectedPrinterName
  // goes in and comes back as the printer chosen on the form.
  static TPrintResult Execute(TAPIParams* aAPIParams, TDataRec* aDR,
                              const TVisualLabel* aVisualLabel, const QString& aFormName,
                              bool aShowPrintQuantityField, const QString& aDefaultPrintQuantity,
                              QString& aSelectedPrinterName, TWindowHandle aHostWindowHandle,
                              bool aIsTest);

  explicit TfrmDataEntryForm(QWidget* parent = nullptr);
  ~TfrmDataEntryForm() override;

  // Execute up to the showing: the labels, the before-show script, the panels and the
  // controls; the load error of a request's label, else empty.
  QString Prepare(TAPIParams* aAPIParams, TDataRec* aDR, const TVisualLabel* aVisualLabel,
                  const QString& aFormName, bool aShowPrintQuantityField,
                  const QString& aDefaultPrintQuantity, const QString& aSelectedPrinterName,
                  TWindowHandle aHostWindowHandle, bool aIsTest);

  TVisualLabel* GetSelectedLabel() const;
  TVisualLabel* GetCurrentLabel() const;
  TVisualDesign* GetCurrentForm() const;
  TDataRecords* GetPrintData() const;

  // The controls made from the current form, and the values written back from them.
  void BuildControls();
  void DeleteControls();
  // The first created control of the element index; none.
  QWidget* FindControlByElementIndex(int index) const;
  QString GetInitialValue(TLabelElement& element) const;
  void CollectValues();
  QString GetSelectedPrinterName() const;
  // The created controls in child order.
  std::vector<QWidget*> CreatedControls() const;
  // The OnClick of every created button (its Tag names the element).
  void ButtonClick(QWidget* button);
  void cbLabelChange();

  void UpdateCaption();
  void UpdateSize();

  // Whether a form control of the current form is bound to the print-quantity field.
  bool IsPrintQuantityFieldOnForm() const;

  QWidget* panLabels = nullptr;
  QComboBox* cbLabel = nullptr;
  QWidget* panPrintQuantity = nullptr;
  QLabel* lblPrintQuantity = nullptr;
  QLineEdit* edPrintQuantity = nullptr;
  QWidget* panMain = nullptr;
  QWidget* paintboxMain = nullptr;

  std::vector<std::unique_ptr<TVisualLabel>> VisualLabelList;
  QStringList FormNameList;
  TAPIParams* APIParams = nullptr;  // not owned
  TDataRec* DR = nullptr;           // owned (ownDR_) in request mode, the caller's in direct mode
  bool ShowPrintQuantityField = false;
  QString DefaultPrintQuantity;
  TWindowHandle HostWindowHandle = 0;
  bool UseFirstFormOnly = false;
  bool IsTest = false;
  int VisualLabelIndex = -1;
  TPrintResult PrintResult;
  QString SelectedPrinterName;
  std::unique_ptr<TDataRecords> LocalPrintData;

  // Draws the current form as the window's background (paintboxMainPaint).
  void PaintForm(QPainter& painter);

 private:
  void AddFormLabel(std::unique_ptr<TVisualLabel> copy);
  QString LoadFormLabel(const QString& location);
  // A design script (before-show, or a button's: with its element's name) run against the
  // current label; logged.
  void RunFormScript(const QString& script, const QString& name, const QString* elementName,
                     TDataRec* record);
  int Dpi() const;

  std::unique_ptr<TDataRec> ownDR_;
  // The label a request carries in memory; printed in place of a file. Not owned.
  const TVisualLabel* requestLabel_ = nullptr;
};

}  // namespace kp
