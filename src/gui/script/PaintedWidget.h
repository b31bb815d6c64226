// A widget that paints what its owner draws: the script editor's line numbers, formula badges and
// column selection.
#pragma once

#include <QWidget>

#include <functional>

namespace kp {

class TPaintedWidget : public QWidget {
 public:
  TPaintedWidget(QWidget* parent, std::function<void(QWidget&)> paint)
      : QWidget(parent), paint_(std::move(paint)) {}

 protected:
  void paintEvent(QPaintEvent*) override { paint_(*this); }

 private:
  std::function<void(QWidget&)> paint_;
};

}  // namespace kp
