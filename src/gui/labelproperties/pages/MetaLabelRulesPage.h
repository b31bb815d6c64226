// The label properties page "Meta label rules": which labels a meta label prints and when,
// as five lists of labels (a tree) or as a script; it edits the dialog's working copy, which
// the label takes at the write-back.
#pragma once

#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kp {

struct TLabelPageContext;
class TMetaLabelStructure;
class TMetaLabelStructureElement;
class TMetaLabelStructureElements;

class TMetaLabelRulesPage : public QWidget {
 public:
  TMetaLabelRulesPage(const TLabelPageContext& context, TMetaLabelStructure& structure,
                      QWidget* parent = nullptr);

  struct TFocused {
    int ListIndex = -1;
    int ElementIndex = -1;
    TMetaLabelStructureElement* Element = nullptr;
    TMetaLabelStructureElements* List = nullptr;
  };
  TFocused GetFocusedMetaElement() const;
  void FillMetaStructureTree(const TMetaLabelStructureElement* select);
  void ShowMetaElement();
  void AddElement();
  void EditElement();
  void DeleteElement();
  void MoveMetaElement(bool up);
  void SelectGroupField();
  void EditConditionFormula();
  void EditQuantityFormula();
  void EditScriptOfStructure();
  // The text a tree node shows for the element.
  QString ElementText(const TMetaLabelStructureElement& element) const;

  QComboBox* cboxMetaTemplateStructureType = nullptr;
  QCheckBox* chboxGroupByTemplate = nullptr;
  QWidget* panMetaTemplateStructure_TypeScript = nullptr;
  QPushButton* btnMetaTemplate_Script = nullptr;
  QWidget* panMetaTemplateStructure_TypeNormal = nullptr;
  QAction* actMetaTemplateStructure_Add = nullptr;
  QAction* actMetaTemplateStructure_Del = nullptr;
  QAction* actMetaTemplateStructure_Edit = nullptr;
  QAction* actMetaTemplateStructure_Up = nullptr;
  QAction* actMetaTemplateStructure_Down = nullptr;
  QTreeWidget* tvMetaTemplateStructure = nullptr;
  QWidget* panMetaTemplateStructure_Properties = nullptr;
  QRadioButton* rbConditionalPrintAlways = nullptr;
  QRadioButton* rbConditionalPrintOnCondition = nullptr;
  QWidget* panMetaTemplate_ConditionalPrintFormula = nullptr;
  QPushButton* btnMetaTemplate_ConditionalPrintFormula = nullptr;
  QWidget* panMetaTemplate_GroupField = nullptr;
  QLineEdit* edMetaTemplate_GroupField = nullptr;
  QPushButton* btnMetaTemplate_PrintQuantityFormula = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool EditFormulaText(QString& text);
  QString PickLabel(const QString& initial);
  void UpdateActions();

  const TLabelPageContext& context_;
  TMetaLabelStructure& structure_;
  bool showing_ = false;
};

}  // namespace kp
