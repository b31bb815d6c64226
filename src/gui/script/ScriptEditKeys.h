// The script editor's editing keys beyond a plain text box: smart tab delete, indenting the lines
// of a selection with Tab and Shift+Tab, and a column selection drawn with Alt held down.
#pragma once

#include <QObject>
#include <QString>

class QPlainTextEdit;
class QWidget;

namespace kp {

class TScriptEditKeys : public QObject {
 public:
  // Watches the editor (and its viewport) for as long as it lives.
  static TScriptEditKeys* Attach(QPlainTextEdit* editor, int tabWidth);

  // The column selection: lines fromLine..toLine, columns fromColumn..toColumn (characters).
  bool HasColumnSelection() const { return active_; }
  QString ColumnSelectionText() const;
  void SelectColumns(int fromLine, int fromColumn, int toLine, int toColumn);
  void DeleteColumnSelection();
  void ClearColumnSelection();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TScriptEditKeys(QPlainTextEdit* editor, int tabWidth);
  bool SmartBackspace();
  void IndentSelection(bool outdent);
  void LineAndColumnAt(const QPoint& point, int& line, int& column) const;
  void Paint(QWidget& overlay) const;

  QPlainTextEdit* editor_;
  QWidget* overlay_ = nullptr;
  int tabWidth_;
  bool active_ = false;
  bool dragging_ = false;
  bool ownEdit_ = false;  // the deletion of the column selection, which does not end it early
  int anchorLine_ = 0, anchorColumn_ = 0, endLine_ = 0, endColumn_ = 0;
};

}  // namespace kp
