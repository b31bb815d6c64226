// The modal data field picker: the fields that make sense at the call site as a tree grouped
// by kind, a search box narrowing it, and an entry for a field name typed in by hand.
#pragma once

#include "model/data/FieldTypes.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kp {

class TFieldProps;
class TVisualDesign;

class TDataFieldSelect : public QDialog {
 public:
  // Nothing is owned but the working list; the fields stay their owners'.
  TDataFieldSelect(TFieldProps* fieldProperties, TTemplateVarTypeSet kinds, TVisualDesign* design,
                   const std::vector<TFieldProps*>* sourceFields, QWidget* parent = nullptr);
  ~TDataFieldSelect() override;

  // Empty when a field was chosen or OK was pressed without a selectable node; otherwise
  // "OperationCanceledByUser". The field comes in as the current one (or none) and goes out as
  // the chosen one; a name typed in by hand comes back as a new field held in customField,
  // which belongs to no catalogue.
  static QString Execute(TFieldProps*& fieldProperties, TTemplateVarTypeSet kinds,
                         TVisualDesign* design, const std::vector<TFieldProps*>* sourceFields,
                         std::unique_ptr<TFieldProps>& customField);

  // What the dialog's result means for the caller (Execute after the modal run).
  QString TakeChoice(int dialogResult, TFieldProps*& fieldProperties,
                     std::unique_ptr<TFieldProps>& customField);

  QTreeWidget* Tree() const { return fTree; }
  QLineEdit* SearchBox() const { return fSearch; }
  QPushButton* OkButton() const { return fOk; }
  const std::vector<TFieldProps*>& DataFieldList() const { return fDataFieldList; }
  void Search(const QString& text);
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void UpdateOkButton();
  bool IsCurrentSelectable() const;
  void AcceptIfSelectable();

  TFieldProps* fFieldProperties = nullptr;  // not owned
  std::vector<TFieldProps*> fDataFieldList;
  QTreeWidget* fTree = nullptr;
  QLineEdit* fSearch = nullptr;
  QPushButton* fOk = nullptr;
  QPushButton* fCancel = nullptr;
};

}  // namespace kp
