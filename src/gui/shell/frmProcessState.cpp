/*
 * Keeps a registry of open progress windows by handle and drives them from long operations that
 * run on the user-interface thread. Execute creates or reuses a window and returns its handle; the
 * later calls look the window up by that handle and do nothing when it is gone. Position changes
 * meet in ApplyRange, which clamps the value and switches the bar between marquee and range.
 * Because the caller keeps the thread busy, updates end by processing pending events, so the
 * window paints and Cancel can be clicked. Handlers that run there may close the window, so no
 * window pointer is used afterwards.
 */
#include "gui/shell/frmProcessState.h"

#include "gui/shell/DialogParent.h"
#include "gui/shell/SplashHook.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace kp {

namespace {

constexpr int kProcessStateWidth = 624;
constexpr int kClientHeight = 201;

// Open progress windows by handle; only touched on the user-interface thread.
struct TProgressWindows {
  // The guarded pointer turns null when an owner destroys its child window without CloseForm, so a
  // stale entry reads as closed.
  QHash<TProgressHandle, QPointer<TfrmProcessState>> open;
  TProgressHandle shared = 0;
  // Incremented before use, so the first handle is 1 and 0 stays free to mean the shared window.
  TProgressHandle lastHandle = 0;
};

TProgressWindows& Windows() {
  static TProgressWindows windows;
  return windows;
}

void ProcessPendingEvents() { QCoreApplication::processEvents(); }

// An open but hidden window counts as absent here, so updates to it are dropped.
TfrmProcessState* ShowingWindow(TProgressHandle frm) {
  TfrmProcessState* window = TfrmProcessState::Find(frm);
  return window && window->isVisible() ? window : nullptr;
}

}  // namespace

TfrmProcessState* TfrmProcessState::Find(TProgressHandle frm) {
  TProgressWindows& windows = Windows();
  const TProgressHandle handle = frm == 0 ? windows.shared : frm;
  if (handle == 0) return nullptr;
  return windows.open.value(handle).data();
}

TfrmProcessState* TfrmProcessState::Create(TWindowHandle aParentWindow) {
  const TWindowHandle parentWindow = aParentWindow != 0 ? aParentWindow : GetDialogParentHandle();
  TProgressWindows& windows = Windows();
  const TProgressHandle handle = ++windows.lastHandle;
  // Owned by its owner window when there is one; CloseForm frees it in any case.
  auto* window = new TfrmProcessState(handle, parentWindow, WindowFromHandle(parentWindow));
  windows.open.insert(handle, window);
  return window;
}

