// The desktop's notification centre (the freedesktop notification service on the session bus):
// short messages that the desktop shows beside the running programs.
#pragma once

#include <QString>

#include <memory>

namespace kp {

class TNotificationCenter {
 public:
  // None when the session has no notification service.
  static std::unique_ptr<TNotificationCenter> Create();

  // Presents the notification; its number, 0 when it could not be presented.
  unsigned Present(const QString& title, const QString& body);

 private:
  TNotificationCenter() = default;
};

// A notification titled with the program title, presented by the run's notification centre;
// its number, 0 without a centre or when it failed.
unsigned ShowNotification(const QString& text);

}  // namespace kp
