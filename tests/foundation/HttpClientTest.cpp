/*
 * Runs downloads against small servers inside the test process, over http and https and through a
 * local proxy, so no outside network is needed. A handler chooses the reply for each request and
 * the server records what arrived, so the tests compare the client's result with the actual
 * traffic. DownloadToStream returns an empty text on success and otherwise the error, in which
 * case the target is left empty.
 */
#include "NetTestSupport.h"

#include <cstdlib>

namespace kp {
namespace {

using test::HttpReply;
using test::HttpRequest;

class HttpClientTest : public NetTest {};

// Sets an environment variable for the span of a scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  ~ScopedVariable() { unsetenv(name_); }

 private:
  // Only the pointer is stored, so the name must outlive the object.
  const char* name_;
};

TEST_F(HttpClientTest, DownloadFollowsRedirectsWithTheProgramHeaders) {
  auto server = Serve([](const HttpRequest& request) {
    if (request.target == "/pictures/old.png") return HttpReply::Redirect("/pictures/new.png");
    if (request.target == "/pictures/new.png") return HttpReply::Text("PNG bytes");
    return HttpReply::Text({}, 404, "Not Found");
  });
  // The old content shows that a download replaces the target rather than adding to it.
  QByteArray target = "left over";
  const QString url = Url(*server) + "\\pictures\\old.png";
  ASSERT_EQ(DownloadToStream(target, url, nullptr, 5000, 5000, false, "LabelAgent/2.0"), "");
  EXPECT_EQ(target, "PNG bytes");

  const auto requests = server->Requests();
  // One request for the old address and one for the redirect's target; the loop below makes sure
  // that the second carries the same headers.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/pictures/old.png");  // backslashes sent as '/'
  for (const HttpRequest& request : requests) {
    EXPECT_EQ(request.version, "HTTP/1.0");
    EXPECT_EQ(request.Header("user-agent"), "LabelAgent/2.0");
    EXPECT_EQ(request.Header("accept"), "*/*");
  }

  // A refused request returns the status line as its error, and the bytes of the earlier download
  // are cleared.
  EXPECT_EQ(DownloadToStream(target, Url(*server, "/missing"), nullptr, 5000, 5000, false, {}),
            "HTTP/1.1 404 Not Found");
  EXPECT_TRUE(target.isEmpty());
}

TEST_F(HttpClientTest, ProxySettingsDecideTheRoute) {
  auto origin = Serve([](const HttpRequest&) { return HttpReply::Text("through"); });
  test::LocalHttpProxy proxy;
  // The environment's proxy is never used: only the program's settings count.
  const ScopedVariable environmentProxy("http_proxy", "http://127.0.0.1:1");

  TProxyParams settings;
  settings.Server = "127.0.0.1";
  settings.Port = static_cast<quint32>(proxy.Port());
  settings.Username = "label";
  // The colon in the password is deliberate: Basic credentials are split at the first colon, so
  // "label:pa:ss" still means the user "label".
  settings.Password = "pa:ss";
  settings.BasicAuthentication = true;
  QByteArray target;
  const QString url = Url(*origin, "/file.txt");

  // The settings are filled in but switched off, so their mere presence must not lead to the
  // proxy.
  settings.UseProxy = false;  // off: a direct request
  ASSERT_EQ(DownloadToStream(target, url, &settings, 5000, 5000, false, {}), "");
  EXPECT_TRUE(proxy.Requests().empty());

  settings.UseProxy = true;
  ASSERT_EQ(DownloadToStream(target, url, &settings, 5000, 5000, false, {}), "");
  EXPECT_EQ(target, "through");
  const auto proxied = proxy.Requests();
  ASSERT_EQ(proxied.size(), 1u);
  // A proxy gets the full address in the request line, where a server gets only the path.
  EXPECT_EQ(proxied[0].target, url.toStdString());
  EXPECT_EQ(proxied[0].Header("proxy-authorization"),
            "Basic " + QByteArray("label:pa:ss").toBase64().toStdString());
  // One direct request and one passed on by the proxy: the second answer came from the origin too.
  EXPECT_EQ(origin->Requests().size(), 2u);
}

TEST_F(HttpClientTest, RetryOnlyUpgradesToHttpsAndStartsEmpty) {
  // Plain http gets a body cut short; https gets the whole answer.
  auto server = Serve([](const HttpRequest& request) {
    if (!request.tls) {
      HttpReply cut = HttpReply::Text("partial");
      // 100 bytes are announced but only the 7 of "partial" follow, so the client must notice the
      // early end and fail.
      cut.declaredLength = 100;
      return cut;
    }
    if (request.target == "/broken") return HttpReply::Text({}, 500, "Internal Server Error");
    return HttpReply::Text("complete over https");
  });
  QByteArray target;

  // http fails and is tried once more over https: only the second body is kept.
  ASSERT_EQ(DownloadToStream(target, Url(*server, "/label.ktpl"), nullptr, 5000, 5000, true, {}),
            "");
  EXPECT_EQ(target, "complete over https");
  auto requests = server->Requests();
  // Exactly two requests, the clear one first; the retry happens once and only changes the
  // protocol.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].tls);
  EXPECT_TRUE(requests[1].tls);

  // Without the retry flag the failure stands, and nothing of the cut body is handed on.
  EXPECT_FALSE(DownloadToStream(target, Url(*server, "/label.ktpl"), nullptr, 5000, 5000, false, {})
                   .isEmpty());
  EXPECT_TRUE(target.isEmpty());

  // A failing https download is not repeated in the clear.
  EXPECT_EQ(
      DownloadToStream(target, Url(*server, "/broken", "https"), nullptr, 5000, 5000, true, {}),
      "HTTP/1.1 500 Internal Server Error");
  requests = server->Requests();
  // Two requests from the first download, one without the retry flag and one to "/broken". A fifth
  // would be a repeat of the failed https request.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_TRUE(requests[3].tls);
}

TEST_F(HttpClientTest, HttpsServersMustShowATrustedCertificate) {
  auto server = Serve([](const HttpRequest&) { return HttpReply::Text("secret"); });
  QByteArray target;
  ASSERT_EQ(DownloadToStream(target, Url(*server, "/", "https"), nullptr, 5000, 5000, false, {}),
            "");
  EXPECT_EQ(target, "secret");

  const test::TestCertificate stranger(Path("stranger.pem").toStdString());
  // The server has not changed, but the client now relies on an unrelated certificate, so the
  // address that worked above has to be refused.
  SetCertificateAuthoritiesFile(Path("stranger.pem"));
  EXPECT_FALSE(DownloadToStream(target, Url(*server, "/", "https"), nullptr, 5000, 5000, false, {})
                   .isEmpty());
  EXPECT_TRUE(target.isEmpty());
  EXPECT_EQ(server->Requests().size(), 1u);  // the request never reached the server
}

TEST_F(HttpClientTest, TransportFailureGivesItsMessage) {
  // A server is started and stopped just to learn a port number on which nothing listens any more.
  int closedPort = 0;
  {
    test::LocalHttpServer server([](const HttpRequest&) { return HttpReply::Text({}); });
    closedPort = server.Port();
  }
  THttpClient client;
  THttpAnswer answer;
  const QString error = client.Get(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort), answer);
  EXPECT_FALSE(error.isEmpty());
  // Status 0 means that no HTTP answer arrived, unlike an error status sent by a server.
  EXPECT_EQ(answer.Status, 0);
}

}  // namespace
}  // namespace kp
