/*
 * Asks the update service for a newer package, downloads it and accepts it only with a valid
 * Ed25519 signature and a fitting version. Start runs one job at a time on worker_, and the
 * finished state is reached after a failure too, so Err tells the outcome. RunCheck and
 * ParseAnswer fill UpdateDownloadURL and UpdateVersion, which RunDownload relies on, so a check
 * has to come before a download. FilePos, FileLength and stop_ are shared with the worker while it
 * runs.
 */
#include "maintenance/Update.h"

#include "foundation/Crypto.h"
#include "foundation/FileUtils.h"
#include "foundation/HttpClient.h"
#include "foundation/LangConst.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <curl/curl.h>
#include <openssl/evp.h>

#include <memory>

namespace kp {

namespace {

// "[version=2404]" gives "2404". Without a closing bracket the value runs to the end of the line,
// and without an equals sign it is empty.
QString KeyValue(const QString& line) {
  const qsizetype equals = line.indexOf(u'=');
  const qsizetype bracket = line.indexOf(u']', equals + 1);
  if (equals < 0) return {};
  return line.mid(equals + 1, bracket < 0 ? -1 : bracket - equals - 1);
}

// Handed to both curl callbacks. The pointers are borrowed from RunDownload, whose locals outlive
// the blocking transfer.
struct TDownload {
  QFile* file;
  TUpdate* update;
  const std::atomic<bool>* stop;
  bool writeFailed = false;
};

size_t WriteChunk(char* data, size_t size, size_t count, void* user) {
  auto* download = static_cast<TDownload*>(user);
  const qint64 bytes = static_cast<qint64>(size * count);
  if (download->file->write(data, bytes) != bytes) {
    // Returning less than was offered makes curl stop with a write error; the flag lets
    // RunDownload report the file's error instead of curl's.
    download->writeFailed = true;
    return 0;
  }
  return size * count;
}

int DownloadProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* download = static_cast<TDownload*>(user);
  // curl passes 0 while the size is unknown, which must not overwrite a length already stored.
  if (total > 0) download->update->FileLength.store(total);
  download->update->FilePos.store(now);
  // A value other than 0 makes curl abort the transfer, which is how CancelDownload and the
  // destructor take effect.
  return download->stop->load() ? 1 : 0;
}

}  // namespace

QString UpdatePackageName(const QString& versionYear) {
  return QStringLiteral("Kestrelpad_") + versionYear + QStringLiteral("_setup.deb");
}

// The version as one number, 0 when it cannot be read. "24.3" and "24.3.1" both give 24 * 100 + 3
// = 2403, since parts after the second are ignored. The numbers sort correctly only while the
// minor part stays below 100.
int DebianPackageVersion(const QString& fileName) {
  QProcess dpkg;
  dpkg.start(QStringLiteral("dpkg-deb"),
             {QStringLiteral("--field"), fileName, QStringLiteral("Version")});
  if (!dpkg.waitForFinished(20000) || dpkg.exitCode() != 0) {
    // After a timeout the process may still be running, so it is ended and waited for before dpkg
    // is destroyed.
    dpkg.kill();
    dpkg.waitForFinished(1000);
    return 0;
  }
  const QStringList parts = QString::fromUtf8(dpkg.readAllStandardOutput()).trimmed().split(u'.');
  int major = 0, minor = 0;
  if (parts.size() < 2 || !TryStrToInt(parts.at(0), major) || !TryStrToInt(parts.at(1), minor))
    return 0;
  return major * 100 + minor;
}

// Checks the whole file against a detached Ed25519 signature; error text, empty when it verifies.
// The key is base64 text that must decode to exactly 32 bytes, so an empty key refuses every
// update.
QString VerifyFileSignature(const QString& fileName, const QByteArray& signature,
                            const QString& publicKey) {
  const QByteArray key = QByteArray::fromBase64(publicKey.trimmed().toLatin1());
  if (key.size() != 32)
    return QStringLiteral("No public key for updates is set, so no update can be checked.");
  QByteArray sig = signature.trimmed();
  // Both raw and base64 signatures are accepted. The length tells them apart, because 64 bytes
  // take 88 characters in base64.
  if (sig.size() != 64) sig = QByteArray::fromBase64(sig);
  if (sig.size() != 64) return QStringLiteral("The update's signature is missing or damaged.");
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return file.errorString();
  // Ed25519 is verified in one call over the complete message, so the file is held in memory as a
  // whole.
  const QByteArray data = file.readAll();
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                  reinterpret_cast<const unsigned char*>(key.constData()), 32),
      EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // The digest argument stays null because Ed25519 does its own hashing; naming a digest here
  // would make the call fail.
  if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
    return QStringLiteral("The public key for updates is not an Ed25519 key.");
  if (EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.constData()), 64,
                       reinterpret_cast<const unsigned char*>(data.constData()),
                       static_cast<size_t>(data.size())) != 1)
    return QStringLiteral(
        "The signature of the downloaded update does not verify: the file does "
        "not come from the maker or was changed on the way.");
  return {};
}

