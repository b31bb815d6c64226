// The program-wide message dialog: messages, questions, text input and choices from a list,
// with an optional countdown on a button, run modal (the pressed button) or modeless (a close
// callback).
#pragma once

#include "foundation/UserInteraction.h"

#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <memory>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextBrowser;
class QToolButton;

namespace kp {

class TfrmQ : public QDialog {
 public:
  // Modal: returns the button result (1 first, 2 Cancel, 7 No) and leaves the answers in the
  // record. Modeless (a callback set): the window takes the record, shows itself and 0 is
  // returned; the callback runs once when it closes.
  // defaultAnswerDestroys: the default button deletes or discards something; a countdown then
  // never presses it but the safe button (Cancel, or the other button of a Yes/No pair), and
  // a lone first button gets no countdown at all.
  static int Execute(std::unique_ptr<TQRecord>& record, bool defaultAnswerDestroys = false);

  ~TfrmQ() override;

  // What the copy button (and Ctrl+C) puts on the clipboard.
  QString ClipboardText() const;
  // One countdown step; the timer calls it every second.
  void timerMainTimer();
  // A link clicked in the main text (box or link label) or in the question box.
  void memoTxtURLClick(const QString& link);
  void memoQuestURLClick(const QString& link);

  int SecondsLeft() const { return T; }
  bool CountdownRunning() const { return timerMain_.isActive(); }
  QPushButton* DefaultButton() const { return defBtn_; }
  // The button a countdown presses; null when there is no countdown.
  QPushButton* CountdownButton() const { return countdownBtn_; }

  // Escape and the close box: result 2.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TfrmQ(TQRecord& record, std::unique_ptr<TQRecord> owned, TWindowHandle parentWindow,
        bool defaultAnswerDestroys, QWidget* owner);

  void BuildControls();
  void BuildButtons();
  void SizeTextBoxes(int width);
  void CenterOnParent();
  void KeepOnScreen();
  void UserActivity();
  void CloseWith(int result);
  void btnCopyToClipboardClick();
  QString AnswerText() const;
  int SelectedIndex() const;
  QList<int> CheckedIndices() const;
  void ReadAnswers(TQRecord& record) const;
  int ResultOf(const QPushButton* button) const;

  TQRecord& QRecord;
  std::unique_ptr<TQRecord> ownedRecord_;  // set for a modeless dialog
  TWindowHandle ParentWindow = 0;
  bool defaultAnswerDestroys_ = false;
  int T = 0;           // seconds left on the countdown
  QString DefBtnCapt;  // caption of the countdown button without its count
  bool FirstActivate = true;
  bool CallbackHasAlredyBeen = false;
  bool closing_ = false;
  QTimer timerMain_;

  QLabel* imgIcon_ = nullptr;
  QTextBrowser* memoTxt_ = nullptr;
  QLabel* lblTxt_ = nullptr;
  QTextBrowser* memoQuest_ = nullptr;
  QLineEdit* edTxt_ = nullptr;
  QComboBox* cbSelect_ = nullptr;
  QWidget* rgSelect_ = nullptr;
  QButtonGroup* rgButtons_ = nullptr;
  QListWidget* clbSelect_ = nullptr;
  QPushButton* btnOk_ = nullptr;
  QPushButton* btnNo_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
  QToolButton* btnCopyToClipboard_ = nullptr;
  QPushButton* defBtn_ = nullptr;
  QPushButton* countdownBtn_ = nullptr;
  QStringList txtLinks_;
  QStringList questLinks_;
};

}  // namespace kp
