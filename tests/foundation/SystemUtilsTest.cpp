/*
 * Checks small system helpers against exact expected values: DPI scaling, command-line splitting,
 * process and document launching, user and session facts, locale ids and memory usage. Pure
 * functions run through tables of inputs, with the input streamed into the failure message. The
 * launching tests put shell scripts in a temporary folder, run them and read back the files they
 * leave. Tests that depend on environment variables change them through a scoped guard, so the
 * process has its old values again when the test ends.
 */
#include "foundation/SystemUtils.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPaintDevice>
#include <QTemporaryDir>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "foundation/TextUtils.h"

namespace kp {
namespace {

class TScopedEnvOrUnset {
 public:
  TScopedEnvOrUnset(const char* name, std::optional<QByteArray> value) : name_(name) {
    // The old value must be read before Set overwrites it. A variable that was not set leaves old_
    // without a value, so the destructor removes it again instead of leaving it set but empty.
    if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
    Set(value);
  }
  ~TScopedEnvOrUnset() { Set(old_); }

 private:
  void Set(const std::optional<QByteArray>& value) {
    if (value)
      qputenv(name_, *value);
    else
      qunsetenv(name_);
  }
  // Only the pointer is kept, so the name must outlive the guard, as a string literal does.
  const char* name_;
  std::optional<QByteArray> old_;
};

// A failed ASSERT leaves only this function, not the calling test, and gtest allows ASSERT only in
// functions that return void.
void WriteScript(const QString& path, const QByteArray& body) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("#!/bin/sh\n" + body + "\n");
  // Closing flushes the text and ends the write access; Linux can refuse to execute a file that is
  // still open for writing.
  file.close();
  ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// A file that cannot be opened gives "<missing>", so a failed comparison shows whether the file
// was absent or just empty.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A paint device that reports a given vertical resolution.
class TFakeDevice : public QPaintDevice {
 public:
  explicit TFakeDevice(int dpiY) : dpiY_(dpiY) {}
  QPaintEngine* paintEngine() const override { return nullptr; }

 protected:
  // Only the vertical resolution is faked; other metrics go to the base class.
  int metric(PaintDeviceMetric metric) const override {
    return metric == PdmDpiY ? dpiY_ : QPaintDevice::metric(metric);
  }

