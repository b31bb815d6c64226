// The notification centre against a private session bus with a stand-in notification service:
// a notification goes out titled with the program title; without a service there is no centre,
// and without a centre a notification gives nothing.
#include "maintenance/NotificationCenter.h"

#include "foundation/UserInteraction.h"
#include "maintenance/MaintenanceContext.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

namespace kp {
namespace {

// Answers Notify with the next number and keeps the summary and body of each call.
class TFakeNotifications : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  // Only Notify is answered; returning false leaves every other method call to QtDBus as
  // unhandled.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QLatin1String("Notify")) return false;
    const QList<QVariant> arguments = message.arguments();
    {
      // Calls arrive on the service's own thread while the test reads through Shown(), so both
      // sides take the lock. The inner block releases it before the reply goes out.
      std::lock_guard lock(lock_);
      // In the desktop notification interface, arguments 3 and 4 of Notify are the summary and the
      // body. value() gives an empty QVariant for a missing argument, so a short call is recorded
      // as empty text instead of reading past the list.
      shown.append(arguments.value(3).toString() + u'|' + arguments.value(4).toString());
    }
    // Notify returns an unsigned 32-bit number, hence 7u and not 7: a signed reply would have
    // another D-Bus type.
    connection.send(message.createReply(QVariant::fromValue(7u)));
    return true;
  }
  QStringList Shown() {
    std::lock_guard lock(lock_);
    return shown;
  }

 private:
  std::mutex lock_;
  QStringList shown;
};

TEST(NotificationCenterTest, ANotificationGoesToTheDesktopsServiceWithTheProgramTitle) {
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
    GTEST_SKIP() << "dbus-daemon is not installed";
  EXPECT_EQ(ShowNotification(QStringLiteral("no centre")), 0u);
  int argc = 1;
  char name[] = "NotificationCenterTest";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);

  QProcess daemon;
  // With --nofork the daemon stays the direct child of QProcess, so the kill() at the end reaches
  // it. Its address comes on standard output, where readLine() picks it up.
  daemon.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
  ASSERT_TRUE(daemon.waitForStarted(10000));
  ASSERT_TRUE(daemon.waitForReadyRead(10000));
  const QByteArray address = daemon.readLine().trimmed();
  ASSERT_FALSE(address.isEmpty());
  qputenv("DBUS_SESSION_BUS_ADDRESS", address);

  // No service on the bus yet: no centre.
  EXPECT_EQ(TNotificationCenter::Create(), nullptr);

  // The test runs no event loop on its own thread, so a service living there would not get the
  // calls queued for it.
  QThread serviceThread;
  serviceThread.start();
  TFakeNotifications service;
  service.moveToThread(&serviceThread);
  QDBusConnection server =
      QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("service"));
  // The object is registered before the name, so whoever finds the name on the bus also finds
  // something that answers.
  ASSERT_TRUE(
      server.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service));
  ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));

  std::unique_ptr<TNotificationCenter> centre = TNotificationCenter::Create();
  ASSERT_NE(centre, nullptr);
  SetProgramTitle(QStringLiteral("Kestrelpad"));
  InstallMaintenanceContext({nullptr, nullptr, centre.get()});
  EXPECT_EQ(ShowNotification(QStringLiteral("Print Server (Desktop) has started.")), 7u);
  // The context holds only a raw pointer to the centre, so it is emptied before the centre is
  // destroyed.
  InstallMaintenanceContext({});
  EXPECT_EQ(service.Shown(),
            QStringList{QStringLiteral("Kestrelpad|Print Server (Desktop) has started.")});

  // The object leaves the bus and its connection closes before the thread stops, so no call can
  // arrive for a service that is going away.
  server.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
  QDBusConnection::disconnectFromBus(QStringLiteral("service"));
  serviceThread.quit();
  serviceThread.wait();
  daemon.kill();
  daemon.waitForFinished();
}

}  // namespace
}  // namespace kp
