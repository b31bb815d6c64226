/*
 * Checks the connection tests and the support upload against local servers set up by NetTest. A
 * test starts a server with a canned handler, points the parameters at its address, calls the
 * function, then compares the returned text with the requests the server recorded. The connection
 * tests return an empty string for success and the reason otherwise, while the upload returns a
 * TResult with an error or a value. Log text is read last, because LogText stops the writer.
 */
#include "NetTestSupport.h"

#include "foundation/Crypto.h"
#include "foundation/LangConst.h"
#include "foundation/NetServices.h"

#include <QUrlQuery>

#include <atomic>
#include <string>

namespace kp {
namespace {

using test::HttpReply;
using test::HttpRequest;

class NetServicesTest : public NetTest {
 protected:
  // The port number is taken before the local server is destroyed at the end of the function, so
  // the caller gets a port that was just in use and no longer has this server behind it.
  static int ClosedPort() {
    test::LocalHttpServer server([](const HttpRequest&) { return HttpReply::Text({}); });
    return server.Port();
  }
};

// Even a 200 answer counts as a failure here and comes back as its status line. The 404 for other
// paths makes a wrong request path show up in the same way.
TEST_F(NetServicesTest, PrintServerTestAcceptsOnly204) {
  auto server = Serve([](const HttpRequest& request) {
    if (request.target == "/test") return HttpReply::Text({}, 204, "No Content");
    return HttpReply::Text({}, 404, "Not Found");
  });
  EXPECT_EQ(GetLocalAPIServerURL(42104), "http://127.0.0.1:42104");
  EXPECT_EQ(TestPrintServerConnection(static_cast<quint32>(server->Port())), "");
  ASSERT_EQ(server->Requests().size(), 1u);
  EXPECT_EQ(server->Requests()[0].target, "/test");
  EXPECT_EQ(server->Requests()[0].Header("x-control-token"), "");
  // The control token goes with the request when the caller has it.
  EXPECT_EQ(TestPrintServerConnection(static_cast<quint32>(server->Port()), "c0ffee"), "");
  ASSERT_EQ(server->Requests().size(), 2u);
  EXPECT_EQ(server->Requests()[1].Header("x-control-token"), "c0ffee");

  auto other = Serve([](const HttpRequest&) { return HttpReply::Text("{}", 200, "OK"); });
  EXPECT_EQ(TestPrintServerConnection(static_cast<quint32>(other->Port())), "HTTP/1.1 200 OK");

  const QString noService = QStringLiteral(
      "No connection to the service \"Kestrelpad26 - Print Server\".\r\n"
      "Possible causes:\r\n- The \"Kestrelpad26 - Print Server\" service is not "
      "running.\r\n\r\nPossible solutions:\r\n- Start the service using the button "
      "with the triangle icon (tooltip: \"Install and start Print Server\").");
  EXPECT_EQ(TestPrintServerConnection(static_cast<quint32>(ClosedPort())), noService);
}

TEST_F(NetServicesTest, InternetCheckAsksTheSiteAndLogs) {
  // Captured by reference, so one server can be switched from up to down between calls; it is
  // declared before the server so that it outlives the handler.
  bool siteUp = true;
  auto site = Serve([&siteUp](const HttpRequest& request) {
    if (siteUp && request.target == "/forCheckingInternetFromKestrelpad")
      return HttpReply::Text("ok");
    return HttpReply::Text({}, 503, "Service Unavailable");
  });
  TNetParams net;
  net.UserAgent = "CheckAgent";
  // The address ends with a slash while the handler compares the whole target, so a doubled slash
  // in the joined address would get the 503 answer.
  net.SiteAddress = Url(*site) + "/";
  EXPECT_EQ(CheckInternetConnection(net, nullptr, 2000, 2000), "");
  EXPECT_EQ(site->Requests()[0].Header("user-agent"), "CheckAgent");
  siteUp = false;
  EXPECT_EQ(CheckInternetConnection(net, nullptr, 2000, 2000), "HTTP/1.1 503 Service Unavailable");
  net.SiteAddress.clear();
  EXPECT_EQ(CheckInternetConnection(net, nullptr, 2000, 2000),
            "The address of the web site is not set.");

  const QString log = LogText();
  // Three calls, three start lines: the call without an address is logged too, although it has no
  // site to ask.
  EXPECT_EQ(log.count("INFO  Checking Internet connection... "), 3);
  EXPECT_TRUE(log.contains("INFO  Internet connection check completed: OK"));
  EXPECT_TRUE(log.contains(
      "ERROR  Internet connection check completed: Error=HTTP/1.1 503 Service Unavailable"));
}

// Adds an archive on disk and a replaceable upload service. The space in the archive's name also
// puts the encoding of the query and of the multipart header to the test.
class SupportUploadTest : public NetServicesTest {
 protected:
  void SetUp() override {
    // The base set-up comes first: it creates the certificate that Serve needs and opens the log.
    NetServicesTest::SetUp();
    archive = Path("support 2026.zip");
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The space after \x04 ends the escape; without it the "a" of "archive" would be read as
    // another hex digit.
    file.write("PK\x03\x04 archive bytes");
  }
  // A web service whose upload answers `answer`.
  void StartService(std::string answer) {
    // The answer is captured by value because the parameter is gone when the requests arrive. The
    // assignment also destroys an earlier server, so the address has to be taken again afterwards.
    server = Serve([answer](const HttpRequest&) { return HttpReply::Text(answer); });
    net.WebServiceAddress = Url(*server, {}, "https");
  }

