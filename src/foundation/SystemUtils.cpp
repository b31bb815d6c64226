#include "foundation/SystemUtils.h"

#include "foundation/ChildProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPaintDevice>
#include <QRegularExpression>
#include <QScreen>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace kp {

namespace {

QString ErrorText(int code) {
  char buffer[512];
  // GNU strerror_r: returns the message, which need not be in `buffer`.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  return QString::fromLocal8Bit(message).trimmed().left(512);
}

// A text that begins with a scheme of two or more letters ("https:", "mailto:"); a drive
// letter with ':' is not one.
bool HasURLScheme(const QString& text) {
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
  return scheme.match(text).hasMatch();
}

QString LauncherExitText(const QString& launcher, const TChildProcessResult& run) {
  if (run.termSignal != 0)
    return QStringLiteral("%1 was ended by signal %2").arg(launcher).arg(run.termSignal);
  const int code = run.exitCode;
  if (launcher == QLatin1String("xdg-open")) {
    switch (code) {
      case 2:
        return ErrorText(ENOENT);
      case 3:
        return QStringLiteral(
            "No application is associated with the specified file for this operation.");
      case 4:
        return QStringLiteral("The application associated with the file could not open it.");
      default:
        break;
    }
  }
  return QStringLiteral("%1 ended with exit code %2").arg(launcher).arg(code);
}

// Starts a launcher (xdg-open, lp) or a program; without `async` waits briefly for a
// launcher's verdict.
QString Launch(const QString& program, const QStringList& args, const QString& directory,
               bool async, bool isLauncher) {
  // A program started with parameters is not waited for: its exit code is its own business.
  // A launcher that hands the file to a running desktop returns at once; one that runs the
  // handler in the foreground is left running once the wait is over.
  constexpr int kLaunchWaitMs = 5000;
  const bool waits = isLauncher && !async;
  TChildProcessOptions options;
  options.workingFolder = directory;
  options.timeLimitMs = waits ? kLaunchWaitMs : 0;
  options.killAtTimeLimit = false;
  const TChildProcessResult run = RunChildProcess(program, args, options);
  // A missing launcher is named, so that it is not taken for a missing file.
  if (!run.started)
    return isLauncher ? program + QLatin1String(": ") + run.errorText : run.errorText;
  if (!waits || run.timedOut || run.Succeeded()) return {};
  return LauncherExitText(QFileInfo(program).fileName(), run);
}

struct TLocaleId {
  const char* name;
  int lcid;
};

// Language-territory names with their Windows locale identifiers; the first entry of a
// language is used for a territory that is not listed.
constexpr TLocaleId kLocaleIds[] = {
    {"en_US", 1033}, {"en_GB", 2057}, {"en_AU", 3081},  {"en_CA", 4105}, {"en_NZ", 5129},
    {"en_IE", 6153}, {"en_ZA", 7177}, {"en_IN", 16393}, {"de_DE", 1031}, {"de_CH", 2055},
    {"de_AT", 3079}, {"de_LU", 4103}, {"fr_FR", 1036},  {"fr_BE", 2060}, {"fr_CA", 3084},
    {"fr_CH", 4108}, {"fr_LU", 5132}, {"es_ES", 3082},  {"es_MX", 2058}, {"es_AR", 11274},
    {"it_IT", 1040}, {"it_CH", 2064}, {"pt_BR", 1046},  {"pt_PT", 2070}, {"nl_NL", 1043},
    {"nl_BE", 2067}, {"ru_RU", 1049}, {"uk_UA", 1058},  {"be_BY", 1059}, {"pl_PL", 1045},
    {"cs_CZ", 1029}, {"sk_SK", 1051}, {"hu_HU", 1038},  {"ro_RO", 1048}, {"bg_BG", 1026},
    {"hr_HR", 1050}, {"sl_SI", 1060}, {"sr_RS", 9242},  {"el_GR", 1032}, {"tr_TR", 1055},
    {"sv_SE", 1053}, {"da_DK", 1030}, {"nb_NO", 1044},  {"nn_NO", 2068}, {"fi_FI", 1035},
    {"et_EE", 1061}, {"lv_LV", 1062}, {"lt_LT", 1063},  {"kk_KZ", 1087}, {"he_IL", 1037},
    {"ar_SA", 1025}, {"fa_IR", 1065}, {"hi_IN", 1081},  {"th_TH", 1054}, {"vi_VN", 1066},
    {"id_ID", 1057}, {"ms_MY", 1086}, {"ja_JP", 1041},  {"ko_KR", 1042}, {"zh_CN", 2052},
    {"zh_TW", 1028}, {"zh_HK", 3076}, {"zh_SG", 4100},
};

}  // namespace

