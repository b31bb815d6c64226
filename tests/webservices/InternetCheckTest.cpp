#include "webservices/InternetCheck.h"

#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

namespace kp {

namespace {

TEST(InternetCheckTest, SetsTheFlagFromTheSitesAnswer) {
  test::LocalHttpServer server([](const test::HttpRequest& request) {
    return request.target == "/forCheckingInternetFromKestrelpad"
               ? test::HttpReply::Text("ok")
               : test::HttpReply::Text("", 404, "Not Found");
  });
  TNetParams net;
  net.SiteAddress = QString::fromStdString(server.Url());
  InternetExists = false;
  {
    TCheckInternetExists check(net, std::nullopt);
    check.Start();
    check.Wait();
  }
  EXPECT_TRUE(InternetExists.load());

  net.SiteAddress = QString::fromStdString(server.Url("/gone"));
  TCheckInternetExists failing(net, std::nullopt);
  failing.Start();
  failing.Wait();
  EXPECT_FALSE(InternetExists.load());
}

}  // namespace

}  // namespace kp
