/*
 * Builds a fixed-size modal dialog from a server message and turns the user's click into a
 * TAskedResult. Execute creates the window on the stack, runs it and reads the stored answer once
 * the modal loop has ended. The three buttons share one path: the two-argument Answer registers
 * the usage key, stores the answer and closes the dialog. Closing by the title bar goes round that
 * path, so the answer stays arNone and no usage is registered.
 */
#include "gui/shell/frmLeaveReview.h"

#include "foundation/UserInteraction.h"
#include "gui/shell/DialogParent.h"
#include "gui/shell/WindowRoutines.h"
#include "model/settings/UsageInfo.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kp {

TAskedResult TfrmLeaveReview::Execute(const TServerMessage& message) {
  const TWindowHandle parent = GetDialogParentHandle();
  TfrmLeaveReview window(message, WindowFromHandle(parent));
  window.adjustSize();
  CenterWindowOverParent(&window, parent);
  window.exec();
  return window.Answer();
}

TfrmLeaveReview::TfrmLeaveReview(const TServerMessage& message, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmLeaveReview"));
  setWindowTitle(ProgramTitle());
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(684, 211);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);

  lblHeader_ = new QLabel(message.Header, this);
  lblHeader_->setObjectName(QStringLiteral("lblHeader"));
  QFont font = lblHeader_->font();
  font.setPointSize(font.pointSize() + 4);
  font.setBold(true);
  lblHeader_->setFont(font);
  lblText_ = new QLabel(message.Text, this);
  lblText_->setObjectName(QStringLiteral("lblText"));
  lblText_->setWordWrap(true);
  lblText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  btnYes_ =
      new QPushButton(message.ButtonCaption.trimmed().isEmpty() ? QStringLiteral("Leave a review")
                                                                : message.ButtonCaption,
                      this);
  btnYes_->setObjectName(QStringLiteral("btnYes"));
  btnYes_->setDefault(true);
  btnRemind_ = new QPushButton(QStringLiteral("Remind me later"), this);
  btnRemind_->setObjectName(QStringLiteral("btnRemindLater"));
  btnDontAsk_ = new QPushButton(QStringLiteral("Don’t show again"), this);
  btnDontAsk_->setObjectName(QStringLiteral("btnDontAskAgain"));
  // By the width rule of FitControlWidthToText, a 90-pixel caption gives 20 + 90 + 20 = 130 pixels
  // here, and 110 for the two buttons below.
  FitControlWidthToText(btnYes_, 20, false);
  FitControlWidthToText(btnRemind_, 0, false);
  FitControlWidthToText(btnDontAsk_, 0, false);

  connect(btnYes_, &QPushButton::clicked, this, [this] { Answer(arYes, "leaveReview:yes"); });
  connect(btnRemind_, &QPushButton::clicked, this,
          [this] { Answer(arRemindLater, "leaveReview:remindLater"); });
  connect(btnDontAsk_, &QPushButton::clicked, this,
          [this] { Answer(arDontAskAgain, "leaveReview:dontAskAgain"); });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 16);
  column->setSpacing(10);
  column->addWidget(lblHeader_);
  column->addWidget(lblText_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnYes_);
  buttons->addStretch();
  buttons->addWidget(btnRemind_);
  buttons->addWidget(btnDontAsk_);
  column->addLayout(buttons);
}

void TfrmLeaveReview::keyPressEvent(QKeyEvent* event) {
  // QDialog would reject on Escape without an answer and leave arNone. Clicking the button instead
  // records the reminder and its usage key.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    btnRemind_->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Execute reads answer_ and not the dialog's result code, so both refusals can share reject() and
// still be told apart.
void TfrmLeaveReview::Answer(TAskedResult answer, const char* usageKey) {
  RegisterUsage(QString::fromLatin1(usageKey));
  answer_ = answer;
  if (answer == arYes)
    accept();
  else
    reject();
}

}  // namespace kp
