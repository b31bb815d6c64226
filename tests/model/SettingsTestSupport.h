// Shared set-up of the settings tests: a fresh field catalogue and application settings whose
// data folders lie in a temporary folder, a fixed computer name, and helpers for the files.
#pragma once

#include "ModelTestSupport.h"

#include "foundation/LogSaver.h"
#include "model/settings/AppSettings.h"
#include "support/ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

namespace kp {

using test::ScopedTimeZone;

class SettingsTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    settings = &objects.Settings();
    settings->ProgramVersion = 2634;
    settings->MajorVersion = 26;
    settings->SystemUser.CompName = QStringLiteral("TESTPC");
    settings->Locations.Folders.Data = dir.path() + u'/';
    settings->InitDefaultLocations();
  }

  QString DataPath(const QString& name) const { return dir.path() + u'/' + name; }

  static QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  static QByteArray FixtureBytes(const char* name) {
    return ReadBytes(QStringLiteral(KP_TEST_DATA_DIR "/") + QString::fromLatin1(name));
  }
  static void WriteBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
  }
  void CopyFixture(const char* name, const QString& target) {
    WriteBytes(target, FixtureBytes(name));
  }
  // The "modifiedDate" of the time of writing replaced by the one a fixture holds.
  static QByteArray WithFixedDate(QByteArray bytes, const char* date) {
    static const QRegularExpression stamp(
        R"re("modifiedDate": ?"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d)")re");
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    QString text = QString::fromUtf8(bom ? bytes.mid(3) : bytes);
    const auto match = stamp.match(text);
    EXPECT_TRUE(match.hasMatch());
    if (match.hasMatch()) {
      const bool spaced = match.captured().contains(QLatin1String("\": "));
      QString replacement =
          spaced ? QStringLiteral("\"modifiedDate\": \"") : QStringLiteral("\"modifiedDate\":\"");
      replacement.append(QString::fromLatin1(date)).append(u'"');
      text.replace(match.capturedStart(), match.capturedLength(), replacement);
    }
    return (bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
  }

  QTemporaryDir dir;
  TAppSettings* settings = nullptr;
};

// Collects the global log into a file for the span of a test.
class ScopedLog {
 public:
  explicit ScopedLog(const QString& fileName) : fileName_(fileName) {
    log_ = &objects_.Log(fileName, TLogSaver::Timing{20, 600000, 60000});
  }
  // Stops the writer and returns what it wrote.
  QString Text() {
    objects_.Free(log_);
    QFile file(fileName_);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

 private:
  test::TTestCoreObjects objects_;
  TLogSaver* log_ = nullptr;
  QString fileName_;
};

}  // namespace kp
