// The formula text pane.
#include "gui/formula/FormulaTextPane.h"

#include "gui/formula/FormulaEditorsContext.h"
#include "gui/formula/SynQXSyn.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kp {

// Shows the formula text in an editor that is read-only until direct editing is switched on, with
// a tool bar that changes with the mode. The pane decides nothing itself: buttons, menu entries
// and typed keys call the On... callbacks, tested for being set at the moment of use, and the
// owner answers through ShowDirectEditing, SetText, InsertAtCaret or the MarkErrorAt methods.
// Error marks are extra selections laid over the text, so they never alter it.
TFormulaTextPane::TFormulaTextPane(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* header = new QHBoxLayout;
  auto* heading = new QLabel(QStringLiteral("Formula text"), this);
  heading_ = heading;
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  header->addWidget(heading);
  header->addStretch();
  toolBar_ = new QWidget(this);
  // AddButton puts its buttons into this layout, so it must exist before the first of them is
  // made.
  auto* tools = new QHBoxLayout(toolBar_);
  tools->setContentsMargins(0, 0, 0, 0);
  header->addWidget(toolBar_);
  layout->addLayout(header);

  editDirectly_ =
      AddButton(QStringLiteral("Edit directly"), QStringLiteral("btnFormulaEditDirectly"), {});
  editDirectly_->setCheckable(true);
  apply_ = AddButton(QStringLiteral("Apply changes"),
                     QStringLiteral("btnFormulaEditDirectly_Apply"), {});
  quickInsert_ =
      AddButton(QStringLiteral("Insert..."), QStringLiteral("btnQuickInsertInFormula"), {});
  // The menu serves the read-only mode, where inserting goes through the owner; ShowDirectEditing
  // swaps it for the separate buttons while the text is editable.
  auto* menu = new QMenu(quickInsert_);
  menu->addAction(QStringLiteral("Data field"), this, [this] {
    if (OnInsertIntoFormula) OnInsertIntoFormula(ikDataField);
  });
  menu->addAction(QStringLiteral("Text"), this, [this] {
    if (OnInsertIntoFormula) OnInsertIntoFormula(ikText);
  });
  menu->addAction(QStringLiteral("Currency symbol"), this, [this] {
    if (OnInsertIntoFormula) OnInsertIntoFormula(ikCurrencySymbol);
  });
  menu->addSeparator();
  menu->addAction(QStringLiteral("Character Map"), this, [this] { OpenCharacterMap(this); });
  quickInsert_->setMenu(menu);
  quickInsert_->setPopupMode(QToolButton::InstantPopup);
  addDataField_ = AddButton(QStringLiteral("Data field"), QStringLiteral("btnAddParam"),
                            QStringLiteral("Insert data field"));
  addFunction_ = AddButton(QStringLiteral("Function"), QStringLiteral("btnAddFunction"), {});
  addCurrency_ = AddButton(QStringLiteral("Currency symbol"), QStringLiteral("btnAddCurrency"),
                           QStringLiteral("Insert currency symbol"));
  characterMap_ =
      AddButton(QStringLiteral("Character Map"), QStringLiteral("btnOpenSymbolsTable"), {});

  editor_ = new QPlainTextEdit(this);
  editor_->setObjectName(QStringLiteral("edFormula"));
  editor_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QFont mono(QStringLiteral("Monospace"));
  mono.setStyleHint(QFont::TypeWriter);
  editor_->setFont(mono);
  // Lets eventFilter see key presses before the read-only editor discards them.
  editor_->installEventFilter(this);
  highlighter_ = new TSynQXSyn(editor_->document());
  layout->addWidget(editor_, 1);

  // Qt has already flipped the button when clicked arrives, so an owner that refuses the change
  // has to call ShowDirectEditing to set it back.
  connect(editDirectly_, &QToolButton::clicked, this, [this](bool on) {
    if (OnEditDirectly) OnEditDirectly(on);
  });
  connect(apply_, &QToolButton::clicked, this, [this] {
    if (OnApply) OnApply();
  });
  connect(addDataField_, &QToolButton::clicked, this, [this] {
    if (OnAddDataField) OnAddDataField();
  });
  connect(addFunction_, &QToolButton::clicked, this, [this] {
    if (OnAddFunction) OnAddFunction();
  });
  connect(addCurrency_, &QToolButton::clicked, this, [this] {
    if (OnAddCurrency) OnAddCurrency();
  });
  connect(characterMap_, &QToolButton::clicked, this, [this] { OpenCharacterMap(this); });
  // Needs all the buttons and the editor to exist, so it comes last.
  ShowDirectEditing(false, true);
}

QToolButton* TFormulaTextPane::AddButton(const QString& text, const QString& name,
                                         const QString& hint) {
  auto* button = new QToolButton(toolBar_);
  button->setText(text);
  button->setObjectName(name);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  if (!hint.isEmpty()) button->setToolTip(hint);
  toolBar_->layout()->addWidget(button);
  return button;
}

QString TFormulaTextPane::Text() const { return editor_->toPlainText(); }

void TFormulaTextPane::SetText(const QString& text) {
  // The marks belong to positions in the old text.
  ClearErrorMark();
  editor_->setPlainText(text);
}