int GetDeviceDPI(const QPaintDevice* device) {
  if (!device) return 96;
  const int dpi = device->logicalDpiY();
  return dpi > 0 ? dpi : 96;
}

int GetScreenDPI() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 96;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return 96;
  const int dpi = qRound(screen->logicalDotsPerInchY());
  return dpi > 0 ? dpi : 96;
}

double ScaleFloatForDPI(double value, int dpi) { return value / 96.0 * dpi; }

int ScaleSizeForDPI(int value, int dpi) {
  const qint64 product = static_cast<qint64>(value) * dpi;
  const qint64 half = product < 0 ? -48 : 48;
  return static_cast<int>((product + half) / 96);
}

QSizeF AdjustSizeToAspectRatio(const QSizeF& size, const QSizeF& refSize, bool keepWidth) {
  if (size.width() <= 0 || size.height() <= 0) return size;
  // A reference without area has no ratio: dividing by it would give infinite sizes.
  if (refSize.width() <= 0 || refSize.height() <= 0) return size;
  const double ratio = refSize.width() / refSize.height();
  return keepWidth ? QSizeF(size.width(), size.width() / ratio)
                   : QSizeF(size.height() * ratio, size.height());
}

void AddIfFinite(float& sum, float x) {
  if (std::isfinite(sum)) sum += x;
}

QStringList SplitCommandLine(const QString& commandLine) {
  QStringList args;
  QString current;
  bool inArgument = false;
  bool quoted = false;
  const qsizetype n = commandLine.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = commandLine[i];
    if (c == u'\\') {
      qsizetype slashes = 0;
      while (i < n && commandLine[i] == u'\\') {
        ++slashes;
        ++i;
      }
      inArgument = true;
      if (i < n && commandLine[i] == u'"') {
        // 2n backslashes and a quote: n backslashes, the quote delimits; 2n+1: a literal quote.
        current += QString(slashes / 2, u'\\');
        if (slashes % 2 == 1) {
          current += u'"';
        } else {
          --i;
        }
      } else {
        current += QString(slashes, u'\\');
        --i;
      }
      continue;
    }
    if (c == u'"') {
      inArgument = true;
      if (quoted && i + 1 < n && commandLine[i + 1] == u'"') {
        current += u'"';  // "" inside quotes is one quote
        ++i;
      } else {
        quoted = !quoted;
      }
      continue;
    }
    if ((c == u' ' || c == u'\t') && !quoted) {
      if (inArgument) args << current;
      current.clear();
      inArgument = false;
      continue;
    }
    current += c;
    inArgument = true;
  }
  if (inArgument) args << current;
  return args;
}

QString RunProcess(const QString& exeName, const QString& params, const QString& workingDir,
                   bool wait, const QString& title, int x, int y, int width, int height) {
  Q_UNUSED(title);
  Q_UNUSED(x);
  Q_UNUSED(y);
  Q_UNUSED(width);
  Q_UNUSED(height);
  // A relative path names the program from the caller's folder, not the new working folder.
  const bool hasFolder = exeName.contains(u'/');
  const QString program = hasFolder ? QFileInfo(exeName).absoluteFilePath() : exeName;
  const QString folder = !workingDir.isEmpty()
                             ? workingDir
                             : (hasFolder ? QFileInfo(program).absolutePath() : QString());
  TChildProcessOptions options;
  options.workingFolder = folder;
  if (!wait) {
    options.timeLimitMs = 0;
    options.killAtTimeLimit = false;
  }
  return RunChildProcess(program, SplitCommandLine(params), options).errorText;
}

