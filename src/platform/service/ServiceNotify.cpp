#include "platform/service/ServiceNotify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace kp {

bool NotifyServiceManager(const QByteArray& state) {
  if (state.isEmpty()) return false;
  try {
    const QByteArray name = qgetenv("NOTIFY_SOCKET");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socklen_t length = offsetof(sockaddr_un, sun_path);
    if (name.startsWith('@')) {
      // An abstract name: a leading NUL, then the name without a terminating one.
      if (name.size() < 2 || static_cast<size_t>(name.size()) > sizeof address.sun_path)
        return false;
      std::memcpy(address.sun_path + 1, name.constData() + 1, name.size() - 1);
      length += name.size();
    } else if (name.startsWith('/')) {
      if (static_cast<size_t>(name.size()) >= sizeof address.sun_path) return false;
      std::memcpy(address.sun_path, name.constData(), name.size());
      length += name.size() + 1;
    } else {
      return false;
    }
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ssize_t sent;
    do {
      sent = sendto(fd, state.constData(), state.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                    reinterpret_cast<const sockaddr*>(&address), length);
    } while (sent < 0 && errno == EINTR);
    close(fd);
    return sent == state.size();
  } catch (...) {
    // Only an allocation can fail here; a report that cannot be sent is not the caller's error.
    return false;
  }
}

}  // namespace kp
