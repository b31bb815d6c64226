// Saves a window test's picture of its widget to build/test-screenshots/, for a person to look
// at; a picture that cannot be saved, or that shows a page standing in for a window not built
// into the test program (the user never sees one), fails the test.
#pragma once

#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace kp::test {

inline void SaveScreenshot(QWidget& widget, const QString& name) {
  const QString folder = QStringLiteral(KP_SCREENSHOT_DIR);
  ASSERT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
  const QString file = folder + u'/' + name + QStringLiteral(".png");
  for (const QLabel* label : widget.findChildren<QLabel*>())
    EXPECT_FALSE(label->isVisible() && label->text().contains(QStringLiteral("is not built yet")))
        << name.toStdString() << " shows: " << label->text().toStdString();
  EXPECT_TRUE(widget.grab().save(file)) << file.toStdString();
}

}  // namespace kp::test