void TFormulaTextPane::InsertAtCaret(const QString& text) {
  // textCursor() returns a copy, so the moved caret has to be set back below. Text selected in the
  // editor is replaced by the insertion, and the edit block makes it one undo step.
  QTextCursor cursor = editor_->textCursor();
  cursor.beginEditBlock();
  cursor.insertText(text);
  cursor.endEditBlock();
  editor_->setTextCursor(cursor);
  // Clicking a tool button may have left the caret's editor without focus; typing can go on at
  // once.
  editor_->setFocus();
}

void TFormulaTextPane::ShowDirectEditing(bool on, bool canLeave) {
  directEditing_ = on;
  editor_->setReadOnly(!on);
  QPalette palette = editor_->palette();
  // The colours come from the pane's own palette, because the editor's Base is overwritten here
  // and could not give the normal colour back. The Window colour makes the read-only text look
  // inactive.
  palette.setColor(QPalette::Base, on ? QWidget::palette().color(QPalette::Base)
                                      : QWidget::palette().color(QPalette::Window));
  editor_->setPalette(palette);
  apply_->setVisible(on);
  // setChecked does not emit clicked, so OnEditDirectly is not called again from here.
  editDirectly_->setChecked(on);
  // With canLeave false the mode is locked: the button is disabled, and eventFilter checks the
  // same state before it switches the mode.
  editDirectly_->setEnabled(canLeave);
  quickInsert_->setVisible(!on);
  addDataField_->setVisible(on);
  addFunction_->setVisible(on);
  addCurrency_->setVisible(on);
  characterMap_->setVisible(on);
}

// Reads the column out of a parser message: one containing [Col#12] gives 12. Without such a
// marker the result is 0, which MarkErrorAt takes as nothing to mark.
int TFormulaTextPane::ErrorColumn(const QString& errorText) {
  static const QRegularExpression column(QStringLiteral("\\[Col#(\\d+)\\]"));
  const QRegularExpressionMatch match = column.match(errorText);
  return match.hasMatch() ? match.captured(1).toInt() : 0;
}

void TFormulaTextPane::MarkErrorAt(int column) {
  ClearErrorMark();
  if (column <= 0) return;
  // The parser counts the columns of the trimmed text.
  const QString text = editor_->toPlainText();
  int lead = 0;
  while (lead < text.size() && text[lead].isSpace()) ++lead;
  // Columns start at 1. With two leading blanks before abc, column 2 gives 2 + 2 - 1 = 3, the b. A
  // column past the end marks the last character, and an empty text gives position 0.
  MarkPosition(std::min<int>(lead + column - 1, std::max<int>(0, text.size() - 1)), false);
}

// Line and column both start at 1, and here the column counts from the start of the line with its
// blanks included. A line outside the text only clears the old mark.
void TFormulaTextPane::MarkErrorAt(int line, int column) {
  ClearErrorMark();
  const QTextBlock block = editor_->document()->findBlockByNumber(line - 1);
  if (line <= 0 || !block.isValid()) return;
  // A block's length includes its separator, hence the 2: for abc the length is 4, the offset is
  // held to 0 to 2, and column 9 marks the c.
  MarkPosition(block.position() + std::clamp(column - 1, 0, std::max(0, block.length() - 2)), true);
}

void TFormulaTextPane::MarkPosition(int position, bool wholeLine) {
  QList<QTextEdit::ExtraSelection> marks;
  if (wholeLine) {
    QTextEdit::ExtraSelection line;
    // This cursor selects nothing; FullWidthSelection alone stretches the background over the
    // line.
    line.cursor = QTextCursor(editor_->document());
    line.cursor.setPosition(position);
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    line.format.setBackground(QColor(0xFF, 0xEE, 0xEE));
    marks << line;
  }
  QTextEdit::ExtraSelection mark;
  mark.cursor = QTextCursor(editor_->document());
  mark.cursor.setPosition(position);
  // At the very end of the text the cursor cannot move, so the mark stays empty there.
  mark.cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
  mark.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
  mark.format.setUnderlineColor(Qt::red);
  mark.format.setBackground(QColor(0xFF, 0xD0, 0xD0));
  marks << mark;
  editor_->setExtraSelections(marks);
  // The caret goes to the error as well, so that typing starts where the correction is needed.
  QTextCursor caret = editor_->textCursor();
  caret.setPosition(position);
  editor_->setTextCursor(caret);
}

void TFormulaTextPane::ShowHeader(bool visible) {
  heading_->setVisible(visible);
  toolBar_->setVisible(visible);
}

void TFormulaTextPane::ClearErrorMark() { editor_->setExtraSelections({}); }

// Typing into the read-only text switches direct editing on, as the button would.
bool TFormulaTextPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && event->type() == QEvent::KeyPress && !directEditing_) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is dropped so that keypad digits count as plain typing. Shortcuts with Ctrl
    // or Alt do not, so copying leaves the mode alone.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier;
    const int code = key->key();
    // Qt numbers its non-character keys from Key_Escape upwards, so arrows, function keys and
    // Enter fall outside the range; Backspace and Delete do too and are named because they edit.
    const bool typing = code == Qt::Key_Space || code == Qt::Key_Backspace ||
                        code == Qt::Key_Delete || (code >= Qt::Key_0 && code < Qt::Key_Escape);
    if (plain && typing && editDirectly_->isEnabled() && OnEditDirectly) OnEditDirectly(true);
  }
  // The key press is not consumed: if the callback has made the editor writable, the same key
  // already takes effect in it.
  return QWidget::eventFilter(watched, event);
}

}  // namespace kp
