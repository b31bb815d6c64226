// The readiness reports to systemd, received on a datagram socket of the test.
#include "platform/service/ServiceNotify.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace kp {
namespace {

// Sets $NOTIFY_SOCKET for one test and restores it.
class NotifySocketVariable {
 public:
  explicit NotifySocketVariable(const QByteArray& value)
      : had_(qEnvironmentVariableIsSet("NOTIFY_SOCKET")), old_(qgetenv("NOTIFY_SOCKET")) {
    // Null and empty differ here: null removes the variable, while "" leaves it set with no value.
    if (value.isNull())
      qunsetenv("NOTIFY_SOCKET");
    else
      qputenv("NOTIFY_SOCKET", value);
  }
  ~NotifySocketVariable() {
    if (had_)
      qputenv("NOTIFY_SOCKET", old_);
    else
      qunsetenv("NOTIFY_SOCKET");
  }

 private:
  // Kept apart from old_, so that a variable that was not set is removed again and not left behind
  // empty.
  bool had_;
  QByteArray old_;
};

// A bound datagram socket in the place of systemd's; name as $NOTIFY_SOCKET spells it.
class Listener {
 public:
  explicit Listener(const QByteArray& name) : fd_(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name has to fit sun_path, which holds 108 bytes on Linux.
    std::memcpy(address.sun_path, name.constData(), name.size());
    // A leading '@' stands for a null byte, which puts the name in Linux's abstract namespace,
    // without a file.
    if (name.startsWith('@')) address.sun_path[0] = '\0';
    // Each byte of an abstract name counts, so a null at the end would change it; a path includes
    // its final null. "@ab" adds 3 to the offset, "/ab" adds 4.
    const socklen_t length =
        offsetof(sockaddr_un, sun_path) + name.size() + (name.startsWith('@') ? 0 : 1);
    bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  }
  ~Listener() {
    if (fd_ >= 0) close(fd_);
  }
  bool Bound() const { return bound_; }
  // The next datagram, or null when none is waiting.
  QByteArray Receive() const {
    char buffer[4096];
    // MSG_DONTWAIT makes an empty queue return -1 at once, where a plain recv would hang the test.
    const ssize_t got = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    return got < 0 ? QByteArray() : QByteArray(buffer, got);
  }

 private:
  int fd_;
  bool bound_ = false;
};

TEST(ServiceNotifyTest, ReportsArriveAsOneDatagramEach) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A socket file and an abstract name; the process id keeps the latter apart from that of a test
  // running at the same time.
  const QByteArray names[] = {QFile::encodeName(dir.filePath("notify")),
                              "@kp-notify-test-" + QByteArray::number(getpid())};
  for (const QByteArray& name : names) {
    const Listener listener(name);
    ASSERT_TRUE(listener.Bound()) << name.constData();
    const NotifySocketVariable variable(name);
    EXPECT_TRUE(NotifyServiceManager("READY=1")) << name.constData();
    EXPECT_TRUE(NotifyServiceManager("STATUS=Listening on 127.0.0.1:42104"));
    // Both reports were sent before the first read, so this also shows that they are neither
    // joined nor reordered.
    EXPECT_EQ(listener.Receive(), "READY=1");
    EXPECT_EQ(listener.Receive(), "STATUS=Listening on 127.0.0.1:42104");
    EXPECT_TRUE(listener.Receive().isNull());
  }
}

TEST(ServiceNotifyTest, WithoutAListeningManagerNothingIsSent) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Not set, empty, neither a path nor an abstract name, '@' without a name, a path without a
  // socket, and a path of 201 bytes, too long for sun_path.
  const QByteArray values[] = {QByteArray(),
                               "",
                               "relative/notify",
                               "@",
                               QFile::encodeName(dir.filePath("nobody-listens")),
                               '/' + QByteArray(200, 'x')};
  for (const QByteArray& value : values) {
    const NotifySocketVariable variable(value);
    EXPECT_FALSE(NotifyServiceManager("READY=1")) << value.constData();
  }
}

TEST(ServiceNotifyTest, AManagerThatDoesNotReadNeverBlocksTheService) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray name = QFile::encodeName(dir.filePath("notify"));
  const Listener listener(name);
  ASSERT_TRUE(listener.Bound());
  const NotifySocketVariable variable(name);
  // The receive queue fills after some datagrams; a blocking send would hang here.
  int sent = 0;
  while (sent < 100000 && NotifyServiceManager("STATUS=" + QByteArray(1000, 'x'))) ++sent;
  // Staying below the bound means that a send returned false when the queue was full.
  EXPECT_LT(sent, 100000);
  // The 7 bytes of "STATUS=" and 1000 more: the datagrams that were accepted arrive whole.
  EXPECT_EQ(listener.Receive().size(), 1007);
}

}  // namespace
}  // namespace kp