 private:
  int dpiY_;
};

TEST(SystemUtilsTest, DeviceDPI) {
  EXPECT_EQ(GetDeviceDPI(nullptr), 96);
  // 300 comes through unchanged, while 0 and -5 are no usable resolution and give 96, the same as
  // a null device.
  for (const int dpi : {300, 0, -5}) {
    const TFakeDevice device(dpi);
    EXPECT_EQ(GetDeviceDPI(&device), dpi > 0 ? dpi : 96) << dpi;
  }
  QImage image(4, 4, QImage::Format_RGB32);
  // 11811 dots per metre * 0.0254 = 299.9994, so 300 is reached by rounding; cutting off the
  // fraction would give 299.
  image.setDotsPerMeterY(11811);  // 300 dpi
  EXPECT_EQ(GetDeviceDPI(&image), 300);
  // With an application object the result could depend on a real screen, so the fallback is
  // checked only without one.
  if (!QCoreApplication::instance()) {
    EXPECT_EQ(GetScreenDPI(), 96);
  }
}

TEST(SystemUtilsTest, ScaleForDPI) {
  struct Case {
    int value;
    int dpi;
    int expected;
  };
  // The result is value * dpi / 96, rounded with halves away from zero: 1 * 144 / 96 = 1.5 gives
  // 2, -1 gives -2, and 3 * 200 / 96 = 6.25 gives 6. In the last row only the intermediate product
  // is too big; the result 2000000000 still fits an int.
  const Case cases[] = {
      {10, 144, 15},
      {1, 144, 2},
      {-1, 144, -2},
      {3, 200, 6},
      {100, 96, 100},
      {5, 0, 0},
      {1000000000, 192, 2000000000},  // the product does not fit in 32 bits
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScaleSizeForDPI(c.value, c.dpi), c.expected) << c.value << " at " << c.dpi;
  EXPECT_DOUBLE_EQ(ScaleFloatForDPI(1.0, 144), 1.5);
}

TEST(SystemUtilsTest, AdjustSizeToAspectRatio) {
  struct Case {
    QSizeF size;
    QSizeF ref;
    bool keepWidth;
    QSizeF expected;
  };
  // The reference 4 x 2 has the ratio 2: keeping the width 100 gives the height 100 * 2 / 4 = 50,
  // keeping the height 30 gives the width 30 * 4 / 2 = 60. A side of zero or less leaves the size
  // unchanged, even when it is the side that would be replaced.
  const Case cases[] = {
      {{100, 30}, {4, 2}, true, {100, 50}}, {{100, 30}, {4, 2}, false, {60, 30}},
      {{100, 0}, {4, 2}, true, {100, 0}},   {{-1, 30}, {4, 2}, false, {-1, 30}},
      {{100, 30}, {4, 0}, true, {100, 30}},  // no ratio: unchanged instead of infinite
      {{100, 30}, {0, 2}, true, {100, 30}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AdjustSizeToAspectRatio(c.size, c.ref, c.keepWidth), c.expected)
        << c.size.width() << "x" << c.size.height() << " keepWidth " << c.keepWidth;
}

TEST(SystemUtilsTest, AddIfFinite) {
  float sum = 1.5f;
  AddIfFinite(sum, 2.0f);
  EXPECT_FLOAT_EQ(sum, 3.5f);
  float nan = std::numeric_limits<float>::quiet_NaN();
  AddIfFinite(nan, 1.0f);
  EXPECT_TRUE(std::isnan(nan));
  float inf = -std::numeric_limits<float>::infinity();
  // Plain addition of opposite infinities gives NaN, so a sum that is still infinite shows that
  // the addend was skipped.
  AddIfFinite(inf, std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isinf(inf));
}

TEST(SystemUtilsTest, SplitCommandLine) {
  struct Case {
    const char* line;
    QStringList expected;
  };
  const Case cases[] = {
      {"", {}},
      {"  a b\t c  ", {"a", "b", "c"}},
      {"\"a b\" c", {"a b", "c"}},
      {"--label=\"My labels/a.ktpl\" -x", {"--label=My labels/a.ktpl", "-x"}},
      {"a\\\"b", {"a\"b"}},
      {"\"a \"\"b\"\" c\"", {"a \"b\" c"}},
      {"C:\\dir\\ x", {"C:\\dir\\", "x"}},
      {"\"C:\\dir\\\\\" x", {"C:\\dir\\", "x"}},
      {"\"\" x", {"", "x"}},
      {"\"open", {"open"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.expected) << c.line;
}

TEST(SystemUtilsTest, RunProcess) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());

  // Waits for the end; a quoted parameter stays one argument.
  const QString spaced = dir.filePath("a b.txt");
  EXPECT_EQ(RunProcess("touch", "\"" + spaced + "\"", "", true), "");
  EXPECT_TRUE(QFile::exists(spaced));

  // The working folder is the program's folder unless one is given.
  WriteScript(dir.filePath("where.sh"), "pwd > \"$1\"");
  // The path is absolute, so the script writes to the same file whatever its working folder is.
  // Each run truncates it, so the second result replaces the first.
  const QString out = dir.filePath("out.txt");
  EXPECT_EQ(RunProcess(dir.filePath("where.sh"), "\"" + out + "\"", "", true), "");
  EXPECT_EQ(ReadFile(out).trimmed(), QFile::encodeName(dir.path()));
  EXPECT_EQ(RunProcess(dir.filePath("where.sh"), "\"" + out + "\"", "/", true), "");
  EXPECT_EQ(ReadFile(out).trimmed(), "/");

  // Parameters reach the program as they are, with no shell in between.
  const QString literal = dir.filePath("semi;colon $(x) `y`");
  EXPECT_EQ(RunProcess("touch", "\"" + literal + "\"", "", true), "");
  EXPECT_TRUE(QFile::exists(literal));

  // Waiting for the program would take at least 3 seconds, so staying under 2000 ms proves an
  // early return and still leaves room for a slow start.
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(RunProcess("sleep", "3", "", false), "");
  EXPECT_LT(timer.elapsed(), 2000);

  // A missing program and a missing working folder give the same text, although touch itself
  // exists in the second call.
  EXPECT_EQ(RunProcess(dir.filePath("no-such-program"), "", "", true), "No such file or directory");
  EXPECT_EQ(RunProcess("touch", "x", dir.filePath("no-such-folder"), true),
            "No such file or directory");
}

TEST(SystemUtilsTest, ShellOpen) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Stand-ins for the desktop's launcher and the print command record what they were given.
  const QString log = dir.filePath("launch.log");
  // The script logs first and then exits with 3 for a name containing "unhandled", so the failed
  // launch is on record too. Appending keeps the launches in order for one comparison at the end.
  WriteScript(dir.filePath("xdg-open"), "echo \"xdg-open $*\" >> \"" + QFile::encodeName(log) +
                                            "\"\n"
                                            "case \"$1\" in *unhandled*) exit 3;; esac");
  WriteScript(dir.filePath("lp"), "echo \"lp $*\" >> \"" + QFile::encodeName(log) + "\"");
  TScopedEnvOrUnset path("PATH", QFile::encodeName(dir.path()) + ":" + qgetenv("PATH"));

  const QString doc = dir.filePath("label.pdf");
  // The temporary QFile creates an empty file and closes it at the end of the statement. The file
  // has to exist, because ShellOpen reports an error for a missing one.
  QFile(doc).open(QIODevice::WriteOnly);
  const QString unhandled = dir.filePath("unhandled.xyz");
  QFile(unhandled).open(QIODevice::WriteOnly);

  EXPECT_EQ(ShellOpen(0, "open", doc, "", "", 1, false), "");
  EXPECT_EQ(ShellOpen(0, "", "https://example.com/a b", "", "", 1, false), "");
  EXPECT_EQ(ShellOpen(0, "explore", dir.path(), "", "", 1, false), "");
  // The verb is matched without regard to letter case. The log shows "--" ahead of the name, which
  // ends the options, so a name starting with a dash would not be taken for one.
  EXPECT_EQ(ShellOpen(0, "PRINT", "label.pdf", "", dir.path(), 1, false), "");
  EXPECT_EQ(ShellOpen(0, "open", unhandled, "", "", 1, false),
            "No application is associated with the specified file for this operation.");
  EXPECT_EQ(ReadFile(log), "xdg-open " + QFile::encodeName(doc) +
                               "\nxdg-open https://example.com/a b\nxdg-open " +
                               QFile::encodeName(dir.path()) + "\nlp -- label.pdf\nxdg-open " +
                               QFile::encodeName(unhandled) + "\n");

  // With parameters the file is a program and gets them; it is started, not waited for.
  const QString made = dir.filePath("made by touch");
  EXPECT_EQ(ShellOpen(0, "open", "touch", "\"" + made + "\"", "", 1, false), "");
  // touch may still be running here, so the file is polled every 10 ms for up to 5 seconds.
  QElapsedTimer timer;
  timer.start();
  while (!QFile::exists(made) && timer.elapsed() < 5000) QThread::msleep(10);
  EXPECT_TRUE(QFile::exists(made));

  EXPECT_EQ(ShellOpen(0, "open", dir.filePath("missing.pdf"), "", "", 1, false),
            "No such file or directory");
  // A verb that is not supported gives the same text as a file nobody handles, even though this
  // file exists.
  EXPECT_EQ(ShellOpen(0, "runas", doc, "", "", 1, false),
            "No application is associated with the specified file for this operation.");

  // Without the launcher the error names it.
  TScopedEnvOrUnset noPath("PATH", QByteArray("/nonexistent"));
  EXPECT_EQ(ShellOpen(0, "open", doc, "", "", 1, true), "xdg-open: No such file or directory");
}

TEST(SystemUtilsTest, UserFacts) {
  const passwd* entry = getpwuid(geteuid());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(GetWindowsUserName(), QString::fromLocal8Bit(entry->pw_name));
  // The numeric user id is the last part: id 1000 gives S-1-22-1-1000.
  EXPECT_EQ(GetUserSID(), "S-1-22-1-" + QString::number(geteuid()));

  struct Case {
    const char* variable;
    bool expected;
  };
  const Case cases[] = {
      {nullptr, false}, {"SSH_CONNECTION", true}, {"SSH_CLIENT", true}, {"SSH_TTY", true}};
  // All three are removed first, or the row without a variable would fail when the tests
  // themselves run in an SSH session.
  TScopedEnvOrUnset connection("SSH_CONNECTION", std::nullopt);
  TScopedEnvOrUnset client("SSH_CLIENT", std::nullopt);
  TScopedEnvOrUnset tty("SSH_TTY", std::nullopt);
  for (const auto& c : cases) {
    // The guard lives for one pass and then unsets its variable again, so each row sees at most
    // one. emplace builds it in place; a temporary copied in would undo the change in its own
    // destructor.
    std::optional<TScopedEnvOrUnset> set;
    if (c.variable) set.emplace(c.variable, QByteArray("10.0.0.2 5022 10.0.0.1 22"));
    EXPECT_EQ(IsRemoteSession(), c.expected) << (c.variable ? c.variable : "none");
  }
}

TEST(SystemUtilsTest, LocaleToLCID) {
  struct Case {
    const char* locale;
    int lcid;
  };
  // The low ten bits hold the language and the bits above them the regional variant: de_DE is 1 *
  // 1024 + 7 = 1031 and de_AT is 3 * 1024 + 7 = 3079. An unlisted language, like the "C" locale,
  // falls back to 1033.
  const Case cases[] = {
      {"en_US", 1033},
      {"en_GB", 2057},
      {"de_DE", 1031},
      {"de_AT", 3079},
      {"ru_RU", 1049},
      {"pt_BR", 1046},
      {"zh_CN", 2052},
      {"de_BE", 1031},  // territory not listed: the language's
                        // first entry
      {"sw_KE", 1033},  // language not listed
      {"C", 1033},
  };
  for (const auto& c : cases) EXPECT_EQ(LocaleToLCID(QLocale(c.locale)), c.lcid) << c.locale;
}

TEST(SystemUtilsTest, GetLocalIPv4Addresses) {
  // The list may be empty on a machine that has only a loopback address; the loop then checks
  // nothing.
  const QStringList addresses = GetLocalIPv4Addresses();
  for (const QString& address : addresses) {
    EXPECT_TRUE(IsValidIPv4(address)) << address.toStdString();
    EXPECT_FALSE(address.startsWith("127.")) << address.toStdString();
    EXPECT_NE(address, "0.0.0.0");
    EXPECT_EQ(addresses.count(address), 1) << address.toStdString();
  }
}

TEST(SystemUtilsTest, GetLastErrorText) {
  // Set directly before the call, since a library call in between could change errno.
  errno = ENOENT;
  EXPECT_EQ(GetLastErrorText(), "No such file or directory");
}

TEST(SystemUtilsTest, GetProcessPagefileUsageCountsBytes) {
  const qint64 before = GetProcessPagefileUsage();
  ASSERT_GT(before, 0);
  // 64 MiB are 67108864 bytes; a result counted in KiB would grow by only 65536 and fail the
  // comparison.
  constexpr qint64 kBlock = 64 * 1024 * 1024;
  void* block = std::malloc(kBlock);
  ASSERT_NE(block, nullptr);
  // The volatile write keeps the compiler from dropping the allocation. Only one byte is touched,
  // so growth by the whole block shows that allocated memory counts, not just pages in use.
  static_cast<volatile char*>(block)[0] = 1;
  EXPECT_GE(GetProcessPagefileUsage() - before, kBlock);
  std::free(block);
}

}  // namespace
}  // namespace kp
