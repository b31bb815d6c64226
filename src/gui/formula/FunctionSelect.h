// The modal function picker: the formula function catalogue (or a script catalogue) in a
// two-column grid with a quick search and the description of the focused entry.
#pragma once

#include "scripthost/ScriptTemplate.h"

#include "gui/formula/FormulaDialog.h"

#include <QString>

#include <set>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace kp {

class TFormulaFunc;

using TScriptTemplateScopeSet = std::set<TScriptTemplateScope>;

class TFunctionSelect : public TFormulaDialog {
 public:
  // Formula mode with a call (its definition preselected), script mode with a list.
  TFunctionSelect(TFormulaFunc* formulaFunc, const std::vector<TScriptTemplate*>* scriptTemplates,
                  const TScriptTemplateScopeSet& scopes, QWidget* parent = nullptr);

  // Formula mode: the chosen catalogue index, the call's definition set to that function.
  // Script mode: the chosen entry's Index. -1 when nothing was chosen.
  static int Execute(TFormulaFunc* formulaFunc,
                     const std::vector<TScriptTemplate*>* scriptTemplates = nullptr,
                     const TScriptTemplateScopeSet& scopes = {});
  // What Execute returns after the modal run ended with the result.
  int TakeChoice(int dialogResult);

  // The data index of the focused row when it is visible, else -1.
  int FocusedEntry() const;
  void Search(const QString& text);
  // The description of an entry as the memo shows it.
  static QString FunctionDescription(const TFormulaFunc& function);
  static QString ScriptTemplateDescription(const TScriptTemplate& entry);

  QTableWidget* Grid() const { return grid_; }
  QLineEdit* SearchBox() const { return search_; }
  QPlainTextEdit* DescriptionMemo() const { return description_; }
  QPushButton* OkButton() const { return ok_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void Fill();
  void Refresh();

  TFormulaFunc* formulaFunc_ = nullptr;            // not owned
  std::vector<TScriptTemplate*> scriptTemplates_;  // entries not owned
  bool scriptMode_ = false;
  QLineEdit* search_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace kp
