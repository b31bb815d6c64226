// The REST API's route table: which row a request reaches, as the routing before the table
// decided it, and the rows a program adds.
#include "printserver/api/APIRoutes.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

// Checks which row is found and what it demands of the caller; no handler is run.
TEST(APIRoutesTest, ARequestReachesTheRowTheOldRoutingChose) {
  struct Case {
    const char* method;
    const char* path;
    const char* row;  // the row's path, "*" for the preflight; nullptr: unknown
    bool prefix;
    TAPIAccess access;
    TUserRole right;
  };
  using A = TAPIAccess;
  // Paths are compared without regard to case. An exact row wins over a prefix row, so
  // "/labels/print" does not fall to "/labels". A prefix is a plain start of text, with no slash
  // needed: "/labelsx" reaches the "/labels" prefix row, while "/server/test/more" finds nothing
  // because "/server/test" is exact. The access and right of the unknown cases are not compared.
  const Case cases[] = {
      {"options", "/labels/print", "*", true, A::Open, urUnknown},
      {"options", "/anything", "*", true, A::Open, urUnknown},
      {"get", "/server/test", "/server/test", false, A::Open, urUnknown},
      {"delete", "/SERVER/TEST", "/server/test", false, A::Open, urUnknown},
      {"get", "/docs", "/docs", false, A::Open, urUnknown},
      {"get", "/server/sys-info", "/server/sys-info", false, A::Open, urUnknown},
      {"get", "/labels/printed-files/ab.pdf", "/labels/printed-files", true, A::Open, urUnknown},
      {"get", "/labels/printed-files", "/labels/printed-files", true, A::Open, urUnknown},
      {"get", "/server/info", "/server/info", false, A::Key, urUnknown},
      {"post", "/labels/print", "/labels/print", false, A::Execution, urPrint},
      {"post", "/Labels/Preview", "/labels/preview", false, A::Execution, urPrint},
      {"get", "/labels/last-print-time", "/labels/last-print-time", false, A::Execution, urUnknown},
      {"get", "/labels", "/labels", false, A::Execution, urUnknown},
      {"get", "/labels/shelf.ktpl", "/labels", true, A::Execution, urUnknown},
      {"get", "/labelsx", "/labels", true, A::Execution, urUnknown},
      {"get", "/windows/user-guide", nullptr, false, A::Execution, urUnknown},
      {"get", "/nothing-here", nullptr, false, A::Execution, urUnknown},
      {"get", "/server/test/more", nullptr, false, A::Execution, urUnknown},
  };
  const TAPIRoutes routes = TAPIRoutes::Standard();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + ' ' + c.path);
    const TAPIRoute* route =
        routes.Find(QString::fromLatin1(c.method), QString::fromLatin1(c.path));
    if (!c.row) {
      EXPECT_EQ(route, nullptr);
      continue;
    }
    ASSERT_NE(route, nullptr);
    // The preflight row has an empty path, written "*" in the table because nullptr already means
    // unknown there. The std::string makes this a comparison of text, not of pointers.
    EXPECT_EQ(route->Path, std::string(c.row) == "*" ? QString() : QString::fromLatin1(c.row));
    EXPECT_EQ(route->Prefix, c.prefix);
    EXPECT_EQ(route->Access, c.access);
    EXPECT_EQ(route->Right, c.right);
    EXPECT_TRUE(route->Handler);
  }
}

TEST(APIRoutesTest, AnAddedRowReplacesTheOneOfItsPathOrComesBeside) {
  TAPIRoutes routes = TAPIRoutes::Standard();
  const auto answered = [](TAPICall&) { return QString(); };
  // Rights the standard rows do not use tell the added rows apart.
  routes.Add({QString(), QStringLiteral("/labels/preview"), false, TAPIAccess::Execution,
              urDataChange, answered});
  // The empty method lets the row answer any method; the lookup below finds it with "get".
  routes.Add({QString(), QStringLiteral("/windows/user-guide"), false, TAPIAccess::Key, urDesigner,
              answered});
  // Looked up after both additions, so the pointers refer to the finished table. The standard row
  // would give urPrint here.
  const TAPIRoute* preview = routes.Find(QStringLiteral("post"), QStringLiteral("/labels/preview"));
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->Right, urDataChange);
  const TAPIRoute* guide =
      routes.Find(QStringLiteral("get"), QStringLiteral("/Windows/User-Guide"));
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->Right, urDesigner);
  EXPECT_EQ(guide->Access, TAPIAccess::Key);
  // The preflight still comes first, and the other rows stay.
  const TAPIRoute* preflight =
      routes.Find(QStringLiteral("options"), QStringLiteral("/windows/user-guide"));
  ASSERT_NE(preflight, nullptr);
  EXPECT_EQ(preflight->Access, TAPIAccess::Open);
  // A neighbour of the replaced row, to show that the addition changed just its own path.
  const TAPIRoute* print = routes.Find(QStringLiteral("post"), QStringLiteral("/labels/print"));
  ASSERT_NE(print, nullptr);
  EXPECT_EQ(print->Right, urPrint);
}

}  // namespace
}  // namespace kp
