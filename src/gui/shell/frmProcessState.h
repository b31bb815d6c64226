// The progress window: a caption, a wrapped text, a bar (a position or a running marquee) and
// an optional Cancel button that raises the cancel flag. Operations drive it through
// the class routines by handle (0 = the one shared window); while the start-up splash is
// showing, the routines report into the splash instead.
#pragma once

#include "foundation/UserInteraction.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;

namespace kp {

class TfrmProcessState : public QWidget {
 public:
  // Opens a progress window (its own with createSessionForm, else the shared one, created when
  // there is none) and returns its handle. aTimeMs > 0 closes it after that many milliseconds.
  static TProgressHandle Execute(const QString& txtTitle, const QString& txtCaption,
                                 bool btnCancelVisible, int progressPos, bool createSessionForm,
                                 int aTimeMs, TWindowHandle aParentWindow);
  // Closes and frees the window; always false.
  static bool CloseForm(TProgressHandle frm = 0);
  static void SetCaption(const QString& txt, TProgressHandle frm = 0);
  // Empty when the window is not showing.
  static QString GetCaption(TProgressHandle frm = 0);
  // A negative position runs the marquee; others are clamped to the bar's range.
  static void SetPos(int nowPos, TProgressHandle frm = 0);
  static void IncPos(int by, TProgressHandle frm = 0);
  static void SetMaxMinPos(int maxPos, int minPos, bool setPosToMin, TProgressHandle frm = 0);
  static bool IsFormShowing(TProgressHandle frm = 0);

  // The open window behind a handle (0: the shared one); null once it is closed.
  static TfrmProcessState* Find(TProgressHandle frm);

  TProgressHandle Handle() const { return handle_; }
  int Position() const { return position_; }
  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }
  bool IsMarquee() const { return marquee_; }
  QString Text() const;
  QPushButton* CancelButton() const { return btnCancel_; }

  void btnCancelClick();
  void menuCloseClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  TfrmProcessState(TProgressHandle handle, TWindowHandle parentWindow, QWidget* owner);
  static TfrmProcessState* Create(TWindowHandle aParentWindow);

  void ApplyPos(int nowPos);
  void ApplyRange();
  void Refresh();

  const TProgressHandle handle_;
  TWindowHandle ParentWindow = 0;
  int minimum_ = 0;
  int maximum_ = 100;
  int position_ = 0;
  bool marquee_ = false;
  bool firstActivate_ = true;

  QLabel* Label1_ = nullptr;
  QProgressBar* prbarProcess_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
  QMenu* pmenuMain_ = nullptr;
  QTimer timerCloseForm_;
};

}  // namespace kp
