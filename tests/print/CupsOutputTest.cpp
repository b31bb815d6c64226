// Printing to the tests' own cupsd: drawn pages reach a queue with a PPD as one job of two
// pages, and the labels of a printer-language template reach a network printer's socket byte
// for byte in the user's code page.
#include "OutputTestSupport.h"

#include "foundation/CodePages.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cups/cups.h>

#include <QFile>
#include <QProcess>

#include <atomic>
#include <chrono>
#include <thread>

namespace kp {

namespace {

// A network label printer on a loopback port: takes one connection and keeps what it sends.
class TRawListener {
 public:
  TRawListener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        listen(fd_, 1) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TRawListener() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  int Port() const { return port_; }
  // The bytes of the first connection once it closed; false after the time-out.
  bool Wait(QByteArray& received, std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done_ && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!done_) return false;
    received = received_;
    return true;
  }

 private:
  void Serve() {
    int client = -1;
    while (!stop_ && client < 0) {
      pollfd wait{fd_, POLLIN, 0};
      if (poll(&wait, 1, 100) > 0) client = accept(fd_, nullptr, nullptr);
    }
    if (client < 0) return;
    char buffer[4096];
    while (!stop_) {
      pollfd wait{client, POLLIN, 0};
      if (poll(&wait, 1, 100) <= 0) continue;
      const ssize_t n = read(client, buffer, sizeof(buffer));
      if (n <= 0) break;
      received_.append(buffer, static_cast<qsizetype>(n));
    }
    close(client);
    done_ = true;
  }

  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  QByteArray received_;
};

class CupsOutputTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    KP_REQUIRE_CUPS();
  }
  void TearDown() override {
    for (const std::string& queue : queues) TestCupsServer()->RemoveQueue(queue);
    OutputTest::TearDown();
  }
  void AddQueue(const std::string& name, const std::string& ppd, const std::string& uri = {}) {
    ASSERT_TRUE(TestCupsServer()->AddQueue(name, ppd, uri)) << name;
    queues.push_back(name);
  }
  // A job on the queue, its pages filled.
  std::unique_ptr<TPrintObject> QueueJob(TDataRecords& records, const QString& queue) {
    auto job = std::make_unique<TPrintObject>(&records, nullptr);
    job->APIPrinter = queue;
    job->EnableUI = false;
    EXPECT_EQ(job->FillPrintTemplates(), QString());
    EXPECT_EQ(Fill(*job).ErrS, QString());
    return job;
  }
  // True once the queue has no job left to do.
  static bool WaitUntilIdle(const QString& queue, std::chrono::seconds timeout) {
    const QByteArray name = queue.toUtf8();
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      cups_job_t* jobs = nullptr;
      const int active = cupsGetJobs(&jobs, name.constData(), 0, CUPS_WHICHJOBS_ACTIVE);
      cupsFreeJobs(active, jobs);
      if (active == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  std::vector<std::string> queues;
};

TEST_F(CupsOutputTest, DrawnPagesReachTheQueueAsOneJob) {
  AddQueue("KpDrawn", KP_TEST_DATA_DIR "/label-printer.ppd");
  const QString location = SaveNameLabel(QStringLiteral("Drawn"), 50, 25);
  TDataRecords records;
  NameRecords(records, location, {QStringLiteral("Kestrel"), QStringLiteral("Merlin")});
  auto job = QueueJob(records, QStringLiteral("KpDrawn"));
  ASSERT_EQ(job->PrintPages.size(), 2u);
  EXPECT_EQ(GetPrintSettingsForPrint(*job->PrintTemplates.front()).DrawParams.DpiX, 203);

  ASSERT_EQ(PrintOnPrinters(*job), QString());
  ASSERT_TRUE(WaitUntilIdle(QStringLiteral("KpDrawn"), std::chrono::seconds(60)));
  QFile output(QString::fromStdString(TestCupsServer()->Output("KpDrawn")));
  ASSERT_TRUE(output.open(QIODevice::ReadOnly));
  const QByteArray printed = output.readAll();
  // The queue's filters made PostScript of the two pages.
  EXPECT_TRUE(printed.startsWith("%!PS")) << printed.left(40).toStdString();
  EXPECT_EQ(printed.count("%%Page:"), 2);

  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs(&jobs, "KpDrawn", 0, CUPS_WHICHJOBS_COMPLETED);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_COMPLETED);
  EXPECT_TRUE(QString::fromUtf8(jobs[0].title).startsWith(QStringLiteral("Kestrelpad-")));
  cupsFreeJobs(count, jobs);
}

