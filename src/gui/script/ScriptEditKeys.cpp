/*
 * Filters the events of a plain text editor to add a rectangular column selection, Backspace by
 * tab stops and indenting of several lines. Mouse events on the viewport set an anchor and an end,
 * kept as line and character column; copying, deleting and painting sort them into top, bottom,
 * left and right when they need them. Painting goes to an overlay kept at the viewport's size, so
 * a change of the selection, a scroll or a resize needs no change to the text. Key presses on the
 * editor go to the column selection first while one is active, then to the Backspace and Tab
 * handling, and otherwise on to the editor.
 */
#include "gui/script/ScriptEditKeys.h"

#include "gui/script/PaintedWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace kp {

// The editor becomes the QObject parent and so deletes the returned object; the caller must not.
TScriptEditKeys* TScriptEditKeys::Attach(QPlainTextEdit* editor, int tabWidth) {
  return new TScriptEditKeys(editor, tabWidth);
}

// The width is held at 1 or more because SmartBackspace divides by it.
TScriptEditKeys::TScriptEditKeys(QPlainTextEdit* editor, int tabWidth)
    : QObject(editor), editor_(editor), tabWidth_(std::max(1, tabWidth)) {
  setObjectName(QStringLiteral("ScriptEditKeys"));
  // Drawn over the text; mouse events pass through to the editor.
  overlay_ = new TPaintedWidget(editor->viewport(), [this](QWidget& w) { Paint(w); });
  overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
  overlay_->resize(editor->viewport()->size());
  // Both filters are needed: key presses arrive at the editor, mouse and resize events at its
  // viewport.
  editor->installEventFilter(this);
  editor->viewport()->installEventFilter(this);
  const auto repaint = [this] { overlay_->update(); };
  connect(editor->verticalScrollBar(), &QScrollBar::valueChanged, this, repaint);
  connect(editor->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
  // An edit that is not the column selection's own ends it.
  connect(editor->document(), &QTextDocument::contentsChange, this, [this] {
    // Typing, undo or a new text would leave the stored lines and columns pointing at other
    // characters.
    if (!ownEdit_) ClearColumnSelection();
  });
}

void TScriptEditKeys::LineAndColumnAt(const QPoint& point, int& line, int& column) const {
  const QTextCursor cursor = editor_->cursorForPosition(point);
  line = cursor.blockNumber();
  column = cursor.positionInBlock();
  // Past the end of a short line the column goes on in character widths.
  const QRect end = editor_->cursorRect(cursor);
  const int width = std::max(1, editor_->fontMetrics().horizontalAdvance(u' '));
  // Rounds to the nearest column: with 8 pixel blanks, a click 20 pixels past the line's end adds
  // (20 + 4) / 8 = 3 columns.
  if (point.x() > end.x() + width / 2) column += (point.x() - end.x() + width / 2) / width;
}

void TScriptEditKeys::SelectColumns(int fromLine, int fromColumn, int toLine, int toColumn) {
  anchorLine_ = fromLine;
  anchorColumn_ = fromColumn;
  endLine_ = toLine;
  endColumn_ = toColumn;
  // A press without a drag, or a drag straight down, has no width and so is not active, but the
  // anchor is still stored for the next mouse move.
  active_ = fromColumn != toColumn;
  if (active_) {
    QTextCursor cursor = editor_->textCursor();
    // The ordinary selection is dropped so that the two kinds are not shown together.
    cursor.clearSelection();
    editor_->setTextCursor(cursor);
  }
  overlay_->update();
}

void TScriptEditKeys::ClearColumnSelection() {
  if (!active_) return;
  active_ = false;
  overlay_->update();
}

QString TScriptEditKeys::ColumnSelectionText() const {
  if (!active_) return {};
  const int top = std::min(anchorLine_, endLine_), bottom = std::max(anchorLine_, endLine_);
  const int left = std::min(anchorColumn_, endColumn_), right = std::max(anchorColumn_, endColumn_);
  QStringList lines;
  for (int n = top; n <= bottom; ++n) {
    const QTextBlock block = editor_->document()->findBlockByNumber(n);
    // A short line gives what it has, or an empty string, so the number of lines is kept: columns
    // 2 to 5 of "abcdef", "abc" and "a" give "cde", "c" and "".
    lines << (block.isValid() ? block.text().mid(left, right - left) : QString());
  }
  return lines.join(u'\n');
}

void TScriptEditKeys::DeleteColumnSelection() {
  if (!active_) return;
  const int top = std::min(anchorLine_, endLine_), bottom = std::max(anchorLine_, endLine_);
  const int left = std::min(anchorColumn_, endColumn_), right = std::max(anchorColumn_, endColumn_);
  ownEdit_ = true;
  QTextCursor cursor(editor_->document());
  // One edit block makes the deletion on all lines a single undo step.
  cursor.beginEditBlock();
  for (int n = top; n <= bottom; ++n) {
    const QTextBlock block = editor_->document()->findBlockByNumber(n);
    // A block's length counts its separator, so length() - 1 is the number of characters; a line
    // that ends at or before the left column has nothing to delete.
    if (!block.isValid() || block.length() - 1 <= left) continue;
    cursor.setPosition(block.position() + left);
    cursor.setPosition(block.position() + std::min(right, block.length() - 1),
                       QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
  cursor.endEditBlock();
  // Reset only after endEditBlock, since the document may report the grouped change there.
  ownEdit_ = false;
  const QTextBlock first = editor_->document()->findBlockByNumber(top);
  QTextCursor caret = editor_->textCursor();
  // The caret goes to the top left corner, or to the end of the top line when that is shorter.
  caret.setPosition(first.position() + std::min(left, first.length() - 1));
  editor_->setTextCursor(caret);
  ClearColumnSelection();
}

// False means nothing was done and the caller must let the editor handle the key.
bool TScriptEditKeys::SmartBackspace() {
  QTextCursor cursor = editor_->textCursor();
  if (cursor.hasSelection() || cursor.positionInBlock() == 0) return false;
  const QString before = cursor.block().text().left(cursor.positionInBlock());
  if (!before.trimmed().isEmpty() || before.endsWith(u'\t')) return false;
  // Blanks only before the caret: go back to the tab stop before it.
  const int column = static_cast<int>(before.size());
  // Taking 1 off first makes a caret on a stop go to the one before: with a width of 4, column 6
  // goes back to 4, and column 4 to 0.
  const int stop = (column - 1) / tabWidth_ * tabWidth_;
  cursor.setPosition(cursor.position() - (column - stop), QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  editor_->setTextCursor(cursor);
  return true;
}

void TScriptEditKeys::IndentSelection(bool outdent) {
  QTextCursor cursor = editor_->textCursor();
  QTextDocument* document = editor_->document();
  // Lines are kept by number because the edits below shift character positions but neither add nor
  // remove lines.
  const int first = document->findBlock(cursor.selectionStart()).blockNumber();
  int last = document->findBlock(cursor.selectionEnd()).blockNumber();
  // A selection that ends at the start of a line leaves that line alone.
  if (last > first &&
      document->findBlock(cursor.selectionEnd()).position() == cursor.selectionEnd())
    --last;
  QTextCursor edit(document);
  edit.beginEditBlock();
  for (int n = first; n <= last; ++n) {
    const QTextBlock block = document->findBlockByNumber(n);
    edit.setPosition(block.position());
    if (!outdent) {
      edit.insertText(QStringLiteral("\t"));
      continue;
    }
    const QString text = block.text();
    int remove = 0;
    // Outdenting takes one tab or up to a tab width of blanks: with a width of 4, six leading
    // blanks become two, and two become none.
    if (text.startsWith(u'\t'))
      remove = 1;
    else
      while (remove < tabWidth_ && remove < text.size() && text[remove] == u' ') ++remove;
    edit.setPosition(block.position() + remove, QTextCursor::KeepAnchor);
    edit.removeSelectedText();
  }
  edit.endEditBlock();
  // The indented lines stay selected whole.
  const QTextBlock top = document->findBlockByNumber(first);
  const QTextBlock bottom = document->findBlockByNumber(last);
  cursor.setPosition(top.position());
  cursor.setPosition(bottom.position() + bottom.length() - 1, QTextCursor::KeepAnchor);
  editor_->setTextCursor(cursor);
}

bool TScriptEditKeys::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_->viewport()) {
    switch (event->type()) {
      case QEvent::Resize:
        overlay_->resize(static_cast<QResizeEvent*>(event)->size());
        break;
      case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Alt counts only at the press; the drag then goes on until a button is released, even if
        // Alt is let go.
        if (mouse->button() == Qt::LeftButton && mouse->modifiers().testFlag(Qt::AltModifier)) {
          int line = 0, column = 0;
          LineAndColumnAt(mouse->position().toPoint(), line, column);
          SelectColumns(line, column, line, column);
          dragging_ = true;
          editor_->setFocus();
          return true;
        }
        ClearColumnSelection();
        break;
      }
      case QEvent::MouseMove:
        if (dragging_) {
          int line = 0, column = 0;
          LineAndColumnAt(static_cast<QMouseEvent*>(event)->position().toPoint(), line, column);
          SelectColumns(anchorLine_, anchorColumn_, line, column);
          return true;
        }
        break;
      case QEvent::MouseButtonRelease:
        if (dragging_) {
          dragging_ = false;
          return true;
        }
        break;
      default:
        break;
    }
    return false;
  }
  if (watched != editor_ || event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (active_) {
    if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut)) {
      QApplication::clipboard()->setText(ColumnSelectionText());
      // In a read-only editor Cut only copies, and the column selection stays.
      if (key->matches(QKeySequence::Cut) && !editor_->isReadOnly()) DeleteColumnSelection();
      return true;
    }
    if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) &&
        !editor_->isReadOnly()) {
      DeleteColumnSelection();
      return true;
    }
    // A modifier pressed alone keeps the selection, or the Ctrl of Ctrl+C would end it before the
    // C arrives. Other keys end it and are then handled as usual below.
    if (key->key() != Qt::Key_Alt && key->key() != Qt::Key_Control && key->key() != Qt::Key_Shift)
      ClearColumnSelection();
  }
  if (editor_->isReadOnly()) return false;
  // The keypad flag is masked out so that it does not defeat the exact comparisons of modifiers.
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
  if (key->key() == Qt::Key_Backspace && modifiers == Qt::NoModifier) return SmartBackspace();
  const QTextCursor cursor = editor_->textCursor();
  const bool severalLines =
      cursor.hasSelection() && editor_->document()->findBlock(cursor.selectionStart()) !=
                                   editor_->document()->findBlock(cursor.selectionEnd());
  // Shift+Tab can arrive as Backtab or as Tab with Shift, so both are accepted. It works without a
  // selection too, on the caret's line.
  if (key->key() == Qt::Key_Backtab ||
      (key->key() == Qt::Key_Tab && modifiers == Qt::ShiftModifier)) {
    IndentSelection(true);
    return true;
  }
  // Within one line Tab stays with the editor.
  if (key->key() == Qt::Key_Tab && modifiers == Qt::NoModifier && severalLines) {
    IndentSelection(false);
    return true;
  }
  return false;
}

