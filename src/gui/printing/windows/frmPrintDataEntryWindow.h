// The data entry window of printing: asks, right before a label prints, for the values of the
// fields the label wants entered and optionally the print quantity; OK writes them to the record.
#pragma once

#include "foundation/UserInteraction.h"

#include <QDialog>
#include <QString>

#include <vector>

class QTableWidget;

namespace kp {

class TDataRec;
class TFieldProps;
class TVisualLabel;

class TfrmPrintDataEntryWindow : public QDialog {
 public:
  // mrOk with the record holding the entered values, or mrCancel (Cancel, Escape) with the
  // record untouched. The window's owner is the host window, else the dialog parent.
  static int Execute(const std::vector<TFieldProps*>& fields, TDataRec& record,
                     TWindowHandle hostWindow, const QString& defaultPrintQuantity,
                     bool showPrintQuantityField, TVisualLabel& label);

  TfrmPrintDataEntryWindow(const std::vector<TFieldProps*>& fields, TDataRec& record,
                           TVisualLabel& label, bool showPrintQuantityField,
                           const QString& defaultPrintQuantity, QWidget* parent = nullptr);

  // Writes the rows to the record and accepts.
  void btnOKClick();

  // Rows: the print quantity first when shown, then one per field; columns "Data field", "Value".
  QTableWidget* List() const { return list_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildRows();

  std::vector<TFieldProps*> FPL;
  TDataRec& DR;
  TVisualLabel& VisualLabel;
  bool ShowPrintQuantityField;
  QString DefaultPrintQuantity;
  bool activated_ = false;
  QTableWidget* list_ = nullptr;
};

}  // namespace kp
