// The REST API of the desktop print server, over real sockets: the program runs as
// `Kestrelpad printServerDesktop` with a data folder of the test, and the tests speak HTTP to
// it byte for byte.
#include "app/ProgramTestFixture.h"

#include "foundation/SqliteDatabase.h"
#include "foundation/TcpSocket.h"
#include "support/FullDisk.h"
#include "support/HttpKit.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <ostream>
#include <thread>
#include <vector>

namespace kp::api_test {

// The tests use this label in two ways: SetUp copies it into the Labels folder, where it is found
// by the name sample, and PrintBody names it by this full path.
const QString kSampleLabel = QStringLiteral(KP_SAMPLES_DIR "/sample.ktpl");

// The exchange with the server on 127.0.0.1 of this machine, or of the network namespace.
QByteArray Exchange(quint16 port, const QByteArray& request, int timeoutMs = 60000,
                    const QString& netns = {}) {
  return QByteArray::fromStdString(test::ExchangeOn(
      test::ConnectTo("127.0.0.1", port, netns.toStdString()), request.toStdString(), timeoutMs));
}

// A status of 0 means that no status could be read, which lets a test tell a connection closed
// without an answer from an HTTP refusal. The raw bytes are kept for checks that Parse would blur,
// such as the letter case of header names.
struct TAnswer {
  int status = 0;
  std::map<QString, QString> headers;  // names in lower case
  QByteArray body;
  QByteArray raw;

  QString Text() const { return QString::fromUtf8(body); }
  // The name has to be given in lower case, since Parse lower-cases the keys and the look-up is
  // exact. An absent header and one without a value both compare equal to an empty string.
  QString Header(const char* name) const {
    const auto it = headers.find(QString::fromLatin1(name));
    return it == headers.end() ? QString() : it->second;
  }
  // A body that is not JSON gives a null document, whose object and array are empty, so the checks
  // on its values fail without a crash.
  QJsonDocument Json() const { return QJsonDocument::fromJson(body); }
};

// GoogleTest prints an answer through this when an expectation fails. The cut at 2000 bytes keeps
// a downloaded PDF from flooding the output.
std::ostream& operator<<(std::ostream& os, const TAnswer& answer) {
  return os << answer.raw.left(2000).toStdString();
}

// Splits an answer at its first blank line. From "HTTP/1.1 204" the second word becomes the
// status; a missing or non-numeric word gives 0. The short answer " 204" to a request without a
// protocol also gives 0 here, because trimming leaves one word, so that case is compared as bytes
// instead.
TAnswer Parse(const QByteArray& raw) {
  TAnswer answer;
  answer.raw = raw;
  const qsizetype end = raw.indexOf("\r\n\r\n");
  // Without a blank line the whole reply counts as the head and the body stays empty. The split
  // leaves a carriage return at the end of each line, which the trimming below removes.
  const QList<QByteArray> lines = raw.left(end < 0 ? raw.size() : end).split('\n');
  if (lines.isEmpty()) return answer;
  answer.status = lines.first().trimmed().split(' ').value(1).toInt();
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString line = QString::fromLatin1(lines[i]).trimmed();
    // The first colon divides the line, so the colons in the time of a Date header stay in its
    // value. When a header comes twice, the later value replaces the earlier one.
    const qsizetype colon = line.indexOf(u':');
    if (colon > 0) answer.headers[line.left(colon).toLower()] = line.mid(colon + 1).trimmed();
  }
  if (end >= 0) answer.body = raw.mid(end + 4);
  return answer;
}

struct TServer {
  QProcess process;
  quint16 port = 0;
  QString netns;  // the network namespace it runs in; empty: this machine's
};

