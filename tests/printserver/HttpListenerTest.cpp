// The listening side of the HTTP servers: a connection whose peer takes none of the answer
// fails its write instead of holding its thread (and the server's stop) for good.
#include "foundation/TcpSocket.h"
#include "printserver/http/HttpConnectionLimit.h"
#include "printserver/http/HttpListener.h"
#include "support/HttpKit.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

namespace kp {
namespace {

TEST(HttpListenerTest, AnAnswerThePeerDoesNotTakeFailsAfterTheSendTimeout) {
  THttpConnectionLimit limit(4);
  constexpr int kTimeoutMs = 300;
  THttpListener listener(&limit, kTimeoutMs);
  int code = 0;
  ASSERT_EQ(listener.Listen(QStringLiteral("127.0.0.1"), 0, code), QString());
  const int client = test::ConnectLoopback(listener.Port());
  ASSERT_GE(client, 0);
  QString peer = QStringLiteral("unset");
  const int handle = listener.Next(5000, -1, &peer);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(peer, QString()) << "the loopback is counted as no peer of its own";
  TTcpConnection connection(handle);
  const auto start = std::chrono::steady_clock::now();
  // Far more than the socket buffers of both ends hold.
  EXPECT_FALSE(connection.Write(QByteArray(64 * 1024 * 1024, 'x')));
  // A call that got some bytes out waits once more.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10 * kTimeoutMs));
  ::close(client);
}

}  // namespace
}  // namespace kp
