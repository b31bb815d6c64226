/*
 * Redirects wheel events from a scroll area and its controls to the area's vertical scroll bar.
 * One event filter, owned by the area, collects the wheel's movement and turns whole notches into
 * line steps.
 */
#include "gui/printservermanager/LineWheelScroll.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace kp {

namespace {

class TLineWheelScroll : public QObject {
 public:
  explicit TLineWheelScroll(QScrollArea* box) : QObject(box), box_(box) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
    // Touchpads send parts of a notch: they add up to whole lines.
    pending_ += static_cast<QWheelEvent*>(event)->angleDelta().y();
    // A notch is 120 units. Two events of 80 give 0 notches, then 160 / 120 = 1 with 40 left over.
    const int notches = pending_ / QWheelEvent::DefaultDeltasPerStep;
    pending_ -= notches * QWheelEvent::DefaultDeltasPerStep;
    QScrollBar* bar = box_->verticalScrollBar();
    bar->setValue(bar->value() - notches * bar->singleStep());
    // Consumes the event, so the control under the pointer does not see it.
    return true;
  }

 private:
  QScrollArea* box_;
  int pending_ = 0;
};

}  // namespace

void InstallLineWheelScroll(QScrollArea* box) {
  auto* watcher = new TLineWheelScroll(box);
  box->verticalScrollBar()->setSingleStep(box->fontMetrics().lineSpacing());
  box->viewport()->installEventFilter(watcher);
  if (QWidget* content = box->widget()) {
    content->installEventFilter(watcher);
    // Covers the controls present now; one added later needs its own filter.
    for (QWidget* control : content->findChildren<QWidget*>()) control->installEventFilter(watcher);
  }
}

}  // namespace kp
