/*
 * Checks label counters from the bare counting formula up to start numbers that continue from one
 * print job to the next. The tests of whole jobs save a label with one counter, build a job from
 * records and compare the counter's value on every placed label, while the formula and the counter
 * pool are called directly. A local HTTP server plays the shared counter service. Its address is
 * set outside any job, so a test must have set or cleared it before its job is filled.
 */
#include "JobTestSupport.h"

#include "model/data/DataFieldHelpers.h"
#include "print/job/Counter.h"
#include "support/HttpKit.h"
#include "template/CounterSettings.h"
#include "webservices/SharedCounter.h"

#include <QUrl>

#include <map>
#include <mutex>

namespace kp {

namespace {

class CounterTest : public PrintJobTest {
 protected:
  // A label of one design with one counter element (ID 1) whose settings the caller shapes.
  QString SaveCounterLabel(const TSheet& sheet, const std::function<void(TCounterSettings&)>& shape,
                           const QString& name = QStringLiteral("C")) {
    auto label = MakeSheetLabel(name, sheet);
    auto element = std::make_unique<TLabelElement>(label->Designs().First());
    element->SetElementType(eltCounter);
    element->SetID(1);
    // The caller shapes the settings while this function still owns the element; the next
    // statement moves it into the design.
    shape(element->CounterSettings());
    label->Designs().First()->Elements().Add(std::move(element));
    return SaveLabel(*label, name);
  }
  QStringList CounterValues(const TPrintObject& job) {
    // Reads the first counter of the pool, and at() throws if the job found none. The values are
    // looked up through the field that carries the counter's name.
    const TCounter& counter = *job.CounterPool.Items.at(0);
    return Values(job, GetCounterFieldProps(counter.NameOrAutoName()));
  }
};

// The rule is start + ((index - 1) / repeat mod reset) * increment, in whole numbers and without
// the modulo when reset is below 1. With start 100, increment 5, repeat 2 and reset 3, index 5 has
// taken 2 steps and gives 110, while index 7 has taken 3, wraps to 0 and gives 100 again.
TEST_F(CounterTest, CountingRule) {
  struct Case {
    qint64 start, increment, repeat, reset;
    std::vector<qint64> expected;  // indexes 1, 2, ...
  };
  const Case cases[] = {
      {1, 1, 1, 0, {1, 2, 3, 4, 5}},
      {100, 5, 2, 3, {100, 100, 105, 105, 110, 110, 100, 100}},
      {5, -1, 1, 0, {5, 4, 3, 2, 1}},
      {1, 0, 0, 0, {1, 2, 3}},       // increment 0 and repeat 0 count as 1
      {10, 2, 1, -4, {10, 12, 14}},  // a reset below 1 never resets
      {0, 1, 1, 2, {0, 1, 0, 1, 0}},
      // Beyond 32 bits the steps and the product stay exact.
      {0, 3'000'000'000, 1, 0, {0, 3'000'000'000, 6'000'000'000}},
      {9'000'000'000'000'000'000, 1, 1, 0, {9'000'000'000'000'000'000, 9'000'000'000'000'000'001}},
  };
  for (const Case& c : cases)
    for (std::size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_EQ(
          TCounter::CalculateCounterValue(qint64(i) + 1, c.start, c.increment, c.repeat, c.reset),
          c.expected[i])
          << "start " << c.start << " index " << i + 1;
  // Past the range the value saturates instead of wrapping round.
  EXPECT_EQ(TCounter::CalculateCounterValue(3, std::numeric_limits<qint64>::max() - 1, 5, 1, 0),
            std::numeric_limits<qint64>::max());
  // The product alone exceeds 64 bits here, so the value has to be limited at the lower end too.
  EXPECT_EQ(TCounter::CalculateCounterValue(std::numeric_limits<qint64>::max(), 0,
                                            std::numeric_limits<qint64>::min(), 1, 0),
            std::numeric_limits<qint64>::min());
}

TEST_F(CounterTest, ScopesOverPlacedLabels) {
  struct Case {
    const char* name;
    TSheet sheet;
    TCounterScope scope;
    int increment;
    QStringList quantities;
    QStringList expected;
  };
  // With a negative increment and no start number set, counting begins at the total, so five
  // labels run from 5 to 1. A 2 by 2 sheet holds four labels, which is why the fifth starts again
  // at 1. Counting by record gives all copies of a record the same number.
  const Case cases[] = {
      {"labels per job", {}, csLabelsPerJob, 1, {"5"}, {"1", "2", "3", "4", "5"}},
      {"counting down from the total", {}, csLabelsPerJob, -1, {"5"}, {"5", "4", "3", "2", "1"}},
      {"labels per page", {2, 2}, csLabelsPerPage, 1, {"6"}, {"1", "2", "3", "4", "1", "2"}},
      {"records per job", {}, csRecordsPerJob, 1, {"3", "3"}, {"1", "1", "1", "2", "2", "2"}},
      {"labels per record", {}, csLabelsPerRecord, 1, {"2", "3"}, {"1", "2", "1", "2", "3"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The running number gives every case a label name of its own, so no case overwrites the label
    // of another.
    const QString location = SaveCounterLabel(
        c.sheet,
        [&](TCounterSettings& s) {
          s.SetScope(c.scope);
          s.SetIncrementBy(c.increment);
        },
        QStringLiteral("S%1").arg(++n));
    TDataRecords records;
    for (const QString& quantity : c.quantities) AddRecord(records, location, quantity);
    auto job = MakeJob(records);
    EXPECT_EQ(CounterValues(*job), c.expected) << c.name;
  }
}

// The counter service of the tests: one number per name, reserved ranges advance it.
class CounterService {
 public:
  // The address is published in the body, after the server member exists and has a URL.
  CounterService() : server([this](const test::HttpRequest& request) { return Answer(request); }) {
    SetSharedCounterServiceAddress(QString::fromStdString(server.Url()));
  }
  ~CounterService() { SetSharedCounterServiceAddress(QString()); }

  void Set(const std::string& name, qint64 number) {
    std::lock_guard lock(numbersLock);
    numbers[name] = number;
  }
  // An unknown name is created with 0 by the map's index operator, as in Answer.
  qint64 Get(const std::string& name) {
    std::lock_guard lock(numbersLock);
    return numbers[name];
  }

 private:
  // Replies with the number before the reservation: at 500, a range of 10 answers 500 and leaves
  // 510 for the next job. A request without the reserve suffix reads and changes nothing.
  test::HttpReply Answer(const test::HttpRequest& request) {
    std::lock_guard lock(numbersLock);
    std::string name = request.target.substr(std::string("/counters/").size());
    const bool reserve = name.ends_with("/reserve");
    if (reserve) name.resize(name.size() - std::string("/reserve").size());
    // Decoded after the suffix is cut off, so an escaped slash inside a name is never taken for a
    // path separator.
    name = QUrl::fromPercentEncoding(QByteArray::fromStdString(name)).toStdString();
    const qint64 current = numbers[name];
    if (reserve) numbers[name] += Json::parse(request.body)["range"].get<qint64>();
    return test::HttpReply::Text(Json::object({{"startNumber", current}}).dump());
  }

  std::mutex numbersLock;  // guards numbers
  std::map<std::string, qint64> numbers;
  // Declared last, so it is destroyed first: its handler uses the lock and the map, which must
  // outlive it.
  test::LocalHttpServer server;
};

TEST_F(CounterTest, StoredStartNumbersContinueFromJobToJob) {
  CounterService service;
  const QString location = SaveCounterLabel({}, [](TCounterSettings& s) {
    s.SetUseDefaultStartNumber(false);
    s.SetStoreLastPrintedNumber(true);
  });
  // The key joins label name, design name and element ID: C, C-D1 and 1.
  const std::string name = "C_C-D1_1";
  service.Set(name, 500);
  TDataRecords records;
  AddRecord(records, location, QStringLiteral("10"));

  struct Step {
    bool preview;
    const char* first;
    const char* last;
    qint64 savedAfter;
  };
  const Step steps[] = {
      {true, "500", "509", 500},   // a preview shows the numbers and keeps them
      {false, "500", "509", 510},  // the print uses them
      {false, "510", "519", 520},  // the next job continues after it
  };
  for (const Step& s : steps) {
    auto job = MakeJob(records, false);
    // The job was made without being filled, so that this call can choose between preview and
    // print.
    ASSERT_EQ(Fill(*job, s.preview).ErrS, QString());
    const QStringList values = CounterValues(*job);
    // Stops here on a wrong count, because front and back need a list that is not empty.
    ASSERT_EQ(values.size(), 10);
    EXPECT_EQ(values.front(), s.first);
    EXPECT_EQ(values.back(), s.last);
    EXPECT_EQ(service.Get(name), s.savedAfter);
    EXPECT_TRUE(job->CounterPool.HasCounterWithSavedStartNumber());
  }
}

TEST_F(CounterTest, UnreachableStoreKeepsTheOwnStartNumber) {
  // Without an address the store cannot be asked; the job must still be made and count from the
  // element's own 7.
  SetSharedCounterServiceAddress(QString());
  const QString location = SaveCounterLabel({}, [](TCounterSettings& s) {
    s.SetUseDefaultStartNumber(false);
    s.SetStoreLastPrintedNumber(true);
    s.SetStartNumber(7);
  });
  TDataRecords records;
  AddRecord(records, location, QStringLiteral("3"));
  auto job = MakeJob(records);
  EXPECT_EQ(CounterValues(*job), (QStringList{"7", "8", "9"}));
}

TEST_F(CounterTest, PoolFindsEachCounterOnce) {
  auto label = MakeSheetLabel(QStringLiteral("P"), TSheet{.designs = 2});
  for (TDesign* design : label->Designs()) {
    auto element = std::make_unique<TLabelElement>(design);
    element->SetElementType(eltCounter);
    element->SetID(4);
    // Ties each counter to its design, which is why the match for design P-D2 fails below.
    element->CounterSettings().SetForCurrentDesignOnly(true);
    design->Elements().Add(std::move(element));
  }
  label->Designs().Items(1)->SetDesignType(dtForm);
  TCounterPool pool;
  pool.AddAllCounters(*label);
  // The second pass must recognise the counter already in the pool and add nothing.
  pool.AddAllCounters(*label);
  ASSERT_EQ(pool.Count(), 1);  // the form's counter does not count
  const TCounter& counter = *pool.Items.front();
  // Names match regardless of case; the empty element name and the ID -1 place no condition on the
  // match.
  EXPECT_TRUE(counter.IsCounterMatch(QStringLiteral("p"), QStringLiteral("p-d1"), QString(), -1));
  EXPECT_FALSE(counter.IsCounterMatch(QStringLiteral("P"), QStringLiteral("P-D2"), QString(), 4));
  // The element has ID 4, so asking for 5 finds nothing.
  EXPECT_FALSE(counter.IsCounterMatch(QStringLiteral("P"), QString(), QString(), 5));
  EXPECT_FALSE(pool.HasCounterWithSavedStartNumber());
}

}  // namespace

}  // namespace kp
