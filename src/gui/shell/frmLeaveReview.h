// The leave-review window: a request from the maker's web service to review the program, with
// the answers "Leave a review", "Remind me later" and "Don't show again".
#pragma once

#include "model/settings/ServerMessage.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace kp {

class TfrmLeaveReview : public QDialog {
 public:
  // Shows the message modally over the dialog parent; the user's answer (arNone when the
  // window was closed otherwise).
  static TAskedResult Execute(const TServerMessage& message);

  explicit TfrmLeaveReview(const TServerMessage& message, QWidget* parent = nullptr);

  TAskedResult Answer() const { return answer_; }
  QPushButton* ReviewButton() const { return btnYes_; }
  QPushButton* RemindButton() const { return btnRemind_; }
  QPushButton* DontAskButton() const { return btnDontAsk_; }

 protected:
  // Escape answers "Remind me later".
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Answer(TAskedResult answer, const char* usageKey);

  TAskedResult answer_ = arNone;
  QLabel* lblHeader_ = nullptr;
  QLabel* lblText_ = nullptr;
  QPushButton* btnYes_ = nullptr;
  QPushButton* btnRemind_ = nullptr;
  QPushButton* btnDontAsk_ = nullptr;
};

}  // namespace kp
