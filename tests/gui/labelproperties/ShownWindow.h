// Runs a test's steps on a modal window once its loop shows it.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace kp {

// Polls the top-level windows until a visible one of the class shows (at most 5 s), then runs
// the steps on it.
template <class TWindow>
void WhenShown(std::function<void(TWindow*)> steps, int triesLeft = 250) {
  QTimer::singleShot(20, [steps = std::move(steps), triesLeft]() mutable {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* window = dynamic_cast<TWindow*>(widget); window && window->isVisible()) {
        steps(window);
        return;
      }
    if (triesLeft > 0) WhenShown<TWindow>(std::move(steps), triesLeft - 1);
  });
}

}  // namespace kp