// FileVersion starts as the dpkg-deb reader but can be replaced; while it is empty, no package
// file is accepted.
TUpdate::TUpdate() : RunningVersion(GetFileVersionNumber()), FileVersion(DebianPackageVersion) {}

// The flag is set before the wait so that a running transfer ends early. RunCheck does not look at
// it, so a check is waited for until its request returns.
TUpdate::~TUpdate() {
  stop_.store(true);
  Join();
}

void TUpdate::Join() {
  if (worker_.joinable()) worker_.join();
}

// Does nothing while another job runs. The job reports failure by leaving text in Err or by
// throwing, and an exception's text gets a prefix chosen by the finished state.
void TUpdate::Start(TUpdateState running, TUpdateState finished, void (TUpdate::*job)()) {
  const TUpdateState state = UpdateState();
  if (state != usWait && state != usChecked && state != usDownloaded) return;
  // The previous thread has to be joined even when its job is done, as assigning to a joinable
  // std::thread terminates the program. Clearing stop_ afterwards keeps an old cancel from ending
  // the new job.
  Join();
  stop_.store(false);
  SetUpdateState(running);
  worker_ = std::thread([this, finished, job] {
    Err.clear();
    try {
      (this->*job)();
    } catch (const std::exception& e) {
      Err = (finished == usDownloaded ? QStringLiteral("Error downloading update:")
                                      : QStringLiteral("Error update:")) +
            QString::fromUtf8(e.what());
    }
    // Every field of the job is written before the state moves on.
    SetUpdateState(finished);
  });
}

void TUpdate::CheckUpdate() {
  const TUpdateState state = UpdateState();
  // Tested here as well as in Start, because CurrentVersion must not change while a running check
  // reads it.
  if (state != usWait && state != usChecked && state != usDownloaded) return;
  // Sending 0 instead of the running version, such as 2403, asks as if nothing were installed.
  CurrentVersion = CheckUpdateAll ? 0 : RunningVersion;
  Start(usChecking, usChecked, &TUpdate::RunCheck);
}

void TUpdate::DownloadUpdate() { Start(usDownloading, usDownloaded, &TUpdate::RunDownload); }

// Only raises the flag: the worker still moves on to usDownloaded, with the abort text in Err.
// Once the package transfer is over and the flag has been tested, a cancel has no effect.
void TUpdate::CancelDownload() {
  if (UpdateState() == usDownloading) stop_.store(true);
}

// True when the package on disk is the one the last check announced. With 2403 running and 2404
// announced, a signed 2404 file passes; a 2403 file passes only if 2403 was announced and
// CheckUpdateAll is set.
bool TUpdate::IsUpdateFileAlreadyExists() const {
  const QString file = UpdateFile();
  if (!QFileInfo::exists(file) || !FileVersion) return false;
  QFile signature(file + QStringLiteral(".sig"));
  // The signature is verified before FileVersion gets to read the package.
  if (!signature.open(QIODevice::ReadOnly) ||
      !VerifyFileSignature(file, signature.readAll(), PublicKey).isEmpty())
    return false;
  const int version = FileVersion(file);
  return version != 0 && version == UpdateVersion &&
         (version > RunningVersion || (version == RunningVersion && CheckUpdateAll));
}

