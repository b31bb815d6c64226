/*
 * Lets the user pick a log period and offers its bounds as text. The four pickers hold the state:
 * a listed period fills them through Compute, a custom one leaves them to the user, and BeginText
 * and EndText read them in both cases. Changes reach the owner through OnChange, which stays
 * silent while Compute fills the pickers.
 */
#include "gui/printservermanager/LogPeriodFilter.h"

#include "gui/printservermanager/LogPeriod.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace kp {

TLogPeriodFilter::TLogPeriodFilter(const QString& listName, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(QStringLiteral("Period:")));
  cbPeriod_ = new QComboBox;
  cbPeriod_->setObjectName(listName);
  cbPeriod_->addItems(LogPeriodEntries());
  layout->addWidget(cbPeriod_);
  pnlCustomPeriod_ = new QWidget;
  auto* custom = new QFormLayout(pnlCustomPeriod_);
  custom->setContentsMargins(0, 0, 0, 0);
  dtBegin_ = new QDateEdit;
  tmBegin_ = new QTimeEdit;
  dtEnd_ = new QDateEdit;
  tmEnd_ = new QTimeEdit;
  dtBegin_->setObjectName(QStringLiteral("dtBegin"));
  dtEnd_->setObjectName(QStringLiteral("dtEnd"));
  for (QDateEdit* date : {dtBegin_, dtEnd_}) {
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    connect(date, &QDateEdit::dateChanged, this, [this] { Changed(); });
  }
  for (QTimeEdit* time : {tmBegin_, tmEnd_}) {
    time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    connect(time, &QTimeEdit::timeChanged, this, [this] { Changed(); });
  }
  custom->addRow(QStringLiteral("Begin:"), dtBegin_);
  custom->addRow(QString(), tmBegin_);
  custom->addRow(QStringLiteral("End:"), dtEnd_);
  custom->addRow(QString(), tmEnd_);
  layout->addWidget(pnlCustomPeriod_);
  // Another entry reads the log again only when it moved a bound.
  connect(cbPeriod_, &QComboBox::currentIndexChanged, this, [this] {
    // Both bounds joined serve as a fingerprint. Switching to the custom entry leaves the pickers
    // as they are, so the texts match and OnChange is not called.
    const QString before = BeginText() + EndText();
    Compute();
    if (before != BeginText() + EndText()) Changed();
  });
  // The list chose its first entry before the handler was connected, so the pickers need this
  // first fill by hand.
  Compute();
}

void TLogPeriodFilter::Compute() {
  const int entry = cbPeriod_->currentIndex();
  pnlCustomPeriod_->setVisible(IsCustomLogPeriod(entry));
  if (IsCustomLogPeriod(entry)) return;
  const QDateTime now = QDateTime::currentDateTime();
  const QDateTime begin = LogPeriodBegin(entry, now);
  // Every setter below can emit a change signal. Without the counter the owner could be called up
  // to four times, with bounds that are half old and half new.
  ++filling_;
  dtEnd_->setDate(now.date());
  tmEnd_->setTime(now.time());
  // The date is set as well as the time: "Last hour" at 00:30 begins at 23:30 on the day before.
  dtBegin_->setDate(begin.date());
  tmBegin_->setTime(begin.time());
  --filling_;
}

QString TLogPeriodFilter::BeginText() const {
  return LogBoundText(dtBegin_->date(), tmBegin_->time());
}

QString TLogPeriodFilter::EndText() const { return LogBoundText(dtEnd_->date(), tmEnd_->time()); }

void TLogPeriodFilter::Changed() {
  // OnChange may be unset, and calling an empty std::function would throw.
  if (!filling_ && OnChange) OnChange();
}

}  // namespace kp