// Runs a command; its exit code (-1 when it could not run).
int RunCommand(const QString& program, const QStringList& arguments, QByteArray* out = nullptr) {
  QProcess process;
  process.start(program, arguments);
  // False covers a command that cannot be started as well as one still running after 30 seconds;
  // the destructor of QProcess then kills the latter.
  if (!process.waitForFinished(30000)) return -1;
  if (out) *out = process.readAllStandardOutput();
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The sbin folders are tried second because the PATH of an ordinary user often lacks them. The
// result is empty when ip is in none of these places.
QString IpCommand() {
  const QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"));
  return ip.isEmpty()
             ? QStandardPaths::findExecutable(
                   QStringLiteral("ip"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
             : ip;
}

// SetUp prepares the data folder but starts nothing: each test calls Start itself, so it can first
// add users, labels or a mounted disk that the server has to find at its start. Request, RawGet
// and the history readers then work on the one server held here.
class RestApiTest : public test::ProgramRunTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base class returns from that function alone. The macro makes this
    // function return too, before it uses folders that may not exist.
    ASSERT_NO_FATAL_FAILURE(ProgramRunTest::SetUp());
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("Users")));
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("Labels")));
    ASSERT_TRUE(QFile::copy(kSampleLabel, data + QStringLiteral("Labels/sample.ktpl")));
    // The three users differ in one right each: Ann has both, Bob lacks CLIandAPI and Cid lacks
    // Print. The tests of the 401 and 403 answers depend on this split.
    WriteUser("Ann", "ann-key", "CLIandAPI|Print|");
    WriteUser("Bob", "bob-key", "Print|");
    WriteUser("Cid", "cid-key", "CLIandAPI|");
  }

  // Catches servers that a test leaves running, be it after a failed assertion or because the test
  // never calls Stop. After a Stop that succeeded the process is no longer running and nothing is
  // killed.
  void TearDown() override {
    if (server.process.state() != QProcess::NotRunning) {
      server.process.kill();
      server.process.waitForFinished();
    }
  }

  // The QFile closes at the end of its scope, which flushes the bytes before the caller goes on to
  // start the server.
  void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
  }

  // A user file as the Users folder holds it; the key is stored as given and kept as a digest.
  void WriteUser(const char* name, const char* key, const char* roles, const char* guid = nullptr) {
    // Without a given guid the first eight hexadecimal digits of the name make its first group,
    // padded with zeros on the left: Ann is 416e6e and gives 00416e6e-0000-0000-0000-000000000000.
    // Names that share their first four bytes would get the same guid.
    const QString id =
        guid ? QString::fromLatin1(guid)
             : QStringLiteral("%1-0000-0000-0000-000000000000")
                   .arg(QString::fromLatin1(QByteArray(name).toHex()).left(8), 8, u'0');
    WriteFile(data + QStringLiteral("Users/%1.json").arg(QString::fromLatin1(name)),
              QStringLiteral(R"({"version": 2634, "guid": "%1", "apiKey": "%2", "roles": "%3"})")
                  .arg(id, QString::fromLatin1(key), QString::fromLatin1(roles))
                  .toUtf8());
  }

  // The argument is spliced in as it stands and has to be the text of a whole JSON object. The
  // default of an empty object sets none of the server's options.
  void WriteConfig(const QByteArray& apiServer = "{}") {
    WriteFile(data + QStringLiteral("config.json"),
              R"({"iAgreeToTheEULA": true, "apiServer": )" + apiServer + "}");
  }

  static quint16 FreePort() { return test::FreeLoopbackPort(); }

  // Starts the desktop print server (in the network namespace when one is named) and waits until
  // it answers.
  void Start(const QByteArray& apiServer = R"({"maxRequestBodySize": 65536})",
             const QString& netns = {}) {
    // The configuration goes to disk before the process starts. Each call writes the file anew, so
    // options of a test replace the default argument of Start and are not merged with it: a test
    // that passes its own object and wants the body limit must repeat it.
    WriteConfig(apiServer);
    server.port = FreePort();
    server.netns = netns;
    server.process.setProcessEnvironment(RunEnvironment());
    server.process.setWorkingDirectory(dir.path());
    const QStringList arguments = {QStringLiteral("printServerDesktop"),
                                   QStringLiteral("--apiServerPort"), QString::number(server.port),
                                   QStringLiteral("--dataFolder"), data};
    // ip netns exec runs the program itself in the namespace: its process is the server's.
    if (netns.isEmpty())
      server.process.start(QStringLiteral(KP_PROGRAM), arguments);
    else
      server.process.start(IpCommand(), QStringList{QStringLiteral("netns"), QStringLiteral("exec"),
                                                    netns, QStringLiteral(KP_PROGRAM)} +
                                            arguments);
    ASSERT_TRUE(server.process.waitForStarted());
    // Polls a route that needs no key. While nobody listens the exchange yields nothing, Parse
    // gives status 0 and the loop goes on, up to 300 times with 100 ms between tries, or about 30
    // seconds plus the time of the exchanges.
    for (int i = 0; i < 300; ++i) {
      if (Parse(Exchange(server.port, "GET /api/v2/server/test HTTP/1.1\r\n\r\n", 2000, netns))
              .status == 204)
        return;
      // A server that has already ended will not answer any more, so the wait stops here and the
      // failure below shows what it wrote to its error output.
      if (server.process.state() == QProcess::NotRunning) break;
      QThread::msleep(100);
    }
    // FAIL returns from Start alone. The tests wrap the call in ASSERT_NO_FATAL_FAILURE so that
    // they do not go on without a server.
    FAIL() << "the server did not start: " << server.process.readAllStandardError().toStdString();
  }

  // Ends the server as a service manager does; its exit code.
  int Stop() {
    if (server.process.state() == QProcess::NotRunning)
      ADD_FAILURE() << "the server had ended before its stop";
    ::kill(static_cast<pid_t>(server.process.processId()), SIGTERM);
    // The stop may have to wait for a print still in progress, hence the long limit. A timeout
    // gives -1 and a crash -2, so neither can pass for the 0 that the tests expect.
    if (!server.process.waitForFinished(90000)) return -1;
    if (server.process.exitStatus() != QProcess::NormalExit) {
      ADD_FAILURE() << "the server crashed: "
                    << server.process.readAllStandardError().toStdString();
      return -2;
    }
    return server.process.exitCode();
  }

  // The path is what follows /api/v2, so a fileRef from an answer can be passed on unchanged. The
  // headers are complete lines, each with its own line end. The Host line names the loopback
  // address, which lets a request without a key count as one of this machine; with an empty body
  // no content headers are sent.
  TAnswer Request(const QByteArray& method, const QByteArray& path, const QByteArray& body = {},
                  const QByteArray& headers = {}) {
    QByteArray request = method + " /api/v2" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers;
    if (!body.isEmpty())
      request +=
          "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
          "\r\n";
    // The members read here are the port and the namespace, and nothing is changed, so tests may
    // call this from several threads at once.
    return Parse(Exchange(server.port, request + "\r\n" + body, 60000, server.netns));
  }
  // A GET of the API path with the header lines as they stand (no Host unless they hold one).
  TAnswer RawGet(const QByteArray& path, const QByteArray& headers) {
    // Nothing is added or checked, so a test can send a missing, doubled or malformed line that
    // Request would not let through as intended.
    return Parse(Exchange(server.port, "GET /api/v2" + path + " HTTP/1.1\r\n" + headers + "\r\n",
                          60000, server.netns));
  }

  // A print request of the sample label with one record.
  QByteArray PrintBody(const QString& outputFile, const QByteArray& more = {}) const {
    // The extra members go between two others and must be empty or end with a comma, as in
    // "asyncPrintMode": true, with its trailing comma. Paths are inserted without JSON escaping,
    // so they must hold no quotation mark or backslash.
    return R"({"label": ")" + kSampleLabel.toUtf8() + R"(", "printer": "printToPdf", )" +
           R"("outputFile": ")" + outputFile.toUtf8() + R"(", )" + more +
           R"("printData": {"source": "ready", "data": [)" +
           R"({"Name": "Ada Lovelace", "City": "London", "Code": "KP-0001"}]}})";
  }

  QString Out(const char* name) const { return dir.path() + u'/' + QString::fromLatin1(name); }

  // Gives -1 when the database or its table cannot be read, which keeps that apart from a history
  // with no rows. The calls return an error text, so an empty string means success.
  qint64 HistoryRows() const {
    TSqliteDatabase db;
    if (!db.Open(data + QStringLiteral("Print history/printlog.db")).isEmpty()) return -1;
    TSqliteStatement query;
    if (!query.Prepare(db, QStringLiteral("SELECT COUNT(*) FROM PrintJobs")).isEmpty()) return -1;
    bool row = false;
    if (!query.Step(&row).isEmpty() || !row) return -1;
    return query.ColumnText(0).toLongLong();
  }

  // The printers-and-files column of every history row.
  QStringList HistoryPrinterNames() const {
    // An error leaves the list empty or short. Callers look for particular rows in it, so a
    // history that cannot be read fails their checks.
    TSqliteDatabase db;
    QStringList names;
    if (!db.Open(data + QStringLiteral("Print history/printlog.db")).isEmpty()) return names;
    TSqliteStatement query;
    if (!query.Prepare(db, QStringLiteral("SELECT PrintJobs_PrinterName FROM PrintJobs"))
             .isEmpty())
      return names;
    // Step clears this flag once the rows are used up, which ends the loop; an error text ends it
    // as well.
    bool row = false;
    while (query.Step(&row).isEmpty() && row) names << query.ColumnText(0);
    return names;
  }

  TServer server;
};

// These are pieces of a regular expression, not plain text, hence the escaped asterisk. Their
// order is the order in which the lines must be written.
const char* const kCors =
    "Access-Control-Allow-Origin: \\*\r\n"
    "Access-Control-Allow-Methods: GET, POST, PUT, DELETE, OPTIONS\r\n"
    "Access-Control-Allow-Headers: Content-Type, Authorization, api_key, api-key\r\n";
// The moment of the answer is not known beforehand, so just the form is checked: a day of one or
// two digits and a numeric zone such as +0200.
const char* const kDate =
    "Date: [A-Z][a-z]{2}, \\d{1,2} [A-Z][a-z]{2} \\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}\r\n";

