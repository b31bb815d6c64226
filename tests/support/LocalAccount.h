// A second local account for a test: a system account of a name no one else has, made with
// useradd and removed with userdel when the object goes. Making one needs root; without it the
// account reports why and tests skip (or fail under CI=true).
#pragma once

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>

namespace kp::test {

class TLocalAccount {
 public:
  // groups: supplementary groups that exist on the machine.
  explicit TLocalAccount(const QStringList& groups = {}) {
    static std::atomic<int> made{0};
    name_ = QStringLiteral("kpt%1x%2").arg(::getpid()).arg(made++);
    if (::geteuid() != 0) {
      reason_ = QStringLiteral("a local account can be made by root only");
      return;
    }
    QStringList arguments{QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                          QStringLiteral("--user-group"), QStringLiteral("--shell"),
                          QStringLiteral("/usr/sbin/nologin")};
    if (!groups.isEmpty()) arguments << QStringLiteral("--groups") << groups.join(u',');
    arguments << name_;
    QProcess useradd;
    useradd.start(QStringLiteral("useradd"), arguments);
    if (!useradd.waitForFinished(60000) || useradd.exitCode() != 0) {
      reason_ = QStringLiteral("useradd failed: ") +
                QString::fromLocal8Bit(useradd.readAllStandardError()).trimmed();
      return;
    }
    const passwd* pw = ::getpwnam(name_.toLocal8Bit().constData());
    if (!pw) {
      reason_ = QStringLiteral("the account made is not found");
      return;
    }
    uid_ = pw->pw_uid;
    gid_ = pw->pw_gid;
    made_ = true;
  }
  TLocalAccount(const TLocalAccount&) = delete;
  TLocalAccount& operator=(const TLocalAccount&) = delete;
  ~TLocalAccount() {
    if (made_) QProcess::execute(QStringLiteral("userdel"), {name_});
  }

  bool IsMade() const { return made_; }
  const QString& Reason() const { return reason_; }
  const QString& Name() const { return name_; }
  uid_t Uid() const { return uid_; }
  gid_t Gid() const { return gid_; }

 private:
  QString name_;
  QString reason_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool made_ = false;
};

}  // namespace kp::test
