// Shared set-up of the model tests: a fresh field catalogue per test, '.' as decimal separator.
#pragma once

#include "foundation/FormatSettings.h"
#include "model/data/AllFieldsMain.h"
#include "support/TestCoreObjects.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace kp {

// A derived fixture that overrides SetUp has to call this one before it uses fields, which is null
// until then.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The format settings outlive the test, so the old ones are saved before the change and put
    // back in TearDown.
    savedSettings_ = FormatSettings();
    TFormatSettings settings;
    settings.decimalSeparator = '.';
    settings.thousandSeparator = ',';
    SetFormatSettings(settings);
    fields = &objects.Fields();
  }
  void TearDown() override { SetFormatSettings(savedSettings_); }

  // A missing fixture marks the test as failed but does not stop it; the caller then gets an empty
  // string.
  static QString ReadFixture(const char* name) {
    QFile file(QStringLiteral(KP_TEST_DATA_DIR "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
  }

  test::TTestCoreObjects objects;
  TAllFieldsMain* fields = nullptr;

 private:
  TFormatSettings savedSettings_;
};

}  // namespace kp
