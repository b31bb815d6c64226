// What the print windows' tests run on: the settings with their user settings, the field
// catalogue, a printer list of the test's, labels with named designs, and a way to act on a
// modal window as soon as it is open.
#pragma once

#include "support/TestCoreObjects.h"

#include "render/VisualLabel.h"
#include "template/Designs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace kp::test {

class PrintWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    objects.Settings();
    objects.Fields();
    objects.PrinterList().ReadPrinterNames = [this] { return installedPrinters; };
  }

  // Designs of the given types named D1, D2 ...
  static std::unique_ptr<TVisualLabel> LabelWithDesigns(const std::vector<TDesignType>& types) {
    auto label = std::make_unique<TVisualLabel>();
    label->Designs().Clear(true);
    for (std::size_t i = 0; i < types.size(); ++i) {
      auto design = std::make_unique<TDesign>(label.get());
      design->SetName(QStringLiteral("D%1").arg(i + 1));
      design->SetDesignType(types[i]);
      label->Designs().Add(std::move(design));
    }
    label->CreateVisualDesigns();
    return label;
  }

  TUserSettings& User() { return objects.Settings().UserSettings; }

  TTestCoreObjects objects;
  QStringList installedPrinters{QStringLiteral("Office"), QStringLiteral("Shipping")};
};

// Runs `action` on the modal window of type W as soon as it is open; a window the action leaves
// open is then rejected, so that a failing test never hangs.
template <class W>
void WhenModal(std::function<void(W&)> action) {
  auto* poll = new QTimer;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(poll, &QTimer::timeout, [poll, clock, action] {
    auto* window = dynamic_cast<W*>(QApplication::activeModalWidget());
    // Shown and exposed, so its first-show filling has run.
    if (window && !(window->isVisible() && window->windowHandle() &&
                    window->windowHandle()->isExposed()))
      window = nullptr;
    if (!window) {
      if (clock->elapsed() > 5000) {
        ADD_FAILURE() << "no modal window appeared";
        poll->stop();
        poll->deleteLater();
      }
      return;
    }
    poll->stop();
    poll->deleteLater();
    QPointer<W> guard(window);
    QCoreApplication::processEvents();
    if (!guard) return;
    action(*window);
    if (guard && guard->isVisible()) guard->reject();
  });
  poll->start(5);
}

}  // namespace kp::test
