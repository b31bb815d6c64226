/*
 * Keeps a second start of the program from running beside the first, using advisory file locks in
 * a per-user runtime folder. CheckSingleInstance probes the lock files, takes one for this start
 * and stores the descriptors in TInstanceLocks; a lock lasts as long as its descriptor stays open,
 * not as long as its file exists. On a conflict it returns a text and marks the run state, and
 * ForwardToRunningInstance can pass the request on by local HTTP or, failing that, the clipboard.
 * Settings must be loaded before either call.
 */
#include "app/SingleInstance.h"

#include "foundation/HttpClient.h"
#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "model/settings/AppSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kp {

namespace {

int OpenLockFile(const QString& fileName) {
  // O_CLOEXEC matters for the lock: a program started from here would otherwise inherit the
  // descriptor and keep the lock after this process ends. O_NOFOLLOW makes the open fail when the
  // name is a symbolic link.
  return ::open(QFile::encodeName(fileName).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                0600);
}

// A folder of this user's alone: a real folder (no link), owned by the user, that nobody else
// may enter. Made when missing.
bool IsPrivateFolder(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  ::mkdir(path.constData(), 0700);
  struct stat st {};
  // The mkdir result is ignored because an existing folder is fine if it passes these tests. lstat
  // examines a link itself, so a link fails S_ISDIR. Mode 0700 passes the mask, while 0750 leaves
  // 050 and fails.
  return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

// Takes the lock of the file for this process; the descriptor, or -1 when another holds it.
// `existed` tells that another process holds it.
int TakeLock(const QString& fileName, bool& existed) {
  existed = false;
  const int fd = OpenLockFile(fileName);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is read before close, which may overwrite it. Other failures leave existed false.
    existed = errno == EWOULDBLOCK;
    ::close(fd);
    return -1;
  }
  return fd;
}

void ReleaseLock(int& fd) {
  if (fd < 0) return;
  ::flock(fd, LOCK_UN);
  ::close(fd);
  fd = -1;
}

int Major() {
  const TAppSettings* settings = AppSettings();
  // Integer division drops the last two digits, so 1234 would give 12. Lock names contain this
  // number, so different major versions do not exclude each other.
  return settings ? settings->MajorVersion : KP_VERSION_NUMBER / 100;
}

QString BaseName() { return QStringLiteral("Kestrelpad") + QString::number(Major()); }

}  // namespace

QString RuntimeFolder() {
  return RuntimeFolderOf(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                         QStringLiteral("/tmp/kestrelpad-") + QString::number(::getuid()),
                         QDir::homePath() + QStringLiteral("/.cache/kestrelpad-runtime"));
}

void ProvideRuntimeFolder() {
  const QString named = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!named.isEmpty() && QFileInfo(named).isDir()) return;
  // Later RuntimeFolder calls then start from this folder, as does other code in the process that
  // reads the variable.
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(ExcludeTrailingDelimiter(RuntimeFolder())));
}