// Compares whole answers, so the order of the header lines, their spelling and the line ends are
// all fixed by this test. A header added to the server's answers has to be added here too.
TEST_F(RestApiTest, AnswersAreWrittenByteForByte) {
  ASSERT_NO_FATAL_FAILURE(Start());
  struct Case {
    const char* request;
    QString expected;  // a pattern of the whole answer
  };
  // The head and the tail are kept apart because the Connection line, when there is one, stands
  // between Content-length and Date.
  const QString head = QStringLiteral("HTTP/1\\.1 204\r\n") + QLatin1String(kCors) +
                       QStringLiteral("Content-type: text/plain\r\nContent-length: 0\r\n");
  const QString tail =
      QLatin1String(kDate) + QStringLiteral("Server: Kestrelpad API server\r\n\r\n");
  // The cases cover a path in capitals under V1, the Connection line that an explicit close or
  // HTTP/1.0 brings, and a request without a protocol. The last one has a body: "Unknown URI: "
  // and "/nothing-here" are 13 characters each, which gives the length of 26.
  const Case cases[] = {
      {"GET /api/v2/server/test HTTP/1.1\r\nHost: x\r\n\r\n", head + tail},
      {"GET /API/V1/SERVER/TEST HTTP/1.1\r\n\r\n", head + tail},
      {"GET /api/v2/server/test HTTP/1.1\r\nConnection: close\r\n\r\n",
       head + QStringLiteral("Connection: close\r\n") + tail},
      {"GET /api/v2/server/test HTTP/1.0\r\n\r\n",
       QString(head).replace(QStringLiteral("1\\.1"), QStringLiteral("1\\.0")) +
           QStringLiteral("Connection: close\r\n") + tail},
      // Without a protocol word: no header lines are read and none are written.
      {"GET /api/v2/server/test\r\n", QStringLiteral(" 204\r\n")},
      {"GET /api/v2/nothing-here HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
       QStringLiteral("HTTP/1\\.1 400\r\n") + QLatin1String(kCors) +
           QStringLiteral("Content-type: text/plain\r\nContent-length: 26\r\n") + tail +
           QStringLiteral("Unknown URI: /nothing-here")},
  };
  for (const Case& c : cases) {
    // Latin-1 turns each byte into one character, so the pattern really compares bytes.
    const QString answer = QString::fromLatin1(Exchange(server.port, c.request));
    // The anchored pattern has to match from the first byte to the last; anything written before
    // or after the expected answer fails the case.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(c.expected));
    EXPECT_TRUE(pattern.match(answer).hasMatch()) << c.request << "\n" << answer.toStdString();
  }
}

TEST_F(RestApiTest, RequestsOutsideTheApiCloseWithoutAnAnswer) {
  ASSERT_NO_FATAL_FAILURE(Start());
  QByteArray many = "GET /api/v2/server/test HTTP/1.1\r\n";
  for (int i = 0; i < 100; ++i) many += "X-Line-" + QByteArray::number(i) + ": a\r\n";
  EXPECT_EQ(Parse(Exchange(server.port, many + "\r\n")).status, 204) << "100 header lines";
  // In order: an unknown API version, a path outside the API, a foreign protocol word, a request
  // line without a path, an empty line, a broken percent escape, and one header line too many.
  const QByteArray refused[] = {
      "GET /api/v3/server/test HTTP/1.1\r\n\r\n",
      "GET /server/test HTTP/1.1\r\n\r\n",
      "GET /api/v2/server/test FTP/1.0\r\n\r\n",
      "GET\r\n\r\n",
      "\r\n",
      "GET /api/v2/server%ZZtest HTTP/1.1\r\n\r\n",
      many + "X-Line-101: a\r\n\r\n",
  };
  // Not even an error status is expected here, unlike an unknown path inside the API, which gets a
  // 400 with a text.
  for (const QByteArray& request : refused)
    EXPECT_EQ(Exchange(server.port, request), QByteArray()) << request.left(60).toStdString();
}

TEST_F(RestApiTest, APrintToPdfIsDownloadedByItsFileReference) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const QString pdf = Out("label.pdf");
  const TAnswer printed = Request("POST", "/labels/print", PrintBody(pdf));
  ASSERT_EQ(printed.status, 200) << printed;
  // The reference is a path below /api/v2 made of the identifier and the extension of the file, so
  // it can go straight back into Request.
  const QString reference = printed.Json().object().value(QStringLiteral("fileRef")).toString();
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^/labels/printed-files/\\d{8}_\\d{6}_[0-9A-F]{32}\\.pdf$"))
          .match(reference)
          .hasMatch())
      << reference.toStdString();
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // Checked before the download is compared, so that two empty byte arrays cannot count as a
  // match.
  ASSERT_TRUE(bytes.startsWith("%PDF"));

  const TAnswer download = Request("GET", reference.toUtf8());
  EXPECT_EQ(download.status, 200) << download;
  EXPECT_EQ(download.Header("content-type"), QStringLiteral("application/pdf"));
  EXPECT_EQ(download.Header("content-length"), QString::number(bytes.size()));
  // The download writes Content-Type with a capital T, where other answers have Content-type.
  // Header ignores that difference, so the raw bytes are searched.
  EXPECT_TRUE(download.raw.contains("\r\nContent-Type: application/pdf\r\nContent-Length: "));
  EXPECT_EQ(download.body, bytes);

  // The second path is the reference of the file just printed with its extension cut off: the last
  // part after the slash, up to its first dot. A known identifier alone must not be enough.
  const QByteArray missingFiles[] = {
      "/labels/printed-files/20200101_000000_0123.pdf",
      "/labels/printed-files/" + reference.section(u'/', -1).section(u'.', 0, 0).toUtf8()};
  for (const QByteArray& missing : missingFiles) {
    const TAnswer answer = Request("GET", missing);
    EXPECT_EQ(answer.status, 400) << answer;
    EXPECT_EQ(answer.Text(), QStringLiteral("File not found."));
  }
  // The reference names the file the print wrote, which got the format's extension.
  const TAnswer bare = Request("POST", "/labels/print", PrintBody(Out("bare")));
  const QString bareReference = bare.Json().object().value(QStringLiteral("fileRef")).toString();
  EXPECT_TRUE(bareReference.endsWith(QStringLiteral(".pdf"))) << bare;
  EXPECT_TRUE(Request("GET", bareReference.toUtf8()).body.startsWith("%PDF"));

  // Prints of parallel requests run one after the other, each into its own file.
  std::vector<std::future<TAnswer>> parallel;
  // Each task gets its own copy of i, since the loop has moved on by the time the task runs. All
  // eight are started before the first answer is awaited below.
  for (int i = 0; i < 8; ++i)
    parallel.push_back(std::async(std::launch::async, [this, i] {
      return Request("POST", "/labels/print",
                     PrintBody(Out("parallel-") + QString::number(i) + QStringLiteral(".pdf")));
    }));
  QStringList references;
  for (auto& answer : parallel) {
    const TAnswer a = answer.get();
    EXPECT_EQ(a.status, 200) << a;
    references << a.Json().object().value(QStringLiteral("fileRef")).toString();
  }
  // Two prints that were given the same reference would leave fewer than eight after this.
  references.removeDuplicates();
  EXPECT_EQ(references.size(), 8);
}

TEST_F(RestApiTest, ConnectionsPastTheLimitWaitForOneToEnd) {
  ASSERT_NO_FATAL_FAILURE(Start());
  std::vector<int> idle;
  // A connection that sends nothing still takes one of the 64 places, because the server waits for
  // its head.
  for (int i = 0; i < 64; ++i) idle.push_back(test::ConnectLoopback(server.port));
  // Gives the server time to accept all 64, so that the next connection is certain to be the one
  // too many.
  QThread::msleep(500);
  // Connecting succeeds although no place is free: the system completes the handshake for a
  // listening socket before the program accepts the connection. That is why the check below waits
  // for data and does not look at the connect.
  const int waiting = test::ConnectLoopback(server.port);
  ASSERT_GE(waiting, 0);
  test::SendAll(waiting, "GET /api/v2/server/test HTTP/1.1\r\n\r\n");
  EXPECT_FALSE(test::WaitReadable(waiting, 1000)) << "a 65th connection was served";
  ::close(idle.back());
  idle.pop_back();
  // The request was sent while the connection was waiting and is still in the socket's buffer, so
  // it is answered without being sent again once a place is free.
  ASSERT_TRUE(test::WaitReadable(waiting, 5000)) << "the waiting connection was not served";
  // Filled with zeros and received into with one byte less than its size, so the text stays
  // terminated for the comparison.
  char head[16] = {};
  ASSERT_GT(::recv(waiting, head, sizeof head - 1, 0), 0);
  EXPECT_TRUE(QByteArray(head).startsWith("HTTP/1.1 204")) << head;
  ::close(waiting);
  for (const int fd : idle) ::close(fd);
  EXPECT_EQ(Stop(), 0);
}

