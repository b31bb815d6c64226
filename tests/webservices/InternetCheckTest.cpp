/*
 * Tests the check for an internet connection against a local web server: the flag is false at
 * first and turns true after Start and Wait if the site answers the expected request.
 */
#include "webservices/InternetCheck.h"

#include "support/HttpKit.h"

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
  TCheckInternetExists check(net, std::nullopt);
  EXPECT_FALSE(check.Exists());
  check.Start();
  check.Wait();
  EXPECT_TRUE(check.Exists());

  // With this address the request no longer matches the one known target, so the server answers
  // 404.
  net.SiteAddress = QString::fromStdString(server.Url("/gone"));
  TCheckInternetExists failing(net, std::nullopt);
  failing.Start();
  failing.Wait();
  EXPECT_FALSE(failing.Exists());
}

}  // namespace

}  // namespace kp
