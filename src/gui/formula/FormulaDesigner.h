// The formula designer: the formula as a tree of its initial value, its calls (run from top to
// bottom) and their arguments, edited with buttons and undo, above the formula text pane with
// direct editing and the test run against the current record.
#pragma once

#include "gui/formula/FormulaDialog.h"
#include "gui/formula/FormulaTextPane.h"
#include "gui/formula/FormulaTree.h"

#include <QString>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableWidget;
class QToolButton;
class QTreeWidget;

namespace kp {

class TDataRec;
class TVisualDesign;
class TVisualLabelElement;

// Called with the formula's text (with its "#formula#" marker) and the currency-symbol font, on
// Apply and once more on OK.
using TFormulaDesignerCallbackProc =
    std::function<void(const QString& formulaText, const QString& currencySymbolsFontName)>;

class TFormulaDesigner : public TFormulaDialog {
 public:
  TFormulaDesigner(std::unique_ptr<TFormula> formula, const QString& currencySymbolsFontName,
                   TFormulaDesignerCallbackProc callback, TDataRec* dataRec,
                   TVisualLabelElement* visualLabelElement, QWidget* parent = nullptr);
  ~TFormulaDesigner() override;

  // Edits the formula object, which the window may replace; it comes back on OK and on Close.
  static bool Execute(std::unique_ptr<TFormula>& formula, QString& currencySymbolsFontName,
                      TFormulaDesignerCallbackProc callback, TDataRec* dataRec,
                      TVisualLabelElement* visualLabelElement);
  // On a formula made from the text; the edited text reaches the caller through the callback.
  static bool Execute(const QString& formulaText, const QString& currencySymbolsFontName,
                      TFormulaDesignerCallbackProc callback, TDataRec* dataRec,
                      TVisualLabelElement* visualLabelElement);
  // On OK the text becomes the edited formula's, beginning with "#formula#".
  static bool Execute(QString& formulaText, QString& currencySymbolsFontName, TDataRec* dataRec,
                      TVisualLabelElement* visualLabelElement);
  static bool Execute(QString& formulaText, TDataRec* dataRec,
                      TVisualLabelElement* visualLabelElement);

  // The empty-formula question of the opening; on Yes a picked field becomes the initial value.
  void AskForInitialDataField();
  // The formula back to the caller (after the modal run).
  std::unique_ptr<TFormula> TakeFormula() { return tree_.TakeFormula(); }
  QString FormulaText() const;
  QString CurrencySymbolsFontName() const { return currencySymbolsFontName_; }

  // The window's commands, as its buttons run them.
  void EditSelected();
  void AddFunction();
  void DeleteFunction();
  void MoveFunctionUp();
  void MoveFunctionDown();
  void CustomizeDisplayFormat();
  void Undo();
  void Redo();
  void Apply();
  void ClearFormula();
  void SetDirectEditing(bool on);
  // Applies the pane's text: false (the error shown, its column marked) when it does not parse.
  bool ApplyDirectEdit();
  void InsertIntoFormula(TFormulaTextPane::TInsertKind kind);
  void TestRun();
  void SelectNode(int key);

  TFormulaTree& Tree() { return tree_; }
  QTreeWidget* TreeView() const { return treeView_; }
  TFormulaTextPane* TextPane() const { return pane_; }
  QTableWidget* RunValues() const { return runValues_; }
  QPlainTextEdit* RunLog() const { return runLog_; }
  QLabel* RunTime() const { return runTime_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* ApplyButton() const { return apply_; }
  QPushButton* ClearButton() const { return clear_; }
  QAction* Action(const QString& name) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void Refresh();
  void UpdateActions();
  void InsertInDirectMode(int what);
  TVisualDesign* Design() const;
  bool IsParseFailed() const;
  QAction* AddAction(const QString& text, const QString& name, const QString& hint);

  TFormulaTree tree_;
  QString currencySymbolsFontName_;
  TFormulaDesignerCallbackProc callback_;
  TDataRec* dataRec_ = nullptr;                        // not owned
  TVisualLabelElement* visualLabelElement_ = nullptr;  // not owned
  bool directEditing_ = false;
  bool firstActivate_ = true;
  QTreeWidget* treeView_ = nullptr;
  TFormulaTextPane* pane_ = nullptr;
  QTableWidget* runValues_ = nullptr;
  QPlainTextEdit* runLog_ = nullptr;
  QLabel* runTime_ = nullptr;
  QPushButton* runButton_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* apply_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* close_ = nullptr;
  QSplitter* splitter_ = nullptr;
  std::vector<QAction*> actions_;
};

}  // namespace kp