QString RuntimeFolderOf(const QString& runtimeFolder, const QString& sharedFolder,
                        const QString& homeFolder) {
  QString folder = runtimeFolder;
  if (folder.isEmpty() || !QDir(folder).exists()) {
    // Another user may have made the shared name first; the home folder then holds the locks.
    folder = sharedFolder;
    if (!IsPrivateFolder(folder)) {
      folder = homeFolder;
      QDir().mkpath(QFileInfo(folder).path());
      IsPrivateFolder(folder);
    }
  }
  // Callers append file names directly, so the result ends with a slash: "/run/user/1000" becomes
  // "/run/user/1000/".
  return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString GetMutexName(const QString& kind) { return BaseName() + QStringLiteral("_Mutex__") + kind; }

QString GetMutexFileName(const QString& kind) {
  return RuntimeFolder() + GetMutexName(kind) + QStringLiteral(".lock");
}

bool IsMutexPresent(const QString& kind) {
  const QString fileName = GetMutexFileName(kind);
  if (!QFile::exists(fileName)) return false;
  const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // A shared request fails only against an exclusive holder, so two simultaneous probes do not
  // report each other. Closing the descriptor drops the probe's own lock.
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

// Needed before the same process checks again: flock treats a second open of the file as a
// separate holder, so a kept OwnLock would look like another instance.
void TInstanceLocks::Release() {
  ReleaseLock(OwnLock);
  ReleaseLock(SetupLock);
}

QString CheckAlreadyRunning(TRunState& run, TInstanceLocks& locks) {
  const TAPIParams& request = AppSettings()->StartParams;
  switch (request.LaunchMode) {
    case lmDesigner:
    case lmPrintServerDesktop:
    case lmPrintServerManager:
    case lmBatch:
    case lmForm:
    case lmMainWindow:
      break;
    default:
      // The remaining modes neither test for a running instance nor take a lock, so they can run
      // beside one.
      return {};
  }
  if (request.DontCheckIfAlreadyOpened) return {};
  if (IsMutexPresent(QStringLiteral("general"))) return GetLangConst(QStringLiteral("cMsg080"));
  if (IsMutexPresent(QStringLiteral("apiserver"))) {
    run.RunningInstanceKind = QStringLiteral("apiserver");
    return GetLangConst(QStringLiteral("cMsg081"));
  }
  // Both kinds are tested above but only one is taken, so a desktop print server and a designer
  // exclude each other while the lock name still tells which one runs.
  const QString kind = request.LaunchMode == lmPrintServerDesktop ? QStringLiteral("apiserver")
                                                                  : QStringLiteral("general");
  ReleaseLock(locks.OwnLock);
  bool existed = false;
  locks.OwnLock = TakeLock(GetMutexFileName(kind), existed);
  // Another start took the lock between the tests and here.
  if (locks.OwnLock < 0 && existed) return kind;
  return {};
}

QString CheckSingleInstance(const TProgramStart& start, TRunState& run, TInstanceLocks& locks) {
  if (!start.SingleInstance) return {};
  const QString error = CheckAlreadyRunning(run, locks);
  if (!error.isEmpty()) {
    run.InstanceConflict = true;
    return error;
  }
  // A setup lock already held is kept. Failing to take it does not stop the start, since existed
  // is not looked at.
  if (locks.SetupLock < 0) {
    bool existed = false;
    locks.SetupLock = TakeLock(
        RuntimeFolder() + BaseName() + QStringLiteral("_Mutex_ForSetupDetect.lock"), existed);
  }
  return {};
}

QString ForwardToRunningInstance() {
  try {
    const TAppSettings& settings = *AppSettings();
    const QString base = QStringLiteral("http://localhost:") +
                         QString::number(settings.GetAPIServerPort()) + QStringLiteral("/api/v2");
    THttpClient client;
    client.ConnectTimeoutMs = 2000;
    client.ReadTimeoutMs = 5000;
    THttpAnswer answer;
    // Only a 204 answer selects HTTP; a refused connection, a timeout or another status leads to
    // the clipboard.
    const bool overHttp =
        client.Get(base + QStringLiteral("/server/test"), answer).isEmpty() && answer.Status == 204;
    QString path;
    switch (settings.StartParams.LaunchMode) {
      case lmMainWindow:
      case lmDesigner:
        path = QStringLiteral("/windows/designer");
        // The running instance opens the label of this start; a file named relative to the
        // folder this start runs in is named in full, since that instance runs elsewhere.
        if (QString label = settings.StartParams.LabelName.trimmed(); !label.isEmpty()) {
          if (const QFileInfo file(label); file.isRelative() && file.isFile())
            label = file.absoluteFilePath();
          // Encoding keeps the label one query value: "a b&c" becomes "a%20b%26c", so the
          // ampersand does not begin another parameter.
          path += QStringLiteral("?label=") + QString::fromLatin1(QUrl::toPercentEncoding(label));
        }
        break;
      case lmUserGuide:
        path = QStringLiteral("/windows/user-guide");
        break;
      default:
        return QStringLiteral("Command not found.");
    }
    if (overHttp) {
      THttpAnswer reply;
      const QString error = client.Get(base + path, reply);
      if (!error.isEmpty()) return error;
      if (reply.Status != 200 && reply.Status != 204)
        return QStringLiteral("Bad response code: ") + QString::number(reply.Status);
      return {};
    }
    // The clipboard gives no reply, so an empty result here means the request was placed, not that
    // the other instance acted on it.
    if (!UserInteraction().SetClipboardText(QStringLiteral("KestrelpadClipboardAPIRequest\r\n") +
                                            path))
      return QStringLiteral("The clipboard cannot be used to reach the running instance.");
    return {};
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
}

}  // namespace kp
