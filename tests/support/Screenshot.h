// Saves a window test's picture of its widget to build/test-screenshots/, for a person to look
// at; a picture that cannot be saved fails the test.
#pragma once

#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace kp::test {

inline void SaveScreenshot(QWidget& widget, const QString& name) {
  const QString folder = QStringLiteral(KP_SCREENSHOT_DIR);
  ASSERT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
  const QString file = folder + u'/' + name + QStringLiteral(".png");
  EXPECT_TRUE(widget.grab().save(file)) << file.toStdString();
}

}  // namespace kp::test
