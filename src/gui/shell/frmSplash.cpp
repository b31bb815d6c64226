/*
 * Shows a single start-up window with a text and a progress bar, found through the pfSplash slot
 * of the form table and not through a pointer kept here. The static operations look the window up
 * on each call and return quietly when it is missing; Execute alone creates it, and the progress
 * operations also need it visible. Changes end in ShowRoutine, which repaints and processes
 * waiting events, so the window stays current while the caller keeps the thread busy. A stateless
 * adapter forwards the progress window's calls to the same static functions.
 */
#include "gui/shell/frmSplash.h"

#include "gui/shell/InterfaceIcons.h"
#include "gui/shell/ProgramForms.h"
#include "gui/shell/SplashHook.h"

#include "model/settings/AppSettings.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace kp {

namespace {

// Gives an empty text while no settings exist, so the splash can appear before they are there.
QString VersionYearText() {
  const TAppSettings* settings = AppSettings();
  return settings ? settings->VersionYear : QString();
}

class TSplashHook : public ISplashHook {
 public:
  bool IsFormShowing() const override { return TfrmSplash::IsFormShowing(); }
  QRect Geometry() const override {
    // Without a splash the rectangle is empty. Visibility is not tested here, so a hidden splash
    // still reports its frame; IsFormShowing answers that question.
    const TfrmSplash* form = TfrmSplash::Form();
    return form ? form->frameGeometry() : QRect();
  }
  void Execute(const QString& txt, const QString& txtTitle, bool dontChangeTitle) override {
    TfrmSplash::Execute(txt, txtTitle, dontChangeTitle);
  }
  void IncPos(int by) override { TfrmSplash::IncPos(by); }
  void SetPos(int nowPos) override { TfrmSplash::SetPos(nowPos); }
  void SetMaxMinPos(int maxPos, int minPos, bool setPosToMin) override {
    TfrmSplash::SetMaxMinPos(maxPos, minPos, setPosToMin);
  }
  void ShowFirstText() override { TfrmSplash::ShowFirstText(); }
};

// A single static object serves all callers of SplashWindowHook, so the pointer they get must not
// be deleted.
TSplashHook splashHook;

}  // namespace

ISplashHook* SplashWindowHook() { return &splashHook; }

TfrmSplash::TfrmSplash() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
  // Closing the window must only hide it, because the form table still points to it; CloseForm is
  // where it is deleted.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setObjectName(QStringLiteral("frmSplash"));
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  colours.setColor(QPalette::WindowText, QColor(0x33, 0x33, 0x33));
  setPalette(colours);
  setFixedSize(722, 247);

  auto* logo = new QLabel(this);
  logo->setPixmap(InterfaceIconPixmap(iiLogo, 128));
  auto* name = new QLabel(QStringLiteral("Kestrelpad"), this);
  QFont nameFont = name->font();
  nameFont.setPointSize(30);
  nameFont.setBold(true);
  name->setFont(nameFont);
  name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblVersion_ = new QLabel(this);
  QFont yearFont = nameFont;
  yearFont.setBold(false);
  lblVersion_->setFont(yearFont);
  QPalette yearColours = lblVersion_->palette();
  yearColours.setColor(QPalette::WindowText, QColor(0x03, 0x9B, 0xE5));
  lblVersion_->setPalette(yearColours);
  lblInfo_ = new QLabel(this);
  lblInfo_->setWordWrap(true);
  lblInfo_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  // Room for three lines is reserved, enough for a title line and two lines of text.
  lblInfo_->setMinimumHeight(3 * fontMetrics().lineSpacing());
  prbarProcess_ = new QProgressBar(this);
  prbarProcess_->setTextVisible(false);
  prbarProcess_->setFixedHeight(7);
  prbarProcess_->setRange(0, 100);
  prbarProcess_->setValue(0);

  auto* top = new QHBoxLayout;
  top->addWidget(logo);
  top->addStretch(1);
  top->addWidget(name);
  top->addSpacing(12);
  top->addWidget(lblVersion_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 0);
  column->addLayout(top, 1);
  column->addWidget(lblInfo_);
  column->addSpacing(8);
  column->addWidget(prbarProcess_);
  column->setContentsMargins(24, 20, 24, 0);

  // Twice a second the splash is shown and raised again if no modal dialog is active. The timer is
  // a child of the window and so stops with it.
  timerRefreshForm_ = new QTimer(this);
  timerRefreshForm_->setInterval(500);
  connect(timerRefreshForm_, &QTimer::timeout, this, [this] { ShowRoutine(); });
  timerRefreshForm_->start();
  // With no parent window the position is computed here. A free area of 1920 x 1040 has its centre
  // at 959, 519 and the splash its own at 360, 123, so the window goes to 599, 396.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

