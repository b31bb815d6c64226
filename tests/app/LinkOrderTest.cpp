// The programs' shared libraries in the dynamic loader's search order: a library that defines its
// own copy of C library functions (libtcmalloc_minimal the allocator, libmozjs its getenv and
// abort, libm its frexp) must stay before the C library, so that its copy is still the one every
// library calls.
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace kp {

namespace {

QString ToolOutput(const QString& tool, const QStringList& arguments) {
  QProcess process;
  process.start(tool, arguments);
  if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
  return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The libraries as ldd lists them, which is the order the loader searches them in.
QStringList SearchOrder(const QString& program) {
  QStringList libraries;
  for (const QString& line : ToolOutput(QStringLiteral("ldd"), {program}).split(u'\n')) {
    const QStringList parts = line.simplified().split(u' ');
    if (parts.size() >= 3 && parts[1] == QLatin1String("=>") && parts[2].startsWith(u'/'))
      libraries << QFileInfo(parts[2]).canonicalFilePath();
  }
  return libraries;
}

// The C symbols a library defines, without version; the markers every library has are left out.
QSet<QString> DefinedCSymbols(const QString& library) {
  static const QSet<QString> markers = {QStringLiteral("_end"), QStringLiteral("_edata"),
                                        QStringLiteral("__bss_start"), QStringLiteral("_init"),
                                        QStringLiteral("_fini")};
  QSet<QString> symbols;
  const QString listing = ToolOutput(
      QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), library});
  for (const QString& line : listing.split(u'\n')) {
    const QStringList parts = line.simplified().split(u' ');
    if (parts.size() != 3 || parts[1] == QLatin1String("A") ||
        parts[2].startsWith(QLatin1String("_Z")))
      continue;
    const QString name = parts[2].section(u'@', 0, 0);
    if (!markers.contains(name)) symbols.insert(name);
  }
  return symbols;
}

bool IsCLibrary(const QString& library) {
  return QFileInfo(library).fileName().startsWith(QLatin1String("libc.so"));
}

// libbsd's arc4random, closefrom and the like came after the C library before its order was
// chosen, so the C library's own are the ones in use.
bool ComesAfterCLibrary(const QString& library) {
  return QFileInfo(library).fileName().startsWith(QLatin1String("libbsd.so"));
}

class LinkOrderTest : public testing::TestWithParam<const char*> {};

TEST_P(LinkOrderTest, LibrariesWithTheirOwnCLibraryFunctionsComeBeforeTheCLibrary) {
  const QStringList libraries = SearchOrder(QString::fromUtf8(GetParam()));
  ASSERT_FALSE(libraries.isEmpty()) << "ldd lists no library of " << GetParam();
  const auto cLibrary = std::find_if(libraries.begin(), libraries.end(), IsCLibrary);
  ASSERT_NE(cLibrary, libraries.end());
  const QSet<QString> cSymbols = DefinedCSymbols(*cLibrary);
  ASSERT_TRUE(cSymbols.contains(QStringLiteral("getenv")));
  QStringList before;
  QStringList after;
  for (auto library = libraries.begin(); library != libraries.end(); ++library) {
    if (library == cLibrary || !DefinedCSymbols(*library).intersects(cSymbols)) continue;
    if (library < cLibrary)
      before << QFileInfo(*library).fileName();
    else if (!ComesAfterCLibrary(*library))
      after << QFileInfo(*library).fileName();
  }
  EXPECT_TRUE(after.isEmpty()) << after.join(u' ').toStdString();
  // The JavaScript engine replaces getenv and abort; it is a library of both programs.
  EXPECT_TRUE(std::any_of(before.begin(), before.end(), [](const QString& name) {
    return name.startsWith(u"libmozjs");
  })) << before.join(u' ').toStdString();
}

// The allocator in use is tcmalloc, not the C library's: asked to, it prints its statistics as
// the program ends.
TEST_P(LinkOrderTest, TheProgramAllocatesWithTcmalloc) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("MALLOCSTATS"), QStringLiteral("1"));
  process.setProcessEnvironment(environment);
  process.start(QString::fromUtf8(GetParam()), {QStringLiteral("--version")});
  ASSERT_TRUE(process.waitForFinished(60000));
  const QByteArray output = process.readAllStandardOutput() + process.readAllStandardError();
  EXPECT_TRUE(output.contains("Bytes in use by application")) << output.left(400).toStdString();
}

// The libraries of printers, databases, web requests, workbooks and PDF pages are not loaded as
// the program starts, nor any library that only they need.
TEST_P(LinkOrderTest, TheLibrariesOfRareFeaturesAreLoadedOnFirstUse) {
#ifndef KP_LOADED_ON_FIRST_USE
  GTEST_SKIP() << "the programs are linked with every library";
#else
  const QStringList firstUse =
      QStringLiteral(KP_LOADED_ON_FIRST_USE).split(u' ', Qt::SkipEmptyParts);
  ASSERT_TRUE(firstUse.contains(QStringLiteral("libcups.so.2")));
  const QStringList libraries = SearchOrder(QString::fromUtf8(GetParam()));
  ASSERT_FALSE(libraries.isEmpty());
  QStringList loaded;
  for (const QString& library : libraries) {
    const QString name = QFileInfo(library).fileName();
    for (const QString& soname : firstUse)
      if (name == soname || name.startsWith(soname + u'.')) loaded << name;
    // poppler comes only with its Qt binding.
    if (name.startsWith(QLatin1String("libpoppler.so"))) loaded << name;
  }
  EXPECT_TRUE(loaded.isEmpty()) << loaded.join(u' ').toStdString();
#endif
}

INSTANTIATE_TEST_SUITE_P(Programs, LinkOrderTest,
                         testing::Values(KP_PROGRAM, KP_PRINT_SERVER_PROGRAM));

}  // namespace

}  // namespace kp
