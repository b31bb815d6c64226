// The start-up splash: the program's name and year, what it is doing, and a progress bar that
// the program-wide progress window hands its progress to while the splash shows. At most one
// exists, in slot 40 of the form table; every operation finds it there.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

namespace kp {

class ISplashHook;

class TfrmSplash : public QWidget {
 public:
  // Shows the splash with a text, making it first when missing. With a title (kept unless
  // dontChangeTitle) the text reads "title:", a line break and txt.
  static void Execute(const QString& txt, const QString& txtTitle = {},
                      bool dontChangeTitle = false);
  static void CloseForm();
  static bool IsFormShowing();
  static TfrmSplash* Form();
  static void SetMaxMinPos(int maxPos, int minPos, bool setPosToMin);
  static void SetPos(int nowPos);
  static void IncPos(int by);
  static void ShowFirstText();

  QString InfoText() const;
  int Position() const;
  int Maximum() const;

 private:
  TfrmSplash();
  void ShowRoutine();

  QLabel* lblVersion_ = nullptr;
  QLabel* lblInfo_ = nullptr;
  QProgressBar* prbarProcess_ = nullptr;
  QTimer* timerRefreshForm_ = nullptr;
  QString aTitle_;
  QString aFirstText_;
};

// The splash window as the progress window sees it; the shell context takes it (Splash), so that
// progress reports go to the splash while it shows.
ISplashHook* SplashWindowHook();

}  // namespace kp
