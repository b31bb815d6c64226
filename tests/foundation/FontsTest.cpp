/*
 * Checks how a font family is chosen, looked up, replaced when missing and turned into a QFont of
 * a given size and unit, and how a private icon font joins the list. The tests share one GUI
 * application, created before the first test unless one exists already. LoggedLines runs a piece
 * of work with a temporary log, so a test can compare the resulting font and the logged message
 * together. Some checks depend on the machine's fonts and are passed over when these are absent.
 */
#include "foundation/Exceptions.h"
#include "foundation/Fonts.h"
#include "foundation/LogSaver.h"
#include "support/TestCoreObjects.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kp {
namespace {

// The font database needs a GUI application; the suite owns one while it runs.
class FontsTest : public ::testing::Test {
 protected:
  // If an application exists already, app stays null and the teardown destroys nothing.
  static void SetUpTestSuite() {
    if (QCoreApplication::instance()) return;
    // The platform has to be chosen before the application is constructed. "offscreen" needs no
    // display, and a value set from outside wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc, argv);
  }
  static void TearDownTestSuite() { app.reset(); }

  // Error lines logged while `action` runs, without their time stamps.
  template <typename F>
  QStringList LoggedLines(F action) {
    QTemporaryDir dir;
    const QString logFile = dir.filePath("log.log");
    {
      // The inner scope destroys these objects before the log file is read.
      test::TTestCoreObjects objects;
      objects.Log(logFile, TLogSaver::Timing{20, 600000, 60000});
      action();
    }
    QFile file(logFile);
    // A log that cannot be opened counts as no lines, which is what a test expecting silence
    // compares with.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    // The time stamp ends at the first double blank; the rest is the message.
    for (QString& line : lines) line = line.mid(line.indexOf("  ") + 2);
    return lines;
  }

  // QGuiApplication takes argc by reference and needs argc and argv for its whole life, so they
  // are static. As in main, argv ends with a null pointer.
  static inline int argc = 1;
  static inline char name[] = "kp_foundation_tests";
  static inline char* argv[] = {name, nullptr};
  static inline std::unique_ptr<QGuiApplication> app;
};

TEST_F(FontsTest, DefaultFamilyPrefersArialThenItsMetricTwin) {
  struct Case {
    QStringList installed;
    const char* expected;
  };
  // The order of preference decides, not the order of the list: Arial wins even in last place. If
  // no preferred family is there, the first one is taken, as with "Noto Mono". Matching ignores
  // case and a foundry suffix in brackets, and the answer has the standard spelling.
  const Case cases[] = {
      {{"DejaVu Sans", "Tahoma", "Arial"}, "Arial"},
      {{"DejaVu Sans", "Tahoma", "Liberation Sans"}, "Liberation Sans"},
      {{"DejaVu Sans", "Tahoma"}, "Tahoma"},
      {{"Noto Mono", "DejaVu Sans"}, "DejaVu Sans"},
      {{"Noto Mono", "Droid Sans Fallback"}, "Noto Mono"},
      {{"arial [Monotype]"}, "Arial"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseDefaultFontName(c.installed), c.expected)
        << c.installed.join(',').toStdString();
  try {
    // An empty list has no family to fall back on, so it must raise. The catch is written out
    // because the message is compared too.
    ChooseDefaultFontName({});
    ADD_FAILURE() << "no font did not raise";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message(), "System has no font installed.");
  }
}

TEST_F(FontsTest, InstalledFamiliesAreFoundWithoutRegardToCase) {
  const QStringList families = QFontDatabase::families();
  ASSERT_FALSE(families.isEmpty());
  EXPECT_TRUE(IsFontInstalled(families.first().toLower()));
  EXPECT_TRUE(IsFontInstalled(families.first().toUpper()));
  EXPECT_FALSE(IsFontInstalled("Kestrelpad No Such Family"));
  // Equality holds only while no private icon font is loaded, since such a font would add an
  // entry.
  EXPECT_EQ(GetInstalledFontNames(), families);
  EXPECT_TRUE(IsFontInstalled(GetDefaultFontName()));
}

TEST_F(FontsTest, MissingFamilyFallsBackAndIsLoggedOnce) {
  const QString missing = "Kestrelpad Missing Family";
  std::optional<QFont> first, second;
  const QStringList lines = LoggedLines([&] {
    first = CreateGPFont(missing, kFontStyleBold, kFontUnitPoint, 10);
    // The second request differs in case and size but names the same missing family, so it must
    // not be logged again.
    second = CreateGPFont(missing.toUpper(), 0, kFontUnitPoint, 12);
  });
  ASSERT_TRUE(first && second);
  const QString fallback = DefaultFontFamily();
  // QFontInfo gives the family really used for drawing, while QFont::family would repeat the
  // requested one.
  EXPECT_EQ(QFontInfo(*first).family(), fallback);
  EXPECT_TRUE(first->bold());
  EXPECT_DOUBLE_EQ(first->pointSizeF(), 10);
  EXPECT_EQ(QFontInfo(*second).family(), fallback);
  EXPECT_EQ(lines, QStringList({"Font family \"" + missing + "\" not found. Using \"" + fallback +
                                "\" instead."}));
}

TEST_F(FontsTest, MissingWindowsFamilyUsesItsMetricTwin) {
  struct Case {
    const char* family;
    const char* twin;
  };
  for (const Case& c :
       {Case{"Times New Roman", "Liberation Serif"}, Case{"Courier New", "Liberation Mono"}}) {
    // The replacement shows only where the original is absent and its twin is present; other
    // machines pass over the case.
    if (IsFontInstalled(c.family) || !IsFontInstalled(c.twin)) continue;
    std::optional<QFont> font;
    const QStringList lines =
        LoggedLines([&] { font = CreateGPFont(c.family, 0, kFontUnitPoint, 9); });
    ASSERT_TRUE(font) << c.family;
    EXPECT_EQ(QFontInfo(*font).family(), c.twin);
    EXPECT_EQ(lines, QStringList({QString("Font family \"%1\" not found. Using \"%2\" instead.")
                                      .arg(c.family, c.twin)}));
  }
}

TEST_F(FontsTest, SizesAndUnits) {
  const QString family = GetDefaultFontName();
  const std::optional<QFont> points = CreateGPFont(family, kFontStyleItalic, kFontUnitPoint, 7.5f);
  ASSERT_TRUE(points);
  EXPECT_DOUBLE_EQ(points->pointSizeF(), 7.5);
  EXPECT_TRUE(points->italic());
  const std::optional<QFont> millimetres = CreateGPFont(family, 0, kFontUnitMillimeter, 25.4f);
  ASSERT_TRUE(millimetres);
  // 25.4 mm is one inch, or 72 points. The tolerance is needed because 25.4f is not exact, while
  // 7.5 above is exact in binary.
  EXPECT_NEAR(millimetres->pointSizeF(), 72, 1e-4);
  const std::optional<QFont> pixels = CreateGPFont(family, kFontStyleUnderline, kFontUnitPixel, 20);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->pixelSize(), 20);
  EXPECT_TRUE(pixels->underline());
  // 3e38 still fits a float but is far beyond the int that holds a pixel size.
  EXPECT_FALSE(CreateGPFont(family, 0, kFontUnitPixel, 3e38f));  // no pixel count of its own

