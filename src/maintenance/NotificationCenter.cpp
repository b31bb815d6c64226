/*
 * Shows desktop notifications over D-Bus. Create gives an object only when the session bus answers
 * and the service runs or can be activated. ShowNotification takes the installed centre and has
 * Present send the message; a missing centre or an exception becomes 0.
 */
#include "maintenance/NotificationCenter.h"

#include "foundation/UserInteraction.h"
#include "maintenance/MaintenanceContext.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>

namespace kp {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

std::unique_ptr<TNotificationCenter> TNotificationCenter::Create() {
  // Without a session bus to find, asking for one could start a bus of its own (autolaunch).
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  // A missing address is accepted when the bus socket exists in the runtime folder, for example
  // /run/user/1000/bus.
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
      (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus"))))
    return nullptr;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return nullptr;
  const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(kService);
  // A service that is only activatable starts with the first notification.
  const QDBusReply<QStringList> activatable =
      bus.interface()->call(QStringLiteral("ListActivatableNames"));
  const bool available = (registered.isValid() && registered.value()) ||
                         (activatable.isValid() && activatable.value().contains(kService));
  if (!available) return nullptr;
  return std::unique_ptr<TNotificationCenter>(new TNotificationCenter);
}

unsigned TNotificationCenter::Present(const QString& title, const QString& body) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Notifications"),
                                     kService, QStringLiteral("Notify"));
  // Notify fixes the order and types of these arguments, so the 0 must be unsigned. It means that
  // no earlier notification is replaced; -1 leaves the display time to the desktop.
  call << title << 0u << QString() << title << body << QStringList() << QVariantMap() << -1;
  // Blocks the caller for up to five seconds.
  const QDBusReply<unsigned> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
  return reply.isValid() ? reply.value() : 0u;
}

unsigned ShowNotification(const QString& text) {
  try {
    TNotificationCenter* centre = MaintenanceContext().Notifications;
    return centre ? centre->Present(ProgramTitle(), text) : 0u;
  } catch (...) {
    return 0;
  }
}

}  // namespace kp
