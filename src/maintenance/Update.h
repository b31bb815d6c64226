// The update engine: asks the maker's update service for a newer version and downloads its
// package, each job on a worker thread of its own. It shows and asks nothing: the windows poll
// its state and read its fields once the state has moved on. A downloaded package counts only
// when its Ed25519 signature (the file "<address>.sig" beside it) verifies with the public key
// of the settings; nothing unverified is kept as a finished download.
#pragma once

#include "foundation/Conversions.h"

#include <QString>

#include <atomic>
#include <functional>
#include <thread>

namespace kp {

enum TUpdateState : std::uint8_t { usWait, usChecking, usChecked, usDownloading, usDownloaded };

class TUpdate {
 public:
  TUpdate();
  ~TUpdate();  // a running job is told to stop and waited for
  TUpdate(const TUpdate&) = delete;
  TUpdate& operator=(const TUpdate&) = delete;

  // Each does nothing unless the state is usWait, usChecked or usDownloaded.
  void CheckUpdate();
  void DownloadUpdate();
  // Valid while a download runs: it stops and ends with "Download update aborted.".
  void CancelDownload();
  // The package of UpdateVersion is downloaded already, its signature verifies, and it is newer
  // than the running program (or as new, with CheckUpdateAll).
  bool IsUpdateFileAlreadyExists() const;

  // Results of a job may be read once the state has left usChecking or usDownloading.
  TUpdateState UpdateState() const { return state_.load(std::memory_order_acquire); }
  // A caller that has handled a finished job sets usWait.
  void SetUpdateState(TUpdateState state) { state_.store(state, std::memory_order_release); }

  int ProgType = 0;
  QString ProgramSite;
  QString UpdateDownloadURL;
  QString ProductID;
  int ProductType = 0;
  bool CheckUpdateAll = false;
  QString Err;
  bool WasUpdateQuestion = false;
  bool IsAutoUpdate = true;
  int CurrentVersion = 0;
  int UpdateVersion = 0;
  TDateTime UpdateVersionDate = 0;
  QString UpdateDescription;
  QString UpdateSite;
  int UpdateInfoType = -1;
  qint64 UpdateID = 0;
  QString UpdateEULA;
  QString ServName = QStringLiteral("updates.php");
  QString UserAgent = QStringLiteral("Kestrelpad");
  // The key of the query value (the service uses the same) and the public key of the packages
  // (Base64 of the 32 bytes of an Ed25519 key).
  QString QueryKey;
  QString PublicKey;
  QString UpdateFilePath;  // with a trailing '/'
  QString UpdateFileName;
  std::atomic<qint64> FileLength{0};
  std::atomic<qint64> FilePos{0};
  // The running program's version number, and how a package's version number is read (0: none);
  // tests set them.
  int RunningVersion;
  std::function<int(const QString& fileName)> FileVersion;

  // The check's answer, parsed into the fields (the job's step after the request).
  void ParseAnswer(const QByteArray& body);
  QString UpdateFile() const { return UpdateFilePath + UpdateFileName; }

 private:
  void Start(TUpdateState running, TUpdateState finished, void (TUpdate::*job)());
  void RunCheck();
  void RunDownload();
  void Join();

  std::atomic<TUpdateState> state_{usWait};
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

// The package's version number read by dpkg-deb (its Version field "major.minor..." as major
// × 100 + minor); 0 when it has none.
int DebianPackageVersion(const QString& fileName);

// Whether `signature` (64 bytes, raw or Base64) is the Ed25519 signature of the file with the
// public key (Base64 of 32 bytes). Error text, empty when it verifies.
QString VerifyFileSignature(const QString& fileName, const QByteArray& signature,
                            const QString& publicKey);

// The file name of the package of a version year: "Kestrelpad_" + year + "_setup.deb".
QString UpdatePackageName(const QString& versionYear);

}  // namespace kp