// The cast gives null both for an empty slot and for a form of another type.
TfrmSplash* TfrmSplash::Form() { return dynamic_cast<TfrmSplash*>(ProgramForm(pfSplash)); }

void TfrmSplash::Execute(const QString& txt, const QString& txtTitle, bool dontChangeTitle) {
  // Widgets need a QApplication; with a plain QCoreApplication, or none at all, the call does
  // nothing.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  TfrmSplash* form = Form();
  if (!form) {
    form = new TfrmSplash;
    SetProgramForm(pfSplash, form);
  }
  // Read again on each call, so the year appears as soon as the settings exist, even if the window
  // was made earlier.
  form->lblVersion_->setText(VersionYearText());
  // With both texts empty the call only brings the splash up and keeps the text and title it had.
  if (!txt.isEmpty() || !txtTitle.isEmpty()) {
    // An empty txtTitle clears the remembered title unless dontChangeTitle is set. After the title
    // "Loading", the text "users" with dontChangeTitle reads "Loading:", a line break and "users".
    if (!dontChangeTitle) form->aTitle_ = txtTitle;
    const QString text =
        form->aTitle_.isEmpty() ? txt : form->aTitle_ + QStringLiteral(":\r\n") + txt;
    form->lblInfo_->setText(text);
    // The first text that is not empty is kept for the life of the window; ShowFirstText returns
    // to it.
    if (form->aFirstText_.isEmpty()) form->aFirstText_ = text;
  }
  form->ShowRoutine();
}

void TfrmSplash::CloseForm() {
  TfrmSplash* form = Form();
  if (!form) return;
  // The slot is emptied before the delete, so no lookup can find a window that is being destroyed.
  ClearProgramForm(pfSplash);
  delete form;
}

bool TfrmSplash::IsFormShowing() {
  const TfrmSplash* form = Form();
  return form && form->isVisible();
}

void TfrmSplash::SetMaxMinPos(int maxPos, int minPos, bool setPosToMin) {
  TfrmSplash* form = Form();
  if (!form || !form->isVisible()) return;
  // A maximum below the minimum is raised to it: 5 and 10 give the range 10 to 10.
  form->prbarProcess_->setRange(minPos, std::max(maxPos, minPos));
  if (setPosToMin) form->prbarProcess_->setValue(minPos);
  form->ShowRoutine();
}

void TfrmSplash::SetPos(int nowPos) {
  TfrmSplash* form = Form();
  if (!form || !form->isVisible()) return;
  // QProgressBar ignores a value above its maximum, so the value is capped first: 120 of 100 fills
  // the bar instead of leaving it where it was.
  form->prbarProcess_->setValue(std::min(nowPos, form->prbarProcess_->maximum()));
  form->prbarProcess_->repaint();
  form->ShowRoutine();
}

void TfrmSplash::IncPos(int by) {
  const TfrmSplash* form = Form();
  // The step is added to the current value and SetPos does the capping: 95 plus 10 ends at 100.
  if (form && form->isVisible()) SetPos(form->prbarProcess_->value() + by);
}

void TfrmSplash::ShowFirstText() {
  TfrmSplash* form = Form();
  if (!form || !form->isVisible()) return;
  form->lblInfo_->setText(form->aFirstText_);
  form->prbarProcess_->setValue(form->prbarProcess_->minimum());
  form->ShowRoutine();
}

QString TfrmSplash::InfoText() const { return lblInfo_->text(); }
int TfrmSplash::Position() const { return prbarProcess_->value(); }
int TfrmSplash::Maximum() const { return prbarProcess_->maximum(); }

void TfrmSplash::ShowRoutine() {
  // The splash never comes in front of a modal dialog.
  if (QApplication::activeModalWidget()) return;
  show();
  raise();
  repaint();
  // Painting and timers go on, but clicks and keys are held back, so no user action can start in
  // the middle of the caller's work.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace kp