// A printer file holds what the queue's own filters make for the printer: PCL for a laser
// printer, ZPL for a Zebra label printer (PPDs of the CUPS sample drivers), PostScript for a
// PostScript printer; never the PDF the program draws.
TEST_F(CupsOutputTest, APrinterFileHoldsThePrintersOwnLanguage) {
  QProcess ppdc;
  ppdc.start(QStringLiteral("ppdc"),
             {QStringLiteral("-d"), out, QStringLiteral("/usr/share/cups/drv/sample.drv")});
  ASSERT_TRUE(ppdc.waitForFinished(60000) && ppdc.exitCode() == 0)
      << "ppdc (package cups-ppdc): " << ppdc.readAllStandardError().toStdString();
  const QString location = SaveNameLabel(QStringLiteral("Language"), 50, 25);
  struct TCase {
    const char* queue;
    QString ppd;
    QByteArray start;
  } cases[] = {{"KpPcl", out + QStringLiteral("laserjet.ppd"),
                QByteArray("\x1b"
                           "E\x1b&l")},
               {"KpZpl", out + QStringLiteral("zebra.ppd"), QByteArray("~DG")},
               {"KpPs", QStringLiteral(KP_TEST_DATA_DIR "/label-printer.ppd"), "%!PS"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.queue);
    AddQueue(c.queue, c.ppd.toStdString());
    TDataRecords records;
    NameRecords(records, location, {QStringLiteral("Kestrel"), QStringLiteral("Merlin")});
    auto job = QueueJob(records, QString::fromLatin1(c.queue));
    GetPrintSettingsForPrint(*job->PrintTemplates.front()).PrintToPrnFile = true;
    job->APIOutputFile = out + QString::fromLatin1(c.queue);
    ASSERT_EQ(PrintOnPrinters(*job), QString());
    QFile file(out + QString::fromLatin1(c.queue) + QStringLiteral(".prn"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray printed = file.readAll();
    EXPECT_TRUE(printed.startsWith(c.start)) << printed.left(20).toHex().toStdString();
    EXPECT_FALSE(printed.contains("%PDF"));
  }
  // ZPL: the page's graphic is stored and printed once per label.
  QFile zpl(out + QStringLiteral("KpZpl.prn"));
  ASSERT_TRUE(zpl.open(QIODevice::ReadOnly));
  EXPECT_EQ(zpl.readAll().count("^XGR:CUPS.GRF"), 2);
  QFile ps(out + QStringLiteral("KpPs.prn"));
  ASSERT_TRUE(ps.open(QIODevice::ReadOnly));
  EXPECT_TRUE(ps.readAll().contains("%%Pages: 2"));
}

// A queue without a PPD (raw) is given the drawn PDF itself, and its printer file holds that
// PDF at exactly the paper's size.
TEST_F(CupsOutputTest, ARawQueuesPrinterFileIsThePdfAtThePapersSize) {
  AddQueue("KpExact", "");
  const QString location = SaveNameLabel(QStringLiteral("Exact"), 50, 25);
  TDataRecords records;
  NameRecords(records, location, {QStringLiteral("Kestrel"), QStringLiteral("Merlin")});
  auto job = QueueJob(records, QStringLiteral("KpExact"));
  GetPrintSettingsForPrint(*job->PrintTemplates.front()).PrintToPrnFile = true;
  job->APIOutputFile = out + QStringLiteral("exact.prn");
  ASSERT_EQ(PrintOnPrinters(*job), QString());
  const QString file = out + QStringLiteral("exact.prn");
  EXPECT_EQ(PdfInfo(file, QStringLiteral("Pages")), "2");
  const QString size = PdfInfo(file, QStringLiteral("Page size"));
  EXPECT_TRUE(size == "141.732 x 70.8661 pts" || size == "70.8661 x 141.732 pts")
      << size.toStdString();
}

TEST_F(CupsOutputTest, RawLabelsReachTheNetworkPrinterByteForByte) {
  TRawListener printer;
  ASSERT_GT(printer.Port(), 0);
  AddQueue("KpSocket", "", "socket://127.0.0.1:" + std::to_string(printer.Port()));
  settings->UserSettings.PrinterLanguageEncoding = 1252;
  auto label = MakeSheetLabel(QStringLiteral("Raw"), TSheet{});
  label->SetTemplateType(ttPrinterLanguage);
  label->Designs().First()->SetPrinterScript(
      QStringLiteral("#formula#'^XA^FD' + [Name] + ' \u20AC 5\u00BD^FS^XZ'"));
  const QString location = SaveLabel(*label, QStringLiteral("Raw"));
  TDataRecords records;
  NameRecords(records, location, {QStringLiteral("Kestrel"), QStringLiteral("Merlin")});
  auto job = QueueJob(records, QStringLiteral("KpSocket"));
  ASSERT_EQ(job->PrintPages.size(), 2u);

  ASSERT_EQ(PrintOnPrinters(*job), QString());
  QByteArray received;
  ASSERT_TRUE(printer.Wait(received, std::chrono::seconds(60)));
  const QByteArray expected =
      UnicodeToCodePage(QStringLiteral("^XA^FDKestrel \u20AC 5\u00BD^FS^XZ"), 1252) +
      UnicodeToCodePage(QStringLiteral("^XA^FDMerlin \u20AC 5\u00BD^FS^XZ"), 1252);
  EXPECT_EQ(received, expected);
  EXPECT_TRUE(received.contains("\x80 5\xBD"));
}

}  // namespace
}  // namespace kp
