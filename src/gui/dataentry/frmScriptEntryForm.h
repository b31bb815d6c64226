// The entry form that the script API's showEntryForm opens: the script's HTML in a window of
// the given size and caption. The function's result is an empty text, whatever the user does.
#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

namespace kp {

class TfrmScriptEntryForm : public QDialog {
 public:
  // Shown modally on the main thread; from another thread nothing is shown. Always empty.
  static QString Execute(const QString& caption, const QString& html, int width, int height);

  TfrmScriptEntryForm(const QString& caption, const QString& html, int width, int height,
                      QWidget* parent = nullptr);

  QTextBrowser* Browser() const { return browser_; }

 private:
  QTextBrowser* browser_ = nullptr;
};

}  // namespace kp