TEST_F(RestApiTest, RefusalsAndBadRequestsAreAnsweredWithTheirTexts) {
  // Requests are logged in this test because its second half searches the log for keys.
  ASSERT_NO_FATAL_FAILURE(Start(R"({"maxRequestBodySize": 65536, "logRequests": true})"));
  const QString pdf = Out("refused.pdf");
  struct Case {
    const char* what;
    TAnswer answer;
    int status;
    QString text;  // the whole answer text, or a pattern when it starts with "^"
  };
  // The requests are sent while this array is being filled, one after the other, and checked
  // afterwards. Keyless requests from loopback are normally served, so the cases without a key add
  // an Origin to be refused. The body past the limit announces 100000000 bytes and sends a single
  // one: the answer has to come from the announced length, without waiting for the rest.
  const Case cases[] = {
      {"unknown key", Request("GET", "/server/info", {}, "api_key: no-such-key\r\n"), 401,
       QStringLiteral("API key is invalid")},
      {"a web page without a key",
       Request("GET", "/server/info", {}, "Origin: http://example.com\r\n"), 401,
       QStringLiteral("API key required")},
      {"api-key is not the key header",
       Request("GET", "/server/info", {}, "api-key: ann-key\r\nOrigin: x\r\n"), 401,
       QStringLiteral("API key required")},
      {"a user without the API right", Request("GET", "/server/info", {}, "api_key: bob-key\r\n"),
       403, QStringLiteral("Insufficient rights. User \"Bob\".")},
      {"a user without the print right",
       Request("POST", "/labels/print", PrintBody(pdf), "api_key: cid-key\r\n"), 403,
       QStringLiteral("Insufficient rights. User \"Cid\".")},
      {"not JSON",
       Parse(Exchange(server.port,
                      "POST /api/v2/labels/print HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                      "Content-Type: text/plain\r\nContent-Length: 2\r\n\r\n{}")),
       400,
       QStringLiteral("Wrong content type: text/plain Required content type \"application/json\"")},
      {"broken JSON", Request("POST", "/labels/print", "{\"label\": "), 400,
       QStringLiteral("^Error reading JSON: .+")},
      {"a body past the limit",
       Parse(Exchange(server.port,
                      "POST /api/v2/labels/print HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                      "Content-Type: application/json\r\nContent-Length: 100000000\r\n\r\n{")),
       400, QStringLiteral("^The request body of 100000000 bytes is larger than .+")},
      {"a missing label", Request("GET", "/labels/no-such-label"), 400,
       QStringLiteral("Template with the name or location \"no-such-label\" not found.")},
      {"the key of a user who may", Request("GET", "/server/info", {}, "api_key: ann-key\r\n"), 200,
       QStringLiteral("^\\{\"version\":\"[0-9.]+\"\\}$")},
      {"a browser's preflight",
       Request("OPTIONS", "/labels/print", {}, "Origin: http://example.com\r\n"), 204, QString()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.answer.status, c.status) << c.what << "\n" << c.answer;
    if (c.text.startsWith(u'^'))
      EXPECT_TRUE(QRegularExpression(c.text).match(c.answer.Text()).hasMatch())
          << c.what << ": " << c.answer.Text().toStdString();
    else
      EXPECT_EQ(c.answer.Text(), c.text) << c.what;
  }
  // The request of Cid named this output file, so its absence shows that the right was checked
  // before anything was printed.
  EXPECT_FALSE(QFile::exists(pdf)) << "a refused request printed";
  // The log is read after the server has ended, when no more lines can follow.
  ASSERT_EQ(Stop(), 0);
  QFile log(data + QStringLiteral("Logs/log.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray logged = log.readAll();
  // Proves that requests were logged at all; on an empty log the search for the key below would
  // pass without meaning anything.
  EXPECT_TRUE(logged.contains("readHeaders::header=api_key: ***")) << "requests were not logged";
  // The key was sent under api_key and also under api-key, a name the server does not take as the
  // key header. Its value has to be masked there too.
  for (const QByteArray& line : logged.split('\n')) {
    EXPECT_FALSE(line.contains("ann-key")) << "an API key reached the log: " << line.toStdString();
    // A refusal answered before the body ends the execution with its own text.
    EXPECT_FALSE(line.contains("EndRequest")) << line.toStdString();
  }
  EXPECT_TRUE(logged.contains("executed with error: Wrong content type: text/plain"))
      << logged.toStdString();
}

TEST_F(RestApiTest, PrintResultsAndAsyncPrints) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // A print that fails is reported with status 200 when the result was asked for, and isOk carries
  // the failure. The same request without returnPrintResult, next, gets a 400 with a text.
  const TAnswer failed =
      Request("POST", "/labels/print",
              R"({"label": "no-such-label", "printer": "printToPdf", "returnPrintResult": true})");
  EXPECT_EQ(failed.status, 200) << failed;
  EXPECT_EQ(failed.Json()[QStringLiteral("printResult")][QStringLiteral("isOk")], QJsonValue(false))
      << failed;
  const TAnswer plain =
      Request("POST", "/labels/print", R"({"label": "no-such-label", "printer": "printToPdf"})");
  EXPECT_EQ(plain.status, 400) << plain;
  EXPECT_FALSE(plain.Text().isEmpty());

  const TAnswer report = Request("POST", "/labels/print",
                                 PrintBody(Out("report.pdf"), R"("returnPrintResult": true, )"));
  EXPECT_EQ(report.status, 200) << report;
  EXPECT_EQ(report.Json()[QStringLiteral("printResult")][QStringLiteral("isOk")], QJsonValue(true))
      << report;

  // The answer comes first; the stop waits for the print, which is recorded.
  const qint64 before = HistoryRows();
  const TAnswer async =
      Request("POST", "/labels/print", PrintBody(Out("async.pdf"), R"("asyncPrintMode": true, )"));
  // There is no result to report yet, so the answer is a 204 without a body. The file and the row
  // are looked for after the stop.
  EXPECT_EQ(async.status, 204) << async;
  EXPECT_EQ(Stop(), 0);
  EXPECT_TRUE(QFile::exists(Out("async.pdf")));
  EXPECT_EQ(HistoryRows(), before + 1);
}

TEST_F(RestApiTest, LabelsAndServerInformation) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const TAnswer names = Request("GET", "/labels?format=text");
  EXPECT_EQ(names.status, 200) << names;
  EXPECT_EQ(names.Text(), QStringLiteral("sample"));

  const TAnswer list = Request("GET", "/labels");
  EXPECT_EQ(list.status, 200) << list;
  EXPECT_EQ(list.Header("content-type"), QStringLiteral("application/json"));
  const QJsonArray labels = list.Json().array();
  ASSERT_EQ(labels.size(), 1) << list;
  const QJsonObject label = labels.first().toObject();
  // The number of members is fixed as well, so a member added to the label description has to be
  // counted here.
  EXPECT_EQ(label.keys().size(), 8) << list;
  EXPECT_EQ(label.value(QStringLiteral("name")).toString(), QStringLiteral("sample"));
  EXPECT_EQ(label.value(QStringLiteral("fullPath")).toString(),
            data + QStringLiteral("Labels/sample.ktpl"));
  QStringList fields;
  for (const QJsonValue& field : label.value(QStringLiteral("dataFields")).toArray())
    fields << field.toObject().value(QStringLiteral("name")).toString();
  // Sorted because this test is about which fields there are; their order has its own test,
  // TheLabelDescriptionNamesEveryFieldInOrder.
  fields.sort();
  EXPECT_EQ(fields,
            QStringList({QStringLiteral("City"), QStringLiteral("Code"), QStringLiteral("Name")}));

  const TAnswer one = Request("GET", "/labels/sample");
  EXPECT_EQ(one.status, 200) << one;
  // The description of a single label must equal its entry in the list; comparing JSON objects
  // does not depend on the order of their members.
  EXPECT_EQ(one.Json().object(), label);

  // The path has the form of a label's name, yet must reach the route of this name. Nothing has
  // been printed in this test, so a fixed early date is the answer; its end is left out of the
  // comparison.
  const TAnswer never = Request("GET", "/labels/last-print-time");
  EXPECT_EQ(never.status, 200) << never;
  EXPECT_TRUE(never.Text().startsWith(QStringLiteral("2000-01-01T00:00:00.000"))) << never;

  // This route is open: even a wrong key, which gets a 401 at /server/info, does not keep it from
  // answering.
  const TAnswer system = Request("GET", "/server/sys-info", {}, "api_key: wrong\r\n");
  EXPECT_EQ(system.status, 200) << system;
  EXPECT_FALSE(system.Text().isEmpty());

  const TAnswer docs = Request("GET", "/docs");
  EXPECT_EQ(docs.status, 200) << docs;
  EXPECT_EQ(docs.Header("content-type"), QStringLiteral("text/html"));
  EXPECT_TRUE(docs.body.contains("<html")) << docs;

  // Without a display the designer's window cannot open; a restart brings the server back.
  const TAnswer designer = Request("GET", "/windows/designer?label=sample");
  EXPECT_EQ(designer.status, 400) << designer;
  EXPECT_TRUE(designer.Text().startsWith(QStringLiteral("The main window needs a display")))
      << designer;
  // The path exists for POST alone, so a GET is answered like any unknown path and restarts
  // nothing.
  EXPECT_EQ(Request("GET", "/server/reload").Text(), QStringLiteral("Unknown URI: /server/reload"));
  EXPECT_EQ(Request("POST", "/server/reload").status, 204);
  bool wentDown = false;
  bool back = false;
  // The old server may still answer for a moment after the 204, so a first success proves nothing.
  // The server counts as back when it has been seen down at least once and then answers again.
  for (int i = 0; i < 300 && !back; ++i) {
    QThread::msleep(100);
    const bool up = Request("GET", "/server/test").status == 204;
    wentDown = wentDown || !up;
    back = wentDown && up;
  }
  EXPECT_TRUE(back) << "the server did not come back on its port";
  // Stop reports a failure if the process it started has ended, so this also shows that the
  // restart happened within the same process.
  EXPECT_EQ(Stop(), 0);
}

TEST_F(RestApiTest, KeylessRequestsNeedAnAdministratorWithoutAKey) {
  // The fixture writes no administrator, and there a keyless request from loopback gets a 200. An
  // administrator who has a key turns that into a 401, while the open route below goes on
  // answering.
  WriteUser("Administrator", "admin-key", "AllRights|", "11111111-1111-1111-1111-111111111111");
  ASSERT_NO_FATAL_FAILURE(Start());
  const TAnswer keyless = Request("GET", "/server/info");
  EXPECT_EQ(keyless.status, 401) << keyless;
  EXPECT_EQ(keyless.Text(), QStringLiteral("API key required"));
  EXPECT_EQ(Request("GET", "/server/info", {}, "api_key: admin-key\r\n").status, 200);
  EXPECT_EQ(Request("GET", "/server/test").status, 204);
  EXPECT_EQ(Stop(), 0);
}

TEST_F(RestApiTest, RejectingKeylessRequestsStillAnswersTheOpenRoutes) {
  // With this option the keyless request from loopback that is served by default gets a 401. The
  // open routes do not ask for a key and stay reachable, which Start itself relies on when it
  // polls.
  ASSERT_NO_FATAL_FAILURE(Start(R"({"rejectRequestsWithEmptyOrInvalidApiKey": true})"));
  EXPECT_EQ(Request("GET", "/server/test").status, 204);
  EXPECT_EQ(Request("GET", "/server/sys-info").status, 200);
  EXPECT_EQ(Request("GET", "/server/info").status, 401);
  EXPECT_EQ(Request("GET", "/server/info", {}, "api_key: ann-key\r\n").status, 200);
  EXPECT_EQ(Stop(), 0);
}

TEST_F(RestApiTest, APortInUseIsReported) {
  // The listener lives until the end of the test and so holds the port while the program tries it.
  // Port 0 lets the system choose a free one, which Port then tells.
  TTcpListener taken;
  int code = 0;
  ASSERT_EQ(taken.Listen(QStringLiteral("0.0.0.0"), 0, code), QString());
  WriteConfig();
  // Start is of no use here, since it waits for an answer that will not come. The program runs as
  // a local process that must end by itself with an error.
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Qt's offscreen platform lets the program start on a machine without a display.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(KP_PROGRAM),
                {QStringLiteral("printServerDesktop"), QStringLiteral("--apiServerPort"),
                 QString::number(taken.Port()), QStringLiteral("--dataFolder"), data});
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_NE(process.exitCode(), 0);
  const QString err = QString::fromLocal8Bit(process.readAllStandardError());
  EXPECT_TRUE(err.contains(QStringLiteral("Port %1 is already in use.").arg(taken.Port())))
      << err.toStdString();
}

// Two network namespaces of the test joined by a veth pair: the server's, with its own loopback
// and 192.0.2.1, and a client's at 192.0.2.2, a machine other than the server's. No interface of
// this machine is touched; deleting the namespaces removes the pair.
class TTestNetwork {
 public:
  // Builds the network step by step and returns at the first step that fails, with the cause in
  // reason_. A half-built network is thus a normal state: ready_ is set after the last step, and
  // the two made flags tell the destructor what there is to delete.
  TTestNetwork() {
    // The process number keeps parallel runs apart. Five digits at most keep the interface names
    // short: kpvs and five digits are 9 characters, and Linux allows 15.
    const QString id = QString::number(::getpid() % 100000);
    server_ = QStringLiteral("kpsrv") + id;
    client_ = QStringLiteral("kpcli") + id;
    const QString serverEnd = QStringLiteral("kpvs") + id;
    const QString clientEnd = QStringLiteral("kpvc") + id;
    if (IpCommand().isEmpty()) {
      reason_ = QStringLiteral("ip is not installed");
      return;
    }
    // The second namespace is tried only if the first was made, so the check of madeClient_ below
    // covers the failure of either.
    madeServer_ = Ip({QStringLiteral("netns"), QStringLiteral("add"), server_}) == 0;
    madeClient_ = madeServer_ && Ip({QStringLiteral("netns"), QStringLiteral("add"), client_}) == 0;
    if (!madeClient_) {
      reason_ = QStringLiteral("no network namespace can be made here (ip netns add needs root)");
      return;
    }
    // The option -n makes ip carry out the step inside the named namespace, so no step touches the
    // interfaces of this machine.
    const auto in = [](const QString& ns, QStringList step) {
      return QStringList{QStringLiteral("-n"), ns} + step;
    };
    // The order matters: the pair must exist before its ends get addresses. The prefix of 30 bits
    // leaves just the two host addresses used here. A new namespace has its loopback down, so the
    // server's is brought up, or Start could not reach the server at 127.0.0.1.
    const QList<QStringList> steps = {
        in(server_, {QStringLiteral("link"), QStringLiteral("add"), serverEnd,
                     QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
                     QStringLiteral("name"), clientEnd, QStringLiteral("netns"), client_}),
        in(server_, {QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("192.0.2.1/30"),
                     QStringLiteral("dev"), serverEnd}),
        in(server_,
           {QStringLiteral("link"), QStringLiteral("set"), serverEnd, QStringLiteral("up")}),
        in(server_, {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                     QStringLiteral("up")}),
        in(client_, {QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("192.0.2.2/30"),
                     QStringLiteral("dev"), clientEnd}),
        in(client_,
           {QStringLiteral("link"), QStringLiteral("set"), clientEnd, QStringLiteral("up")}),
    };
    for (const QStringList& step : steps)
      if (Ip(step) != 0) {
        reason_ = QStringLiteral("the veth pair between the namespaces cannot be made: ip ") +
                  step.join(u' ');
        return;
      }
    ready_ = true;
  }
  ~TTestNetwork() {
    if (madeClient_) Ip({QStringLiteral("netns"), QStringLiteral("del"), client_});
    if (madeServer_) Ip({QStringLiteral("netns"), QStringLiteral("del"), server_});
  }
  // The object owns the namespaces; a copy would delete them a second time, or while the other is
  // still using them.
  TTestNetwork(const TTestNetwork&) = delete;
  TTestNetwork& operator=(const TTestNetwork&) = delete;

  bool Ready() const { return ready_; }
  std::string Reason() const { return reason_.toStdString(); }
  const QString& ServerNamespace() const { return server_; }

  // A connection of the client to the server's address; -1 when it cannot be made.
  int Connect(quint16 port) const {
    return test::ConnectTo("192.0.2.1", port, client_.toStdString());
  }
  // The client's keyless GET of the API path, as a browser or a program elsewhere sends it.
  TAnswer Get(quint16 port, const QByteArray& path, int timeoutMs = 10000) const {
    const QByteArray request = "GET /api/v2" + path +
                               " HTTP/1.1\r\nHost: 192.0.2.1:" + QByteArray::number(port) +
                               "\r\n\r\n";
    return Parse(QByteArray::fromStdString(
        test::ExchangeOn(Connect(port), request.toStdString(), timeoutMs)));
  }

 private:
  static int Ip(const QStringList& arguments) { return RunCommand(IpCommand(), arguments); }

  QString server_;
  QString client_;
  QString reason_;
  bool madeServer_ = false;
  bool madeClient_ = false;
  bool ready_ = false;
};

TEST_F(RestApiTest, KeylessRequestsFromAnotherMachineAreRefused) {
  // Without namespaces (they need root) the rule is checked on its predicate alone, in
  // HttpSecurityTest.
  TTestNetwork network;
  // Lacking rights or tools say nothing about the server, so the test is skipped with the reason
  // and does not fail.
  if (!network.Ready()) GTEST_SKIP() << network.Reason();
  ASSERT_NO_FATAL_FAILURE(Start(R"({"maxRequestBodySize": 65536})", network.ServerNamespace()));
  // The route is open to other machines too, so anything but a 204 here points to the network and
  // not to the rule under test.
  if (network.Get(server.port, "/server/test").status != 204)
    GTEST_SKIP() << "the namespaces of the test carry no traffic";
  EXPECT_EQ(network.Get(server.port, "/server/info").status, 401);
  EXPECT_EQ(network.Get(server.port, "/server/sys-info").status, 200);
  // Request connects from within the server's namespace, so the path that has just been refused to
  // the other machine is served to the server's own.
  EXPECT_EQ(Request("GET", "/server/info").status, 200) << "keyless from loopback";

  // The other machine holds 16 connections at most; the loopback is not held up by them.
  std::vector<int> idle;
  for (int i = 0; i < 16; ++i) idle.push_back(network.Connect(server.port));
  QThread::msleep(300);
  // The 17th connection sends a complete request and gets nothing within five seconds, although
  // most of the 64 places of the server are free: the limit for one peer is what holds it back.
  EXPECT_EQ(test::ExchangeOn(network.Connect(server.port),
                             "GET /api/v2/server/test HTTP/1.1\r\n\r\n", 5000),
            std::string())
      << "a 17th connection of one peer was served";
  EXPECT_EQ(Request("GET", "/server/test").status, 204);
  ::close(idle.back());
  idle.pop_back();
  int status = 0;
  // The server needs a moment to notice the closed connection, so the request is repeated until it
  // is answered, at most 50 times.
  for (int i = 0; i < 50 && status != 204; ++i) {
    QThread::msleep(50);
    status = network.Get(server.port, "/server/test", 2000).status;
  }
  EXPECT_EQ(status, 204) << "the peer's connection was not served once one of its 16 ended";
  for (const int fd : idle) ::close(fd);
  EXPECT_EQ(Stop(), 0);
}

TEST_F(RestApiTest, KeylessRequestsAreServedOnlyToProgramsOfThisMachine) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const QByteArray port = QByteArray::number(server.port);
  struct Case {
    const char* what;
    QByteArray headers;
    int status;
  };
  // Every case comes from loopback, so the headers alone decide. The Host has to be a loopback
  // name or address as a whole, with a valid port if it has one; a Referer has to match the host
  // and the port; any Origin is refused, even null. The last case shows that a valid key lifts
  // these rules.
  const Case cases[] = {
      {"Host 127.0.0.1", "Host: 127.0.0.1\r\n", 200},
      {"localhost with the port", "Host: LocalHost:" + port + "\r\n", 200},
      {"[::1] with the port", "Host: [::1]:" + port + "\r\n", 200},
      {"another loopback address", "Host: 127.1.2.3\r\n", 200},
      {"a page of the server itself",
       "Host: 127.0.0.1:" + port + "\r\nReferer: http://127.0.0.1:" + port +
           "/api/v2/docs\r\nSec-Fetch-Site: same-origin\r\n",
       200},
      {"typed into the address bar", "Host: localhost\r\nSec-Fetch-Site: none\r\n", 200},
      {"no Host", "", 401},
      {"a name of another site (DNS rebinding)", "Host: printer.example:" + port + "\r\n", 401},
      {"a loopback name as a prefix", "Host: localhost.printer.example\r\n", 401},
      {"an address as a prefix", "Host: 127.0.0.1.printer.example\r\n", 401},
      {"a port that is none", "Host: 127.0.0.1:80x\r\n", 401},
      {"a second Host line", "Host: 127.0.0.1\r\nHost: printer.example\r\n", 401},
      {"an Origin", "Host: 127.0.0.1\r\nOrigin: null\r\n", 401},
      {"a Referer of another site", "Host: 127.0.0.1\r\nReferer: http://printer.example/\r\n", 401},
      {"a Referer of another port",
       "Host: 127.0.0.1:" + port + "\r\nReferer: http://127.0.0.1:1/\r\n", 401},
      {"Sec-Fetch-Site cross-site", "Host: 127.0.0.1\r\nSec-Fetch-Site: cross-site\r\n", 401},
      {"Sec-Fetch-Site same-site", "Host: 127.0.0.1\r\nSec-Fetch-Site: same-site\r\n", 401},
      {"a key, from anywhere",
       "Host: printer.example\r\nOrigin: http://printer.example\r\napi_key: ann-key\r\n", 200},
  };
  for (const Case& c : cases) {
    // RawGet is needed because Request would add a Host line of its own.
    const TAnswer answer = RawGet("/server/info", c.headers);
    EXPECT_EQ(answer.status, c.status) << c.what << "\n" << answer;
    if (c.status == 401) {
      EXPECT_EQ(answer.Text(), QStringLiteral("API key required")) << c.what;
    }
  }

  // A page that loads a print as an image sends its request in the query: it prints nothing.
  const QString existing = Out("existing.pdf");
  // The content is recognisable and unlike a real print, so even a file written and then refused
  // would be noticed below.
  WriteFile(existing, "%PDF-1.4 kept");
  // A query of this form does print in TheQueryIsDecodedOnce. The Host is a local one here, so the
  // Referer and the Sec-Fetch-Site line are what must bring the refusal.
  const TAnswer page = RawGet("/labels/print?label=" + kSampleLabel.toUtf8() +
                                  "&printer=printToPdf&outputFile=" + existing.toUtf8() +
                                  "&printDataSource=ready&data=[{^Name^:^Ada^}]",
                              "Host: 127.0.0.1:" + port +
                                  "\r\nReferer: http://printer.example/\r\n"
                                  "Sec-Fetch-Site: cross-site\r\nSec-Fetch-Dest: image\r\n");
  EXPECT_EQ(page.status, 401) << page;
  QFile kept(existing);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("%PDF-1.4 kept"));
  EXPECT_EQ(Stop(), 0);
}

TEST_F(RestApiTest, ProtocolWordsAndHeaderNamesAreTakenExactly) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // The status line is HTTP/1.0 or HTTP/1.1; another word gets no answer, never an echo.
  for (const char* word : {"HTTP/1.1\rX-Injected: 1", "HTTP/1.1x", "HTTP/1.10", "HTTP/2.0"}) {
    const QByteArray answer = Exchange(
        server.port, "GET /api/v2/server/test " + QByteArray(word) + "\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(answer, QByteArray()) << QByteArray(word).toStdString();
  }
  struct Case {
    const char* what;
    QByteArray headers;
    int status;
    QString text;  // empty: not compared
  };
  const QString badLine =
      QStringLiteral("Bad header line 2: a header line is a name, a colon and its value.");
  // The bad lines come with a loopback Host, so a server that merely skipped them would answer
  // 200. The two cases about the key's name use a foreign Host instead: without a key they get a
  // 401, so the status shows whether the line was read as the key.
  const Case cases[] = {
      {"a blank before the colon", "Host: 127.0.0.1\r\nOrigin : http://printer.example\r\n", 400,
       badLine},
      {"a line without a colon", "Host: 127.0.0.1\r\nX-No-Colon\r\n", 400, badLine},
      {"a folded line", "Host: 127.0.0.1\r\n X-Folded: 1\r\n", 400, badLine},
      {"a name that only begins like the key's", "Host: printer.example\r\napi_key_x: ann-key\r\n",
       401, QStringLiteral("API key required")},
      {"the key's name in capitals", "Host: printer.example\r\nAPI_KEY: ann-key\r\n", 200, {}},
      {"a length that is no number", "Host: 127.0.0.1\r\nContent-Length: 2x\r\n", 400,
       QStringLiteral("Bad Content-Length: one number of bytes is expected.")},
      {"two lengths that differ", "Host: 127.0.0.1\r\nContent-Length: 0\r\nContent-Length: 1\r\n",
       400, QStringLiteral("Bad Content-Length: one number of bytes is expected.")},
  };
  for (const Case& c : cases) {
    const TAnswer answer = RawGet("/server/info", c.headers);
    EXPECT_EQ(answer.status, c.status) << c.what << "\n" << answer;
    if (!c.text.isEmpty()) {
      EXPECT_EQ(answer.Text(), c.text) << c.what;
    }
  }

  // A file that is no label is said to be none; what it holds stays out of the answer.
  const QByteArray passwd =
      "/labels/print?label=/etc/passwd&printer=printToPdf&outputFile=" + Out("passwd.pdf").toUtf8();
  // Both ways of reporting a failed print are tried: the plain one with a 400, and the one with
  // returnPrintResult, where the status is 200 and the text is inside the result.
  for (const QByteArray& target : {passwd, QByteArray(passwd + "&returnPrintResult=true")}) {
    const TAnswer answer = Request("GET", target);
    EXPECT_EQ(answer.status, target == passwd ? 400 : 200) << answer;
    EXPECT_TRUE(answer.Text().contains(QStringLiteral("The file is not a label"))) << answer;
    EXPECT_FALSE(answer.Text().contains(QStringLiteral("last read"))) << answer;
  }
  EXPECT_EQ(Stop(), 0);
}

TEST_F(RestApiTest, SlowClientsAreCutAtTheDeadlineOfTheirHead) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Every slot taken by a client that sends a byte of its head each second.
  std::vector<int> slow;
  // The request line is complete but the blank line that ends the head never comes, so each client
  // keeps its place until the server gives up on it.
  for (int i = 0; i < 64; ++i) {
    slow.push_back(test::ConnectLoopback(server.port));
    test::SendAll(slow.back(), "GET /api/v2/server/test HTTP/1.1\r\n");
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    // A limit on the silence between two bytes would be renewed every second by this. Only a
    // deadline for the head as a whole can end these connections. The loop ends by itself after
    // about 25 seconds if done is not set.
    for (int second = 0; second < 25 && !done; ++second) {
      for (const int fd : slow) test::SendAll(fd, "X");
      QThread::msleep(1000);
    }
  });
  QThread::msleep(500);
  const auto start = std::chrono::steady_clock::now();
  // This complete request has to wait for a place, so the time it takes shows when the slow
  // clients were cut.
  const TAnswer waiting = Parse(
      Exchange(server.port, "GET /api/v2/server/test HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 20000));
  const auto waited = std::chrono::steady_clock::now() - start;
  // These checks must not be fatal: returning here would destroy the thread before it is joined,
  // and that ends the whole test program.
  EXPECT_EQ(waiting.status, 204) << "no answer behind 64 slow clients";
  EXPECT_LT(waited, std::chrono::seconds(14));
  int closed = 0;
  for (const int fd : slow) {
    char byte = 0;
    // The server sends these clients no answer, so a readable socket should give 0 for an orderly
    // end or -1 for a reset. A byte received would mean an answer and is not counted as closed.
    if (test::WaitReadable(fd, 3000) && ::recv(fd, &byte, 1, 0) <= 0) ++closed;
  }
  done = true;
  // Joined before the sockets are closed, because the thread still writes to them and a closed
  // number could already belong to another file.
  trickle.join();
  for (const int fd : slow) ::close(fd);
  EXPECT_EQ(closed, 64) << "slow clients kept their connections past the deadline";
  EXPECT_EQ(Stop(), 0);
}

TEST_F(RestApiTest, TheQueryIsDecodedOnce) {
  ASSERT_NO_FATAL_FAILURE(Start());
  struct Case {
    const char* sent;
    const char* written;
  };
  // A second decoding would show in each name: a%2541.pdf becomes a%41.pdf once and aA.pdf twice.
  // The %26 must be decoded after the query is split at its ampersands, or the name would end at
  // b. The plus sign must stay and not turn into a blank.
  const Case cases[] = {
      {"a%2541.pdf", "a%41.pdf"}, {"b%26c.pdf", "b&c.pdf"}, {"d%2Be.pdf", "d+e.pdf"}};
  for (const Case& c : cases) {
    const TAnswer answer =
        Request("GET", "/labels/print?label=" + kSampleLabel.toUtf8() +
                           "&printer=printToPdf&printDataSource=ready&data=[{^Name^:^Ada^}]"
                           "&outputFile=" +
                           Out(c.sent).toUtf8());
    EXPECT_EQ(answer.status, 200) << c.sent << "\n" << answer;
    EXPECT_TRUE(QFile::exists(Out(c.written))) << c.written;
  }
  EXPECT_EQ(Stop(), 0);
}

TEST_F(RestApiTest, APrintThatWroteItsFileIsAnsweredWithItEvenWhenItsRecordFails) {
  // Mounted over the history folder before the server starts, so that the print history lies on
  // it. It is filled after the start, so the server comes up with room and first runs out of it at
  // the print.
  test::TFullDisk disk(data + QStringLiteral("Print history"), 512);
  if (!disk.IsMounted()) GTEST_SKIP() << disk.Reason().toStdString();
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(disk.Fill());
  const QString pdf = Out("full.pdf");
  const TAnswer printed = Request("POST", "/labels/print", PrintBody(pdf));
  // The file has been written, so the print counts as done: the answer has the reference as usual
  // and the failed record as an additional error text.
  EXPECT_EQ(printed.status, 200) << printed;
  const QJsonObject answer = printed.Json().object();
  EXPECT_TRUE(
      answer.value(QStringLiteral("error"))
          .toString()
          .startsWith(QStringLiteral("The print could not be recorded in the print history")))
      << printed;
  const QString reference = answer.value(QStringLiteral("fileRef")).toString();
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(Request("GET", reference.toUtf8()).body, file.readAll());
  // Room is given back before the server is asked to stop, which must still end with code 0.
  disk.Free();
  EXPECT_EQ(Stop(), 0);
}

TEST_F(RestApiTest, AnAnsweredPrintKeepsItsHistoryRowThroughAKill) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Prints of many clients, their rows committed in groups: the first answer kills the server
  // at once, and every print answered by then, before or after that one, has its row.
  const auto pid = static_cast<pid_t>(server.process.processId());
  std::atomic<bool> killed{false};
  std::vector<std::future<TAnswer>> prints;
  for (int i = 0; i < 12; ++i)
    prints.push_back(std::async(std::launch::async, [&, i] {
      TAnswer answer = Request(
          "POST", "/labels/print",
          PrintBody(Out("killed-") + QString::number(i) + QStringLiteral(".pdf")));
      // The exchange returns the earlier value, so of several threads with an answer exactly one
      // sends the signal. SIGKILL leaves the server no chance to write anything afterwards.
      if (answer.status == 200 && !killed.exchange(true)) ::kill(pid, SIGKILL);
      return answer;
    }));
  QStringList answered;
  // Taken by index because the number leads back to the file name of the print.
  for (int i = 0; i < 12; ++i) {
    const TAnswer answer = prints[i].get();
    if (answer.status == 0) continue;  // cut off by the kill
    EXPECT_EQ(answer.status, 200) << answer;
    EXPECT_FALSE(answer.Json().object().contains(QStringLiteral("error"))) << answer;
    answered << Out("killed-") + QString::number(i) + QStringLiteral(".pdf");
  }
  ASSERT_TRUE(server.process.waitForFinished(30000));
  EXPECT_EQ(server.process.exitStatus(), QProcess::CrashExit);
  // Without an answered print the loop below would check nothing and pass.
  ASSERT_FALSE(answered.isEmpty());
  // Read after the process has ended. Opening the database lets SQLite recover from a journal the
  // kill may have left.
  const QStringList rows = HistoryPrinterNames();
  // The quotation marks make the search match the whole path as the column holds it. Exactly one
  // row is expected: the record is neither lost nor written twice.
  for (const QString& file : answered)
    EXPECT_EQ(rows.filter(u'"' + file + u'"').size(), 1) << file.toStdString();
}

TEST_F(RestApiTest, TheLabelDescriptionNamesEveryFieldInOrder) {
  // Name, Price and code in the order of the elements, and a counter: sorted, letter case aside.
  QFile sample(kSampleLabel);
  ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
  QByteArray bytes = sample.readAll();
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  QJsonObject label = QJsonDocument::fromJson(bytes).object();
  QJsonArray designs = label.value(QStringLiteral("designs")).toArray();
  QJsonObject design = designs.first().toObject();
  QJsonArray elements = design.value(QStringLiteral("elements")).toArray();
  // The loop below sets the elements 0 to 3, so the sample has to have exactly these four.
  ASSERT_EQ(elements.size(), 4);
  const char* const texts[] = {"#formula#[Name]", "#formula#[Price]", "#formula#[code]",
                               "#formula#[Counter Calculated Value]"};
  // Qt's JSON values are copies, so a change has to be written back at each level: the element
  // into the elements, these into the design, the design into the designs and those into the
  // label.
  for (int i = 0; i < 4; ++i) {
    QJsonObject element = elements[i].toObject();
    element[QStringLiteral("text")] = QString::fromLatin1(texts[i]);
    if (i == 3) element[QStringLiteral("type")] = 8;  // a counter
    elements[i] = element;
  }
  design[QStringLiteral("elements")] = elements;
  designs[0] = design;
  label[QStringLiteral("designs")] = designs;
  // Written before the start; the file name without its extension is the name the request below
  // uses.
  WriteFile(data + QStringLiteral("Labels/prices.ktpl"), QJsonDocument(label).toJson());
  ASSERT_NO_FATAL_FAILURE(Start());
  const TAnswer answer = Request("GET", "/labels/prices");
  EXPECT_EQ(answer.status, 200) << answer;
  QStringList fields;
  for (const QJsonValue field :
       answer.Json().object().value(QStringLiteral("dataFields")).toArray())
    fields << field[QStringLiteral("name")].toString();
  // Not sorted by the test, since the order is what it checks. Ordered by character codes, code
  // would come last, behind the capitals; with letter case aside it comes first, as d comes before
  // u in Counter.
  EXPECT_EQ(fields, QStringList({QStringLiteral("code"), QStringLiteral("Counter Calculated Value"),
                                 QStringLiteral("Name"), QStringLiteral("Price")}));
  EXPECT_EQ(Stop(), 0);
}

}  // namespace kp::api_test