void TUpdate::RunCheck() {
  const QString separator = QStringLiteral("@#$^!");
  const QString query = QString::number(ProgType) + separator + QString::number(CurrentVersion) +
                        separator + ProductID + separator + QString::number(ProductType);
  const QString checkError = GetLangConst(QStringLiteral("cMsg287"));
  THttpClient client;
  client.UserAgent = UserAgent;
  client.ConnectTimeoutMs = 20000;
  client.ReadTimeoutMs = 30000;
  // Without an address the URL would begin with a slash, so the user gets a text that names the
  // missing setting.
  if (ProgramSite.trimmed().isEmpty()) {
    Err = QStringLiteral(
        "No update service is set: the address goes into the network settings "
        "(updateServiceAddress).");
    return;
  }
  THttpAnswer answer;
  const QString url = ProgramSite + u'/' + ServName + QStringLiteral("?arr=") +
                      RC4EncryptText(QueryKey, query, false, true, 16);
  if (const QString error = client.Get(url, answer); !error.isEmpty()) {
    Err = checkError + u' ' + error;
    return;
  }
  ParseAnswer(answer.Body);
}

// The first line of the answer decides: "-1" is an error with its text on the second line, "0"
// means no update, "1" is followed by tagged lines. Anything else leaves the general error in Err.
void TUpdate::ParseAnswer(const QByteArray& body) {
  const QString checkError = GetLangConst(QStringLiteral("cMsg287"));
  UpdateDescription.clear();
  UpdateVersion = 0;
  UpdateInfoType = -1;
  UpdateEULA.clear();
  Err = checkError;
  QStringList lines = QString::fromUtf8(body).split(u'\n');
  // Carriage returns and trailing empty lines are dropped, so an empty body, which splits into one
  // empty string, ends up with no lines and is reported as such.
  for (QString& line : lines)
    if (line.endsWith(u'\r')) line.chop(1);
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  if (lines.isEmpty()) {
    Err = checkError + u' ' + GetLangConst(QStringLiteral("cMsg288"));
    return;
  }
  const QString first = lines.at(0).trimmed();
  if (first == QLatin1String("-1")) {
    Err += lines.value(1);
    return;
  }
  if (first == QLatin1String("0")) {
    Err.clear();
    // Nothing newer: the version that was asked about counts as the announced one, and the
    // remaining lines become the description.
    UpdateVersion = CurrentVersion;
    for (qsizetype i = 1; i < lines.size(); ++i)
      UpdateDescription += lines.at(i) + QStringLiteral("\r\n");
    return;
  }
  if (first != QLatin1String("1")) return;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString line = lines.at(i).trimmed();
    const QString lower = line.toLower();
    const QString value = KeyValue(line);
    bool converted = true;
    if (lower.contains(QLatin1String("[fileforupdate]"))) {
      // The address stands on the line after the tag, so that line is consumed here and does not
      // end up in the description.
      if (i + 1 < lines.size()) UpdateDownloadURL = lines.at(++i).trimmed();
    } else if (lower.contains(QLatin1String("[version="))) {
      int version = 0;
      converted = TryStrToInt(value.trimmed(), version);
      // The first version found wins. "[versiondate=" does not match this branch, as its text
      // differs before the equals sign.
      if (converted && UpdateVersion == 0) UpdateVersion = version;
    } else if (lower.contains(QLatin1String("[versiondate="))) {
      const TDateTime date = TextToDateTime(value, false);
      converted = date != 0;
      if (converted && UpdateVersionDate == 0) UpdateVersionDate = date;
    } else if (lower.contains(QLatin1String("[site="))) {
      UpdateSite = value;
    } else if (lower.contains(QLatin1String("[infotype="))) {
      int type = 0;
      converted = TryStrToInt(value.trimmed(), type);
      // Later values replace earlier ones until a 0 arrives; from then on the 0 is kept.
      if (converted && UpdateInfoType != 0) UpdateInfoType = type;
    } else if (lower.contains(QLatin1String("[id="))) {
      int id = 0;
      converted = TryStrToInt(value.trimmed(), id);
      // The highest id is kept, also against the one held before this answer.
      if (converted && id > UpdateID) UpdateID = id;
    } else if (lower.contains(QLatin1String("[eula="))) {
      UpdateEULA = value;
    } else {
      UpdateDescription += line + QStringLiteral("\r\n");
    }
    if (!converted) {
      UpdateDescription += line + QStringLiteral("\r\n");
      ++i;
    }
  }
  Err.clear();
}

