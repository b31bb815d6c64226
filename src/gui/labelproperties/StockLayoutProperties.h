// The stock layout editor ("Layout"): creates, edits, renames and deletes one of the user's own
// sheets of labels, a JSON file in the stock layouts folder, through the sheet layout page.
#pragma once

#include "model/settings/PageFormat.h"
#include "model/settings/StockLayout.h"
#include "model/settings/UnitOfLength.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kp {

class TSheetLayoutPage;

class TfrmStockLayoutProperties : public QDialog {
 public:
  // location names the layout file, or for a new layout the folder it goes to; it receives the
  // saved (or deleted) file. Empty on success, kOperationCanceledByUser when the window was
  // closed otherwise, or the error text of a file that cannot be read (no window then). Only
  // the built-in administrator may edit stock layouts.
  static QString Execute(QString& location, QWidget* owner);

  // Made by Execute; public for the tests, which drive the window without its loop.
  TfrmStockLayoutProperties(TStockLayout& layout, bool isNew, QWidget* owner);
  ~TfrmStockLayoutProperties() override;

  // Error text; kOperationCanceledByUser when a name had to be mended first.
  QString SaveStockLayout();
  void DeleteLayout();
  void ControlsToStockLayout();
  void UpdateSaveEnabling();

  QLineEdit* edName = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QLabel* btnDelete = nullptr;
  TSheetLayoutPage* Page = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void FirstActivation();
  void StockLayoutToControls();

  TStockLayout& StockLayout;
  bool IsNewElement = false;
  QString OriginName;
  TUnitOfLengthClass UnitOfLengthClass;
  TPageFormats PageFormats;
  bool FirstActivate = true;
};

}  // namespace kp