  // An invalid size is no font, and only a failing fall-back is logged.
  std::optional<QFont> zero, missingZero;
  // The installed family fails silently. For the missing one the fallback is tried with the same
  // bad size, and its failure replaces the usual "not found" line.
  const QStringList lines = LoggedLines([&] {
    zero = CreateGPFont(family, 0, kFontUnitPoint, 0);
    missingZero = CreateGPFont("Kestrelpad Other Missing Family", 0, kFontUnitPoint, -1);
  });
  EXPECT_FALSE(zero);
  EXPECT_FALSE(missingZero);
  EXPECT_EQ(lines, QStringList({"Fallback font \"" + DefaultFontFamily() +
                                "\" creation error: \"Invalid parameter\"."}));
}

TEST_F(FontsTest, PrivateIconFontIsTakenOnlyByItsExactName) {
  // A failed load must leave neither a loaded state nor a list entry.
  EXPECT_FALSE(LoadPrivateIconFont("/nonexistent/FontAwesome.ttf"));
  EXPECT_FALSE(IsPrivateIconFontLoaded());
  EXPECT_FALSE(GetInstalledFontNames().contains(kIconFontFamily));

  // Any font file serves as the icon font here; its own family names it.
  const QString fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // The checks above have run by now; only the part that needs a real font file is skipped.
  if (!QFile::exists(fontFile)) GTEST_SKIP() << "no font file to load";
  EXPECT_EQ(WidgetFontFamily(kIconFontFamily), kIconFontFamily);
  ASSERT_TRUE(LoadPrivateIconFont(fontFile));
  EXPECT_TRUE(IsPrivateIconFontLoaded());
  // Widgets draw with the loaded file's own family.
  EXPECT_EQ(WidgetFontFamily(kIconFontFamily), "DejaVu Sans");
  EXPECT_EQ(WidgetFontFamily("Liberation Sans"), "Liberation Sans");
  // The icon font is offered last in the list, yet it does not count as installed.
  EXPECT_TRUE(GetInstalledFontNames().endsWith(kIconFontFamily));
  EXPECT_FALSE(IsFontInstalled(kIconFontFamily));

  const std::optional<QFont> icon = CreateGPFont(kIconFontFamily, 0, kFontUnitPoint, 10);
  ASSERT_TRUE(icon);
  EXPECT_EQ(QFontInfo(*icon).family(), "DejaVu Sans");

  std::optional<QFont> lower;
  // Unlike installed families, the icon font's name is compared with case, so this spelling takes
  // the ordinary fallback.
  const QStringList lines =
      LoggedLines([&] { lower = CreateGPFont("fontawesome", 0, kFontUnitPoint, 10); });
  ASSERT_TRUE(lower);
  EXPECT_EQ(lines, QStringList({"Font family \"fontawesome\" not found. Using \"" +
                                DefaultFontFamily() + "\" instead."}));

  // Removing the font keeps it out of the lists that other tests in this process compare.
  RemovePrivateIconFont();
  EXPECT_FALSE(IsPrivateIconFontLoaded());
  EXPECT_FALSE(GetInstalledFontNames().contains(kIconFontFamily));
}

}  // namespace
}  // namespace kp
