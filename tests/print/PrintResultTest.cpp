/*
 * Checks how a print result joins the errors of its jobs into one text and how it writes itself as
 * a JSON report. The first test fills a result from job errors, overrides it with a general result
 * and then clears it, so each step builds on the state left by the one before. The second compares
 * the whole report text of a finished PDF job and a failed printer job, so a change in key order
 * or indentation fails it too.
 */
#include "PrintTestSupport.h"

#include "print/job/PrintResult.h"
#include "support/ScopedEnvironment.h"

#include <QDate>
#include <QTime>

namespace kp {

namespace {

TPrintJobResult Job(const QString& error) {
  TPrintJobResult job;
  job.ErrS = error;
  return job;
}

TEST(PrintResultTest, ErrorTextOfTheOutputs) {
  struct Case {
    const char* first;
    const char* second;
    const char* expected;
  };
  // The blank line is added after a non-empty first text even when nothing follows, so "A" and ""
  // give "A\n\n". An empty first text adds no separator, so "" and "B" give just "B".
  const Case cases[] = {{"A", "B", "A\n\nB"}, {"", "B", "B"}, {"A", "", "A\n\n"}, {"", "", ""}};
  for (const Case& c : cases) {
    TPrintResult result;
    result.PrintJobs = {Job(QString::fromLatin1(c.first)), Job(QString::fromLatin1(c.second))};
    EXPECT_EQ(result.ErrS(), QString::fromLatin1(c.expected)) << c.first << "|" << c.second;
    EXPECT_EQ(result.IsOK(), QString::fromLatin1(c.expected).isEmpty());
  }
  TPrintResult rights;
  rights.PrintJobs = {Job(QString()), Job(QStringLiteral("B"))};
  TResult res;
  res.ErrS = QStringLiteral("Insufficient rights.");
  res.ErrMsgType = 2;
  // The general error takes the place of the job errors: "B" no longer shows in ErrS(), yet both
  // jobs stay in the list.
  rights.SetFromTResult(res);
  EXPECT_FALSE(rights.IsOK());
  EXPECT_EQ(rights.ErrS(), res.ErrS);
  EXPECT_EQ(rights.PrintJobs.size(), 2u);
  EXPECT_EQ(rights.GetTResult().ErrMsgType, 2);
  EXPECT_EQ(rights.GetTResult().ErrS, res.ErrS);

  rights.Clear();
  EXPECT_TRUE(rights.IsOK());
  EXPECT_EQ(rights.ErrMsgType, 0);
  // The print server keeps the error kind over a clear.
  rights.ErrMsgType = 2;
  {
    test::TTestCoreObjects program;
    program.KeepErrMsgTypeOnClear(true);
    // This call has to run while program is alive, as the setting was made through it.
    rights.Clear();
  }
  EXPECT_EQ(rights.ErrMsgType, 2);
}

TEST(PrintResultTest, JsonReport) {
  EXPECT_EQ(TPrintResult().GetReport_JSON(),
            QStringLiteral("{\n    \"printResult\": {\n        \"isOk\": true,\n"
                           "        \"error\": \"\",\n        \"printJobs\": []\n    }\n}"));

  // The report writes times in UTC, so the zone is fixed to let the local 14:03:09.125 come out as
  // the same digits on any machine.
  const test::ScopedTimeZone utc("UTC0");
  TPrintResult result;
  TPrintJobResult pdf;
  pdf.Printer = QStringLiteral("printToPdf");
  // pageCount counts entries, not distinct pages: three numbers given twice make 6.
  const QList<int> pages = {0, 0, 1, 1, 2, 2};
  pdf.SetPageNumberList(&pages);
  const QStringList files = {QStringLiteral("/out/a.pdf"), QStringLiteral("/out/b.pdf")};
  pdf.SetSavedFilePathList(&files);
  pdf.StartTime = EncodeDateTime(QDate(2024, 5, 31), QTime(14, 3, 9, 125));
  pdf.EndTime = EncodeDateTime(QDate(2024, 5, 31), QTime(14, 3, 10, 0));
  // This job has no times, pages or files. The times are written as empty strings and pageNumbers
  // as an empty array, but the outputFiles key is left out.
  TPrintJobResult printer;
  printer.Printer = QStringLiteral("Zebra");
  printer.ErrS = QStringLiteral("Out of paper");
  result.PrintJobs = {pdf, printer};
  EXPECT_EQ(result.GetReport_JSON(), QStringLiteral(R"({
    "printResult": {
        "isOk": false,
        "error": "Out of paper",
        "printJobs": [
            {
                "isOk": true,
                "error": "",
                "printer": "printToPdf",
                "startTime": "2024-05-31T14:03:09.125Z",
                "endTime": "2024-05-31T14:03:10.000Z",
                "pageCount": 6,
                "pageNumbers": [
                    0,
                    0,
                    1,
                    1,
                    2,
                    2
                ],
                "outputFiles": [
                    "/out/a.pdf",
                    "/out/b.pdf"
                ]
            },
            {
                "isOk": false,
                "error": "Out of paper",
                "printer": "Zebra",
                "startTime": "",
                "endTime": "",
                "pageCount": 0,
                "pageNumbers": []
            }
        ]
    }
})"));
  // Copies are values; no list empties an array.
  TPrintJobResult copy = pdf;
  copy.SetPageNumberList(nullptr);
  copy.SetSavedFilePathList(nullptr);
  EXPECT_TRUE(copy.PageNumberList.empty());
  EXPECT_EQ(pdf.PageNumberList.size(), 6u);
  copy.Clear();
  EXPECT_EQ(copy.StartTime, 0);
  EXPECT_TRUE(copy.Printer.isEmpty());
}

}  // namespace

}  // namespace kp