// Downloads into a ".downloading" file, verifies it there and only then gives it its final name.
// Err is set to the failure text before each step, so a bare return reports that step; it is
// cleared only at the very end.
void TUpdate::RunDownload() {
  const QString target = UpdateFile();
  const QString partial = target + QStringLiteral(".downloading");
  const QString signatureFile = target + QStringLiteral(".sig");
  Err = QStringLiteral("Unable to delete old update file ") + target;
  if (QFileInfo::exists(target) || QFileInfo::exists(signatureFile)) {
    QFile::remove(target);
    QFile::remove(signatureFile);
    // Only a package that could not be removed stops the download; a leftover signature file is
    // truncated later when the new one is written.
    if (QFileInfo::exists(target)) return;
  }
  FileLength.store(0);
  FilePos.store(0);
  Err = QStringLiteral("Unable to create stream for update file  ") + partial;
  QFile file(partial);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    Err += QStringLiteral(" Error:") + file.errorString();
    return;
  }
  TDownload download{&file, this, &stop_};
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  char curlError[CURL_ERROR_SIZE] = {};
  const QByteArray url = UpdateDownloadURL.toUtf8();
  const QByteArray agent = UserAgent.toUtf8();
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
  // Limits the first address and the redirects to web protocols, so the service's answer cannot
  // lead curl to a local file.
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 15L);
  // HTTP 1.0 has no chunked transfer, which would arrive without the length that the size check
  // below compares.
  curl_easy_setopt(curl.get(), CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, agent.constData());
  // Without this the page of a 404 answer would be written to disk as if it were the package.
  curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, 20000L);
  // A connection that stalls for a minute ends the download.
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 60L);
  // curl runs on a worker thread here, where its signal-based timeouts must stay off.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, curlError);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteChunk);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &download);
  // curl calls the progress function only with this set to 0. It also calls it about once a second
  // when no data arrives, so a cancel works on a stalled connection.
  curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, DownloadProgress);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &download);
  if (const QString authorities = CertificateAuthoritiesFile(); !authorities.isEmpty())
    curl_easy_setopt(curl.get(), CURLOPT_CAINFO, authorities.toUtf8().constData());
  Err = QStringLiteral("Error download update file.");
  const CURLcode code = curl_easy_perform(curl.get());
  curl_off_t announced = -1;
  curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  // curl reports -1 for an unknown length, which is stored as 0; a file with content then fails
  // the size comparison.
  FileLength.store(announced > 0 ? announced : 0);
  curl.reset();
  // Writes out what QFile still buffers, as the size is read from disk below.
  file.close();
  // Tested before the curl code, since a cancel also ends the transfer with an error. The partial
  // file stays and is truncated by the next download.
  if (stop_.load()) {
    Err = QStringLiteral("Download update aborted.");
    return;
  }
  if (code != CURLE_OK) {
    Err += QStringLiteral(" Error: ") +
           (download.writeFailed
                ? file.errorString()
                : QString::fromUtf8(*curlError ? curlError : curl_easy_strerror(code)));
    return;
  }
  Err = QStringLiteral("Update file was downloaded with errors.");
  if (GetFileSizeByName(partial) != FileLength.load()) return;

  // The signature beside the package: what does not verify is deleted and never kept.
  QByteArray signature;
  THttpClient client;
  client.UserAgent = UserAgent;
  THttpAnswer answer;
  if (const QString error = client.Get(UpdateDownloadURL + QStringLiteral(".sig"), answer);
      !error.isEmpty()) {
    QFile::remove(partial);
    Err = QStringLiteral("The signature of the update cannot be downloaded: ") + error;
    return;
  }
  if (const QString error = VerifyFileSignature(partial, answer.Body, PublicKey);
      !error.isEmpty()) {
    QFile::remove(partial);
    Err = error;
    return;
  }
  Err = QStringLiteral("Unable to rename %1 to %2").arg(partial, target);
  // The signature is stored before the rename, so a package under its final name already has its
  // signature beside it.
  QFile sig(signatureFile);
  if (!sig.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      sig.write(answer.Body) != answer.Body.size())
    return;
  sig.close();
  // QFile::rename does not overwrite, which is why an old package had to be gone before the
  // download began.
  if (!QFile::rename(partial, target)) return;
  Err = QStringLiteral("Update file was downloaded with errors.");
  if (IsUpdateFileAlreadyExists()) {
    Err.clear();
    return;
  }
  // Picks the clearer text for an old package: with 2404 running, a 2403 file is named as too old.
  // A newer file that is not the announced version keeps the general text.
  const int version = FileVersion ? FileVersion(target) : 0;
  if (RunningVersion >= version)
    Err = QStringLiteral("Downloaded update file version ") + VersionToText(version, true) +
          QStringLiteral(" is equal or less than current program version.");
}

}  // namespace kp
