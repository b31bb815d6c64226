// The formula text pane: the formula as highlighted text, read-only until direct editing is
// switched on (by its button or by typing), with its tool bar for inserting pieces and the
// marking of a syntax error at its column. Shared by the formula and script designers.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace kp {

class TSynQXSyn;

class TFormulaTextPane : public QWidget {
 public:
  enum TInsertKind { ikDataField = 0, ikText = 1, ikCurrencySymbol = 2 };

  explicit TFormulaTextPane(QWidget* parent = nullptr);

  QString Text() const;
  // Replaces the text (not as an edit the pane's undo can take back); clears an error mark.
  void SetText(const QString& text);
  // Inserts at the caret as one undoable edit of the pane.
  void InsertAtCaret(const QString& text);
  // Shows the mode: editable with "Apply changes" and the insert buttons, or read-only with
  // "Insert...". canLeave: "Edit directly" may be switched off.
  void ShowDirectEditing(bool on, bool canLeave);
  bool IsDirectEditing() const { return directEditing_; }
  // Underlines the character at the 1-based column of the text and puts the caret there.
  void MarkErrorAt(int column);
  // The same at a 1-based line and column of a text of several lines (a script).
  void MarkErrorAt(int line, int column);
  // Shows or hides the heading and the tool bar (the script designer has its own).
  void ShowHeader(bool visible);
  void ClearErrorMark();
  // The column of an error text's "[Col#N]"; 0 when it has none.
  static int ErrorColumn(const QString& errorText);

  QPlainTextEdit* Editor() const { return editor_; }
  TSynQXSyn* Highlighter() const { return highlighter_; }
  QToolButton* EditDirectlyButton() const { return editDirectly_; }
  QToolButton* ApplyButton() const { return apply_; }
  QToolButton* QuickInsertButton() const { return quickInsert_; }
  QToolButton* AddDataFieldButton() const { return addDataField_; }
  QToolButton* AddFunctionButton() const { return addFunction_; }
  QToolButton* AddCurrencyButton() const { return addCurrency_; }
  QToolButton* CharacterMapButton() const { return characterMap_; }

  // The pane's requests; the designer acts on them.
  std::function<void(bool on)> OnEditDirectly;  // the button toggled, or typing began
  std::function<void()> OnApply;
  std::function<void(TInsertKind kind)> OnInsertIntoFormula;  // "Insert..." in tree mode
  std::function<void()> OnAddDataField;
  std::function<void()> OnAddFunction;
  std::function<void()> OnAddCurrency;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QToolButton* AddButton(const QString& text, const QString& name, const QString& hint);
  // Marks the character at the position (and its line when wholeLine) and puts the caret there.
  void MarkPosition(int position, bool wholeLine);

  QPlainTextEdit* editor_ = nullptr;
  TSynQXSyn* highlighter_ = nullptr;
  QToolButton* editDirectly_ = nullptr;
  QToolButton* apply_ = nullptr;
  QToolButton* quickInsert_ = nullptr;
  QToolButton* addDataField_ = nullptr;
  QToolButton* addFunction_ = nullptr;
  QToolButton* addCurrency_ = nullptr;
  QToolButton* characterMap_ = nullptr;
  QWidget* toolBar_ = nullptr;
  QLabel* heading_ = nullptr;
  bool directEditing_ = false;
};

}  // namespace kp
