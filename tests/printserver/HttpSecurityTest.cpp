// The rules of the HTTP servers on their own: which peer addresses and Host values are this
// machine's loopback, and which requests a keyless caller may make. The real servers are run
// against them in RestApiTest and PrintServerControlTest; a peer on another machine only where
// the test can make network namespaces.
#include "printserver/http/HttpRequestReader.h"
#include "printserver/http/HttpSecurity.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

TEST(HttpSecurityTest, LoopbackAddressesAndHosts) {
  struct Case {
    const char* text;
    bool loopback;
  };
  const Case addresses[] = {
      {"127.0.0.1", true},  {"127.255.3.4", true},
      {"::1", true},        {"::ffff:127.0.0.9", true},
      {"192.0.2.2", false}, {"10.0.0.1", false},
      {"128.0.0.1", false}, {"::ffff:192.0.2.2", false},
      {"::2", false},       {"localhost", false},
      {"", false},          {"127.1", false},
  };
  for (const Case& c : addresses)
    EXPECT_EQ(IsLoopbackAddress(QString::fromLatin1(c.text)), c.loopback) << c.text;
  const Case hosts[] = {
      {"localhost", true},
      {"LOCALHOST:42103", true},
      {"127.0.0.1", true},
      {"127.3.4.5:1", true},
      {"[::1]", true},
      {"[::1]:42103", true},
      {"printer.example", false},
      {"localhost.example", false},
      {"127.0.0.1.example", false},
      {"127.0.0.1:", false},
      {"127.0.0.1:abc", false},
      {"127.0.0.1:99999", false},
      {"localhost:42103x", false},
      {"[::1", false},
      {"::1", false},
      {"[127.0.0.1]", false},
      {"[::1]x", false},
      {"", false},
      {"[::2]:80", false},
      {"192.0.2.1:42103", false},
  };
  for (const Case& c : hosts)
    EXPECT_EQ(IsLoopbackHost(QString::fromLatin1(c.text)), c.loopback) << c.text;
}

TEST(HttpSecurityTest, AKeylessCallerIsAProgramOfThisMachine) {
  struct Case {
    const char* what;
    bool peerIsLoopback;
    QStringList headers;
    bool local;
  };
  const Case cases[] = {
      {"loopback, Host of loopback", true, {"Host: 127.0.0.1:42103"}, true},
      {"a peer on another machine", false, {"Host: 127.0.0.1:42103"}, false},
      {"a peer on another machine by its own address", false, {"Host: 192.0.2.1:42103"}, false},
      {"no Host", true, {}, false},
      {"another site's name", true, {"Host: printer.example"}, false},
      {"Origin", true, {"Host: localhost", "Origin: null"}, false},
      {"a Referer of this server",
       true,
       {"Host: localhost:42103", "Referer: http://LOCALHOST:42103/api/v2/docs"},
       true},
      {"a Referer of another port",
       true,
       {"Host: localhost:42103", "Referer: http://localhost:421030/"},
       false},
      {"an empty Referer", true, {"Host: localhost", "Referer: "}, true},
      {"Sec-Fetch-Site none", true, {"Host: localhost", "Sec-Fetch-Site: none"}, true},
      {"Sec-Fetch-Site same-site", true, {"Host: localhost", "Sec-Fetch-Site: same-site"}, false},
      // HAProxy on this machine: the peer is the loopback for every client it passes on.
      {"a client of a proxy", true, {"Host: 127.0.0.1", "X-Forwarded-For: 192.0.2.7"}, false},
      {"a client of a proxy, standard header",
       true,
       {"Host: localhost", "Forwarded: for=192.0.2.7"},
       false},
  };
  for (const Case& c : cases) {
    THttpRequest request;
    request.headers = c.headers;
    EXPECT_EQ(IsLocalProgram(c.peerIsLoopback, request), c.local) << c.what;
  }
  // The control port takes a request without Host (it carries the token): no page sends one.
  EXPECT_FALSE(MayComeFromAPage(THttpRequest()));
}

}  // namespace
}  // namespace kp
