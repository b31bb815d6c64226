/*
 * Tests reading, setting and reserving the start numbers of named counters over HTTP, against a
 * small service in memory. One function covers all three: without the flag it reads, with the flag
 * and range 0 it sets, and with the flag and a range it reserves. The test runs these in turn on
 * one counter, so each result builds on the last, and then checks the failures and the log.
 */
#include "model/SettingsTestSupport.h"

#include "webservices/SharedCounter.h"

#include "support/HttpKit.h"

#include <map>
#include <mutex>
#include <string>

namespace kp {
namespace {

// A counter service on 127.0.0.1 that keeps its counters in memory.
class CounterServer {
 public:
  // The handler uses the lock and the map, so both are declared before the server and exist when
  // it starts.
  CounterServer() : server_([this](const test::HttpRequest& request) { return Answer(request); }) {}
  QString Address() const { return QString::fromStdString(server_.Url("/api/")); }
  std::string LastPath() {
    const auto requests = server_.Requests();
    return requests.empty() ? std::string() : requests.back().target;
  }

 private:
  test::HttpReply Answer(const test::HttpRequest& request) {
    std::lock_guard lock(countersLock_);
    const std::string& method = request.method;
    // Exceptions are switched off, so the empty body of a GET gives a discarded value, which that
    // branch does not read.
    const Json body = Json::parse(request.body, nullptr, false);
    const std::string prefix = "/api/counters/";
    Json answer;
    // The prefix is cut off by its length without a comparison, and the name stays escaped as it
    // came.
    std::string name = request.target.substr(prefix.size());
    // "/reserve" has 8 characters, and a longer text leaves at least one for the name: "x/reserve"
    // gives "x".
    const bool reserve = name.size() > 8 && name.ends_with("/reserve");
    if (reserve) name.resize(name.size() - 8);
    if (name == "broken") {
      return test::HttpReply::Text(Json{{"error", "Counter store is read-only"}}.dump(), 500, "X");
    } else if (name == "odd") {
      // Valid JSON but without a start number, which the client has to report as an error.
      answer = {{"value", 1}};
    } else if (method == "GET") {
      // Looking up an unknown counter creates it with 0, so a first read answers 0.
      answer = {{"startNumber", counters_[name]}};
    } else if (method == "PUT") {
      counters_[name] = body["startNumber"].get<qint64>();
      answer = {{"startNumber", counters_[name]}};
    } else if (reserve) {
      // The answer is taken before the number is raised: at 100 with a range of 25 the caller gets
      // 100, and 125 is left for the next.
      answer = {{"startNumber", counters_[name]}};
      counters_[name] += body["range"].get<qint64>();
    } else {
      return test::HttpReply::Text({}, 404, "X");
    }
    return test::HttpReply::Text(answer.dump());
  }

  std::mutex countersLock_;  // guards counters_
  std::map<std::string, qint64> counters_;
  test::LocalHttpServer server_;  // last: stopped before the counters go
};

class SharedCounterTest : public SettingsTest {};

TEST_F(SharedCounterTest, ReadSetAndReserve) {
  ScopedLog log(DataPath("log.log"));
  CounterServer server;
  SetSharedCounterServiceAddress(server.Address());
  const QString name = "G1_D1_7 a/b";
  qint64 start = 0;
  ASSERT_EQ(SetSharedCounterStartNumber(name, start, false, 0), "");
  EXPECT_EQ(start, 0);
  EXPECT_EQ(server.LastPath(), "/api/counters/G1_D1_7%20a%2Fb");  // one escaped segment
  start = 100;
  ASSERT_EQ(SetSharedCounterStartNumber(name, start, true, 0), "");
  ASSERT_EQ(SetSharedCounterStartNumber(name, start, true, 25), "");
  EXPECT_EQ(start, 100);
  ASSERT_EQ(SetSharedCounterStartNumber(name, start, false, 0), "");
  EXPECT_EQ(start, 125);

  EXPECT_EQ(SetSharedCounterStartNumber("broken", start, true, 0), "Counter store is read-only");
  EXPECT_FALSE(SetSharedCounterStartNumber("odd", start, false, 0).isEmpty());
  // Nothing is expected to listen here, so a failed connection must give a text as well.
  SetSharedCounterServiceAddress("http://127.0.0.1:1");
  EXPECT_FALSE(SetSharedCounterStartNumber(name, start, false, 0).isEmpty());
  // The address would outlast this test, so it is emptied again.
  SetSharedCounterServiceAddress("");

  const QString text = log.Text();
  EXPECT_TRUE(text.contains("Set new start number for counter \"G1_D1_7 a/b\" to 100."));
  EXPECT_TRUE(
      text.contains("Set new start number for counter \"G1_D1_7 a/b\". Range: 25. "
                    "Previous start number: 100. New start number: 125."));
  EXPECT_TRUE(text.contains(
      "Error setting new start number for counter \"broken\": Counter store is read-only"));
  EXPECT_TRUE(text.contains("Error getting new start number for counter \"odd\":"));
}

}  // namespace
}  // namespace kp