void TScriptEditKeys::Paint(QWidget& overlay) const {
  if (!active_) return;
  QPainter painter(&overlay);
  const int top = std::min(anchorLine_, endLine_), bottom = std::max(anchorLine_, endLine_);
  const int left = std::min(anchorColumn_, endColumn_), right = std::max(anchorColumn_, endColumn_);
  const int width = std::max(1, editor_->fontMetrics().horizontalAdvance(u' '));
  QColor fill = editor_->palette().color(QPalette::Highlight);
  fill.setAlpha(110);
  const auto xAt = [&](const QTextBlock& block, int column) {
    QTextCursor cursor(block);
    const int inLine = std::min(column, block.length() - 1);
    cursor.setPosition(block.position() + inLine);
    // Columns past the line's end are placed in blank widths, as in LineAndColumnAt: column 5 on a
    // line of 3 characters lies 2 widths after its end.
    return editor_->cursorRect(cursor).x() + (column - inLine) * width;
  };
  for (int n = top; n <= bottom; ++n) {
    const QTextBlock block = editor_->document()->findBlockByNumber(n);
    if (!block.isValid()) continue;
    QTextCursor cursor(block);
    const QRect line = editor_->cursorRect(cursor);
    const int x1 = xAt(block, left), x2 = xAt(block, right);
    painter.fillRect(QRect(x1, line.y(), std::max(1, x2 - x1), line.height()), fill);
  }
}

}  // namespace kp