// Builds the controls at fixed places. The cancel flag, the menu and the timer all refer to this
// window through its own handle, never through the shared 0.
TfrmProcessState::TfrmProcessState(TProgressHandle handle, TWindowHandle parentWindow,
                                   QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      handle_(handle),
      ParentWindow(parentWindow) {
  setObjectName(QStringLiteral("frmProcessState"));
  QFont windowFont(QStringLiteral("Segoe UI"));
  windowFont.setPixelSize(13);
  setFont(windowFont);
  setFixedSize(kProcessStateWidth, kClientHeight);

  // Padding 10 left, 15 top, 10 right, 10 bottom; a 90-pixel text band, the bar 20 below it.
  Label1_ = new QLabel(this);
  Label1_->setObjectName(QStringLiteral("Label1"));
  Label1_->setWordWrap(true);
  Label1_->setTextFormat(Qt::PlainText);
  Label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label1_->setGeometry(10, 15, kProcessStateWidth - 20, 90);

  prbarProcess_ = new QProgressBar(this);
  prbarProcess_->setObjectName(QStringLiteral("prbarProcess"));
  prbarProcess_->setTextVisible(false);
  // The bar runs from y = 125 to 145, and the button below starts at 201 - 10 - 32 = 159.
  prbarProcess_->setGeometry(10, 15 + 90 + 20, kProcessStateWidth - 20, 20);
  ApplyRange();

  btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  btnCancel_->setGeometry((kProcessStateWidth - 95) / 2, kClientHeight - 10 - 32, 95, 32);
  connect(btnCancel_, &QPushButton::clicked, this, [this] { btnCancelClick(); });

  pmenuMain_ = new QMenu(this);
  pmenuMain_->setObjectName(QStringLiteral("pmenuMain"));
  QAction* menuClose = pmenuMain_->addAction(QStringLiteral("Close"));
  menuClose->setObjectName(QStringLiteral("menuClose"));
  connect(menuClose, &QAction::triggered, this, [this] { menuCloseClick(); });

  timerCloseForm_.setSingleShot(true);
  connect(&timerCloseForm_, &QTimer::timeout, this, [this] { CloseForm(handle_); });

  CenterWindowOverParent(this, ParentWindow);
}

// The window is created and registered even while the splash shows the text, so the returned
// handle can be closed in the usual way.
TProgressHandle TfrmProcessState::Execute(const QString& txtTitle, const QString& txtCaption,
                                          bool btnCancelVisible, int progressPos,
                                          bool createSessionForm, int aTimeMs,
                                          TWindowHandle aParentWindow) {
  TfrmProcessState* window = nullptr;
  if (createSessionForm) {
    window = Create(aParentWindow);
  } else {
    window = Find(0);
    if (!window) {
      window = Create(aParentWindow);
      Windows().shared = window->handle_;
    }
  }
  // Starting a running timer restarts it, so a new time given to the shared window replaces the
  // earlier one.
  if (aTimeMs > 0) window->timerCloseForm_.start(aTimeMs);
  window->ApplyPos(progressPos);
  window->setWindowTitle(DialogCaption(txtTitle));
  window->Label1_->setText(txtCaption);
  window->btnCancel_->setVisible(btnCancelVisible);
  // Copied before events are processed, as a handler may close the window before the return.
  const TProgressHandle handle = window->handle_;

  if (SplashIsShowing()) {
    Splash()->Execute(txtCaption, txtTitle, false);
  } else {
    window->show();
    if (btnCancelVisible) window->btnCancel_->setFocus();
    ProcessPendingEvents();
  }
  return handle;
}

bool TfrmProcessState::CloseForm(TProgressHandle frm) {
  if (SplashIsShowing()) Splash()->ShowFirstText();
  TProgressWindows& windows = Windows();
  TfrmProcessState* window = Find(frm);
  if (!window) return false;
  window->timerCloseForm_.stop();
  // Unregistered before close(), so a call made from a close handler no longer finds this window
  // and cannot close it twice.
  windows.open.remove(window->handle_);
  if (windows.shared == window->handle_) windows.shared = 0;
  window->close();
  // Later, as this may run inside one of the window's own handlers.
  window->deleteLater();
  return false;
}

void TfrmProcessState::SetCaption(const QString& txt, TProgressHandle frm) {
  if (SplashIsShowing()) {
    Splash()->Execute(txt, QString(), true);
    return;
  }
  if (TfrmProcessState* window = ShowingWindow(frm)) {
    window->Label1_->setText(txt);
    ProcessPendingEvents();
  }
}

QString TfrmProcessState::GetCaption(TProgressHandle frm) {
  TfrmProcessState* window = ShowingWindow(frm);
  return window ? window->Text() : QString();
}

void TfrmProcessState::SetPos(int nowPos, TProgressHandle frm) {
  if (SplashIsShowing()) {
    Splash()->SetPos(nowPos);
    return;
  }
  if (TfrmProcessState* window = ShowingWindow(frm)) {
    window->ApplyPos(nowPos);
    window->Refresh();
  }
}

void TfrmProcessState::IncPos(int by, TProgressHandle frm) {
  if (SplashIsShowing()) {
    Splash()->IncPos(by);
    return;
  }
  if (TfrmProcessState* window = ShowingWindow(frm)) {
    // Capped at the maximum: at 95 of 100, a step of 10 gives 100. SetPos already processes
    // events, so the window pointer must not be used after it.
    SetPos(std::min(window->position_ + by, window->maximum_), frm);
    ProcessPendingEvents();
  }
}

void TfrmProcessState::SetMaxMinPos(int maxPos, int minPos, bool setPosToMin, TProgressHandle frm) {
  if (SplashIsShowing()) {
    Splash()->SetMaxMinPos(maxPos, minPos, setPosToMin);
    return;
  }
  if (TfrmProcessState* window = ShowingWindow(frm)) {
    window->marquee_ = false;
    // A maximum below the minimum is raised to it, because std::clamp in ApplyRange needs ordered
    // bounds.
    window->maximum_ = std::max(maxPos, minPos);
    window->minimum_ = minPos;
    if (setPosToMin) window->position_ = minPos;
    window->ApplyRange();
    window->Refresh();
  }
}

bool TfrmProcessState::IsFormShowing(TProgressHandle frm) {
  return SplashIsShowing() || ShowingWindow(frm) != nullptr;
}

QString TfrmProcessState::Text() const { return Label1_->text(); }

// A negative position only selects the marquee. ApplyRange then lifts it to the minimum, so with
// the range 0 to 100 a position of -1 is stored as 0, and a later IncPos(10) ends the marquee at
// 10.
void TfrmProcessState::ApplyPos(int nowPos) {
  marquee_ = nowPos < 0;
  position_ = nowPos;
  ApplyRange();
}

void TfrmProcessState::ApplyRange() {
  position_ = std::clamp(position_, minimum_, maximum_);
  if (marquee_) {
    prbarProcess_->setRange(0, 0);  // a running marquee
  } else {
    // The range goes first, since QProgressBar ignores a value outside its current range.
    prbarProcess_->setRange(minimum_, maximum_);
    prbarProcess_->setValue(position_);
  }
}

// Uses repaint() rather than update(), so the new state is drawn at once and not when the busy
// caller next returns to the event loop.
void TfrmProcessState::Refresh() {
  prbarProcess_->repaint();
  repaint();
  ProcessPendingEvents();
}

void TfrmProcessState::btnCancelClick() {
  RequestProgressCancel();
  ProcessPendingEvents();
}

void TfrmProcessState::menuCloseClick() { CloseForm(handle_); }

void TfrmProcessState::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first show places the window; showing the shared window again leaves it where the
  // user moved it.
  if (!firstActivate_) return;
  firstActivate_ = false;
  // Below the start-up splash, keeping the horizontal place.
  if (const ISplashHook* splash = Splash()) {
    const QRect area = splash->Geometry();
    move(frameGeometry().left(), area.top() + area.height() + 10);
  }
}

// Drops a cancel request as the window closes, so it does not carry over to the next operation.
void TfrmProcessState::closeEvent(QCloseEvent* event) {
  ClearProgressCancel();
  QWidget::closeEvent(event);
}

// The class is a plain QWidget with dialog flags, so it lacks QDialog's handling of a default
// button and must pass Enter on itself.
void TfrmProcessState::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      btnCancel_->isVisible()) {
    btnCancel_->click();  // the window's default button
    return;
  }
  QWidget::keyPressEvent(event);
}

void TfrmProcessState::contextMenuEvent(QContextMenuEvent* event) {
  pmenuMain_->popup(event->globalPos());
}

}  // namespace kp