QString ShellOpen(WId wnd, const QString& verb, const QString& fileName, const QString& params,
                  const QString& directory, int showCmd, bool async) {
  Q_UNUSED(wnd);
  Q_UNUSED(showCmd);
  if (fileName.isEmpty()) return ErrorText(ENOENT);
  const QString action = verb.trimmed().toLower();
  const bool isURL = HasURLScheme(fileName);
  // A relative name is taken from the given folder, as the started program will see it.
  const QString local = !isURL && QFileInfo(fileName).isRelative() && !directory.isEmpty()
                            ? directory + u'/' + fileName
                            : fileName;
  const bool open = action.isEmpty() || action == QLatin1String("open");
  // Parameters only mean something to a program: FileName is one, started with them.
  if (open && !params.isEmpty() && !isURL)
    return Launch(fileName.contains(u'/') ? QFileInfo(local).absoluteFilePath() : fileName,
                  SplitCommandLine(params), directory, async, false);
  if (!isURL && !QFileInfo::exists(local)) return ErrorText(ENOENT);
  if (open || action == QLatin1String("explore"))
    return Launch(QStringLiteral("xdg-open"), {fileName}, directory, async, true);
  if (action == QLatin1String("print") && !isURL)
    return Launch(QStringLiteral("lp"), {QStringLiteral("--"), fileName}, directory, async, true);
  return QStringLiteral("No application is associated with the specified file for this operation.");
}

QString GetWindowsUserName() {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
    return {};
  return QString::fromLocal8Bit(found->pw_name);
}

QString GetUserSID() { return QStringLiteral("S-1-22-1-%1").arg(::geteuid()); }

bool IsRemoteSession() {
  return !qEnvironmentVariableIsEmpty("SSH_CONNECTION") ||
         !qEnvironmentVariableIsEmpty("SSH_CLIENT") || !qEnvironmentVariableIsEmpty("SSH_TTY");
}

int GetUserLCID() { return LocaleToLCID(QLocale::system()); }

int LocaleToLCID(const QLocale& locale) {
  const QString name = locale.name();  // "de_DE"
  const QString language = name.section(u'_', 0, 0);
  int firstOfLanguage = 0;
  for (const TLocaleId& id : kLocaleIds) {
    const QLatin1String idName(id.name);
    if (name == idName) return id.lcid;
    if (firstOfLanguage == 0 && QLatin1String(id.name, 2) == language) firstOfLanguage = id.lcid;
  }
  return firstOfLanguage != 0 ? firstOfLanguage : 1033;
}

QString LCIDToLocaleName(int lcid) {
  for (const TLocaleId& id : kLocaleIds)
    if (id.lcid == lcid) return QString::fromLatin1(id.name);
  return {};
}

QStringList GetLocalIPv4Addresses() {
  QStringList result;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return result;
  for (const ifaddrs* item = list; item; item = item->ifa_next) {
    if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET) continue;
    if (!(item->ifa_flags & IFF_UP) || (item->ifa_flags & IFF_LOOPBACK)) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(item->ifa_addr);
    if (!::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) continue;
    const QString dotted = QString::fromLatin1(text);
    if (dotted == QLatin1String("0.0.0.0") || dotted.startsWith(QLatin1String("127."))) continue;
    if (!result.contains(dotted)) result << dotted;
  }
  ::freeifaddrs(list);
  return result;
}

QString GetLastErrorText() { return ErrorText(errno); }

QString GetErrorText(int code) { return ErrorText(code); }

qint64 GetProcessPagefileUsage() {
  QFile file(QStringLiteral("/proc/self/status"));
  // Files under /proc report size 0: read them whole instead of testing for the end.
  if (!file.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (!line.startsWith("VmData:")) continue;
    // "VmData:    12345 kB"
    const QList<QByteArray> parts = line.mid(7).simplified().split(' ');
    bool ok = false;
    const qint64 kib = parts.value(0).toLongLong(&ok);
    return ok ? kib * 1024 : -1;
  }
  return -1;
}

}  // namespace kp