  QString archive;
  TNetParams net;
  std::unique_ptr<test::LocalHttpServer> server;
};

TEST_F(SupportUploadTest, SendsTheArchiveOverHttpsWithItsIdentification) {
  StartService("OK\r\n ticket-42 \r\n");
  const TResult result = UploadSupportArchive(archive, net, nullptr, "de");
  ASSERT_TRUE(result.IsOk()) << result.ErrS.toStdString();
  EXPECT_EQ(result.Val.toString(), "ticket-42");

  // A copy of the list, which the reference below points into.
  const auto requests = server->Requests();
  ASSERT_EQ(requests.size(), 1u);
  const HttpRequest& request = requests[0];
  EXPECT_TRUE(request.tls);
  EXPECT_EQ(request.method, "POST");
  ASSERT_EQ(request.target.rfind("/upload.php?", 0), 0u) << request.target;
  // "/upload.php?" is 12 characters long, so the rest is the bare query.
  const QUrlQuery query(QString::fromStdString(request.target.substr(12)));
  EXPECT_EQ(query.queryItemValue("uilang"), "de");
  QString identification;
  // The value is taken still percent-encoded, so that URLDecodeText does the decoding and a second
  // pass cannot damage it.
  ASSERT_TRUE(URLDecodeText(query.queryItemValue("arr", QUrl::FullyEncoded), identification));
  const QStringList fields = identification.split(QStringLiteral("|#~#|"));
  ASSERT_EQ(fields.size(), 4) << query.queryItemValue("arr").toStdString();
  EXPECT_EQ(fields[0], SupportInstallationId());
  // The second field is derived from the first, the first eight hex digits of its MD5, so the two
  // can be checked against each other.
  EXPECT_EQ(fields[1], MD5Hex(fields[0]).left(8));
  EXPECT_EQ(fields[2], "support 2026.zip");
  EXPECT_EQ(fields[3], SupportMachineId());
  EXPECT_NE(request.Header("content-type").find("multipart/form-data"), std::string::npos);
  EXPECT_NE(request.body.find("name=\"file\"; filename=\"support 2026.zip\""), std::string::npos);
  EXPECT_NE(request.body.find("PK\x03\x04 archive bytes"), std::string::npos);
}

// The first line of an answer is the verdict, the second is the error text or the value, trimmed.
// Both CRLF and a bare LF separate lines, and an empty answer passes as success.
TEST_F(SupportUploadTest, ServiceAnswersGiveTheResult) {
  struct Case {
    std::string answer;
    QString error;
    QString value;
  };
  const Case cases[] = {
      {"OK", "", ""},  // one line: success without a value
      {"", "", ""},    // no line at all
      {"FAILED\r\n  Archive too large \r\n", "Archive too large", ""},
      {"OK\nsaved as 17", "", "saved as 17"},
  };
  for (const Case& c : cases) {
    StartService(c.answer);
    const TResult result = UploadSupportArchive(archive, net, nullptr, "en");
    EXPECT_EQ(result.ErrS, c.error) << c.answer;
    EXPECT_EQ(result.Val.toString(), c.value) << c.answer;
  }
}

TEST_F(SupportUploadTest, NeverTravelsInTheClearNorToAnUntrustedServer) {
  StartService("OK\r\nstored");
  net.WebServiceAddress = Url(*server);  // plain http
  EXPECT_TRUE(UploadSupportArchive(archive, net, nullptr, "en").ErrS.contains("https"));

  net.WebServiceAddress = Url(*server, {}, "https");
  const test::TestCertificate stranger(Path("stranger.pem").toStdString());
  // The server still presents the certificate from ca.pem while the client now trusts only the
  // other one, so the upload has to fail.
  SetCertificateAuthoritiesFile(Path("stranger.pem"));
  EXPECT_FALSE(UploadSupportArchive(archive, net, nullptr, "en").IsOk());

  // A redirect to plain http is not followed either.
  SetCertificateAuthoritiesFile(Path("ca.pem"));
  // The port is known only once the server runs, but the handler is needed to start it; the
  // handler therefore reads the variable when a request comes.
  std::atomic<int> port{0};
  auto redirecting = Serve([&port](const HttpRequest& request) {
    return request.tls ? HttpReply::Redirect("http://127.0.0.1:" + std::to_string(port.load()) +
                                             "/upload.php")
                       : HttpReply::Text("OK\r\nin the clear");
  });
  port = redirecting->Port();
  net.WebServiceAddress = Url(*redirecting, {}, "https");
  EXPECT_FALSE(UploadSupportArchive(archive, net, nullptr, "en").IsOk());
  // The redirect leads back to this same server, whose plain answer would read as success. One
  // recorded request, over TLS, shows that the client did not go there.
  ASSERT_EQ(redirecting->Requests().size(), 1u);
  EXPECT_TRUE(redirecting->Requests()[0].tls);

  net.WebServiceAddress.clear();
  EXPECT_EQ(UploadSupportArchive(archive, net, nullptr, "en").ErrS,
            "The address of the web service is not set.");
  // The first server saw none of the attempts above, neither the plain one nor the one with the
  // foreign certificate.
  EXPECT_TRUE(server->Requests().empty());
}

TEST_F(SupportUploadTest, MissingArchiveIsReported) {
  StartService("OK\r\nstored");
  EXPECT_TRUE(UploadSupportArchive(Path("none.zip"), net, nullptr, "en").ErrS.contains("none.zip"));
  EXPECT_TRUE(server->Requests().empty());
}

}  // namespace
}  // namespace kp
