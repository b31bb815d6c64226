// The program from the command line, run as a process of its own with a data folder of the
// test: printing a label with records from a JSON file to a PDF, the list of labels and the
// last print time it writes, the start banner and exit lines of log.log, the end-user
// agreement that an unattended run cannot accept, and the exit code of failed runs.
#include "ProgramTestFixture.h"

#include "app/ProgramRun.h"
#include "app/RunState.h"
#include "foundation/JsonHelpers.h"

#include "support/FullDisk.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace kp {

namespace {

// The folder macro has to be a string literal, since it is joined to the file name by the
// preprocessor's literal concatenation.
const QString kSampleLabel = QStringLiteral(KP_SAMPLES_DIR "/sample.ktpl");
const QString kSampleData = QStringLiteral(KP_SAMPLES_DIR "/sample-data.json");

using test::TRun;

// Most tests go through Run, which starts the program in a process of its own and returns its exit
// code and output; the checks then read the files the run left in the data folder or in the
// caller's folder. PrintSampleIn is the way round Run for a test that needs its own environment.
class ProgramTest : public test::ProgramRunTest {
 protected:
  // Appends the test's data folder unless the caller passes one among its own arguments, as the
  // case of a data folder that cannot be made does.
  TRun Run(QStringList arguments, bool withDataFolder = true) {
    if (withDataFolder) arguments << QStringLiteral("--dataFolder") << data;
    QProcessEnvironment env = RunEnvironment();
    // Without these three the run cannot behave differently when the tests themselves are started
    // over SSH.
    for (const char* name : {"SSH_CONNECTION", "SSH_CLIENT", "SSH_TTY"})
      env.remove(QString::fromLatin1(name));
    // An empty folder must not be put in front: PATH would then begin with a colon, which stands
    // for the current folder.
    if (!programsFolder.isEmpty())
      env.insert(QStringLiteral("PATH"), programsFolder + u':' + env.value(QStringLiteral("PATH")));
    return RunProgram(arguments, env);
  }

  // The PDF path is passed on as given, so a relative one is left for the program to resolve.
  TRun PrintSample(const QString& pdf, bool withData = true) {
    QStringList args = {QStringLiteral("print"),
                        QStringLiteral("--label"),
                        kSampleLabel,
                        QStringLiteral("--printer"),
                        QStringLiteral("printToPdf"),
                        QStringLiteral("--outputFile"),
                        pdf};
    if (withData)
      args << QStringLiteral("--printDataSource") << QStringLiteral("ready")
           << QStringLiteral("--data") << kSampleData;
    return Run(args);
  }

  // The sample label and its records printed to the PDF by a run in the environment.
  TRun PrintSampleIn(const QProcessEnvironment& env, const QString& pdf) const {
    // The environment is used exactly as given, without the changes Run makes. Callers therefore
    // start from RunEnvironment() and alter that.
    return RunProgram(
        {QStringLiteral("print"), QStringLiteral("--label"), kSampleLabel,
         QStringLiteral("--printer"), QStringLiteral("printToPdf"), QStringLiteral("--outputFile"),
         pdf, QStringLiteral("--printDataSource"), QStringLiteral("ready"),
         QStringLiteral("--data"), kSampleData, QStringLiteral("--dataFolder"), data},
        env);
  }

  // A file of the test's folder (the caller's folder of every run); its path.
  QString WriteFile(const QString& name, const QByteArray& bytes) const {
    // The name may contain a subfolder, as in "bin/xdg-open", but that folder must exist already.
    // The file is closed on return, so its bytes are on disk before a run reads them.
    const QString path = dir.path() + u'/' + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
  }

  // The sample label printed to the PDF with ready data given as the text.
  TRun PrintSampleData(const QString& pdf, const QString& data) {
    // The parameter hides the member of the same name here; Run still uses the member for the data
    // folder.
    return Run({QStringLiteral("print"), QStringLiteral("--label"), kSampleLabel,
                QStringLiteral("--printer"), QStringLiteral("printToPdf"),
                QStringLiteral("--outputFile"), pdf, QStringLiteral("--printDataSource"),
                QStringLiteral("ready"), QStringLiteral("--data"), data});
  }

  // A file that cannot be opened gives the same empty bytes as an empty file, so a missing file
  // shows up as a failed comparison in the test. Where the difference matters the test must check
  // for the file itself.
  static QByteArray ReadAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QString LogText() const {
    return QString::fromUtf8(ReadAll(data + QStringLiteral("Logs/log.log")));
  }

  QString programsFolder;  // searched first for the programs the run starts
};

TEST_F(ProgramTest, PrintsTheLabelToPdfOneLabelPerRecord) {
  // Needed before any run that should get as far as its command: without the agreement the program
  // ends with an error, as AnUnattendedRunDoesNotAcceptTheAgreement shows.
  AcceptAgreement();
  const QString pdf = dir.path() + QStringLiteral("/out.pdf");
  const TRun run = PrintSample(pdf);
  ASSERT_EQ(run.exitCode, 0) << run;
  const QStringList pages = PdfPageTexts(pdf);
  // Must be an ASSERT, since the lines below index the pages. Each page is checked for a value of
  // its own record, which also fixes the order of the records.
  ASSERT_EQ(pages.size(), 3);
  EXPECT_TRUE(pages[0].contains(QLatin1String("Ada Lovelace"))) << pages[0].toStdString();
  EXPECT_TRUE(pages[1].contains(QLatin1String("New York"))) << pages[1].toStdString();
  EXPECT_TRUE(pages[2].contains(QLatin1String("KP-0003"))) << pages[2].toStdString();

  // A relative output file lands in the caller's folder.
  const TRun relative = PrintSample(QStringLiteral("relative.pdf"));
  ASSERT_EQ(relative.exitCode, 0) << relative;
  EXPECT_EQ(PdfPageTexts(dir.path() + QStringLiteral("/relative.pdf")).size(), 3);
}

TEST_F(ProgramTest, ReadyDataNamesAFileOfTheCallersFolderOrIsJsonText) {
  AcceptAgreement();
  // The copy lets the bare name "records.json" be resolved against the folder the run is started
  // from.
  ASSERT_TRUE(QFile::copy(kSampleData, dir.path() + QStringLiteral("/records.json")));
  TRun run = PrintSampleData(QStringLiteral("file.pdf"), QStringLiteral("records.json"));
  ASSERT_EQ(run.exitCode, 0) << run;
  EXPECT_EQ(PdfPageTexts(dir.path() + QStringLiteral("/file.pdf")).size(), 3);

  // Two records, not the three of the sample file, so the page count tells which data was printed.
  const QByteArray records = R"([{"Name":"Ada"},{"Name":"Alan"}])";
  struct Case {
    const char* name;
    QString data;
  };
  const Case texts[] = {
      {"JSON", QString::fromUtf8(records)},
      {"Base64", QString::fromLatin1(records.toBase64())},
  };
  for (const Case& c : texts) {
    SCOPED_TRACE(c.name);
    // Each case has its own PDF, "JSON.pdf" and "Base64.pdf", so that the pages counted cannot be
    // left over from the case before.
    const QString pdf = dir.path() + QStringLiteral("/%1.pdf").arg(QLatin1String(c.name));
    run = PrintSampleData(pdf, c.data);
    ASSERT_EQ(run.exitCode, 0) << run;
    EXPECT_EQ(PdfPageTexts(pdf).size(), 2);
  }

  // A request file named relative to the caller's folder is read as well.
  WriteFile(QStringLiteral("request.json"),
            QStringLiteral(R"({"request":"/labels/print","label":"%1","printer":"printToPdf",)"
                           R"("outputFile":"%2","printData":{"source":"ready","data":%3}})")
                .arg(kSampleLabel, dir.path() + QStringLiteral("/request.pdf"),
                     QString::fromUtf8(records))
                .toUtf8());
  // Here the request file's own name is relative, while the label and output file inside it are
  // absolute.
  run = Run({QStringLiteral("allInOneFile"), QStringLiteral("request.json")});
  ASSERT_EQ(run.exitCode, 0) << run;
  EXPECT_EQ(PdfPageTexts(dir.path() + QStringLiteral("/request.pdf")).size(), 2);
}

TEST_F(ProgramTest, ReadyDataThatIsNeitherAFileNorJsonSaysWhy) {
  AcceptAgreement();
  struct Case {
    const char* name;
    QString data;
    QString message;
  };
  // The first case expects the full path in the message although only a bare name was given. The
  // third argument begins like JSON, so the expected answer is a parse error with its position and
  // not a missing file.
  const Case cases[] = {
      {"missing file", QStringLiteral("missing.json"),
       QStringLiteral("The print data file \"%1/missing.json\" does not exist.").arg(dir.path())},
      {"folder", QStringLiteral("."), QStringLiteral("is a folder")},
      {"broken JSON", QStringLiteral(R"([{"Name":"A",])"),
       QStringLiteral("The print data is not valid JSON: line 1, column ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString pdf = dir.path() + QStringLiteral("/out.pdf");
    const TRun run = PrintSampleData(pdf, c.data);
    EXPECT_EQ(run.exitCode, 1) << run;
    EXPECT_TRUE(run.err.contains(c.message)) << run;
    // The general message would hide the cause, so it must not appear beside or instead of the
    // specific one.
    EXPECT_FALSE(run.err.contains(QLatin1String("No data for print."))) << run;
    EXPECT_FALSE(QFile::exists(pdf));
  }
}

TEST_F(ProgramTest, AMalformedDataFileIsTheAnswerAndNothingPrints) {
  AcceptAgreement();
  struct Case {
    const char* file;
    QByteArray text;
  };
  // The first text stops in the middle of a record. The second holds two complete records and only
  // then a stray comma, so it also shows that records read before the error are not printed.
  const Case cases[] = {
      {"cut.json", R"([{"Name":"A",)"},
      {"comma.json", R"([{"Name":"A"},{"Name":"B"},])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = WriteFile(QString::fromLatin1(c.file), c.text);
    const QString pdf = dir.path() + QStringLiteral("/out.pdf");
    const TRun run = PrintSampleData(pdf, QString::fromLatin1(c.file));
    EXPECT_EQ(run.exitCode, 1) << run;
    // The run is given the bare file name, but the error has to name the whole path.
    EXPECT_TRUE(
        run.err.contains(u'"' + path + QStringLiteral("\": not valid JSON: line 1, column ")))
        << run;
    EXPECT_FALSE(QFile::exists(pdf));
  }
}

// The sample label's JSON, changed by the test.
Json SampleLabelJson() {
  QFile file(kSampleLabel);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray bytes = file.readAll();
  // A UTF-8 byte-order mark is three bytes long; the parse starts at the text after it.
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  return Json::parse(bytes.toStdString());
}

QByteArray Bytes(const Json& label) { return QByteArray::fromStdString(label.dump()); }

TEST_F(ProgramTest, ALabelThatCannotBeReadSaysWhy) {
  AcceptAgreement();
  const QByteArray sample = Bytes(SampleLabelJson());
  // The little-endian byte-order mark, followed by the text's code units as they lie in memory,
  // two bytes each. Mark and text agree only on a little-endian machine.
  QByteArray utf16("\xFF\xFE", 2);
  const QString text = QString::fromUtf8(sample);
  utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  Json surrogate = SampleLabelJson();
  // A placeholder that is replaced in the finished bytes. The wanted value is the escape of a lone
  // surrogate, which a valid UTF-8 string in the Json object cannot hold.
  surrogate["guid"] = "@";
  Json picture = SampleLabelJson();
  // The text is valid Base64, so decoding that succeeds; the failure has to come from the bytes
  // not being a picture.
  picture["designs"][0]["elements"][0]["backgroundImage"]["staticBinaryBase64"] =
      QByteArray("not a picture").toBase64().toStdString();
  // Designs nested 200,000 deep, with keys after them.
  Json nested = SampleLabelJson();
  // Another placeholder, swapped for the brackets after the label is written out, so the test
  // never builds a value nested that deep itself.
  nested["designs"] = "@";
  constexpr int kDepth = 200000;
  QByteArray deep = Bytes(nested);
  // The quotes are replaced along with the sign, leaving bare arrays: 200,000 opening brackets and
  // as many closing ones, far past the 512 levels named in the expected message.
  deep.replace("\"@\"", QByteArray(QByteArray(kDepth, '[') + QByteArray(kDepth, ']')));
  // A folder whose name ends like a label file. The case passes "folder" without the extension,
  // and the message must still name "folder.ktpl".
  ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/folder.ktpl")));
  ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/no labels")));

  struct Case {
    const char* name;
    QByteArray bytes;  // written as <name>.ktpl unless null
    QString message;
  };
  const Case cases[] = {
      {"empty", "", QStringLiteral("The file is empty.")},
      {"truncated", sample.left(300), QStringLiteral("Error parsing JSON: line 1, column ")},
      {"utf16", utf16, QStringLiteral("The file is not UTF-8 text")},
      {"surrogate", Bytes(surrogate).replace("\"@\"", "\"\\ud800\""),
       QStringLiteral("surrogate U+D800..U+DBFF")},
      {"picture", Bytes(picture), QStringLiteral("A picture of the label cannot be decoded")},
      {"deep", deep, QStringLiteral("the text nests deeper than 512 levels")},
      {"folder", QByteArray(), QStringLiteral("folder.ktpl\" is a folder, not a label file.")},
      {"no labels", QByteArray(), QStringLiteral("no labels\" holds no label files.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = QString::fromLatin1(c.name);
    // Null and empty differ here: the "empty" case has bytes made from "", which are empty but not
    // null, so a file of no bytes is written. The last two cases hold a null array and rely on the
    // folders made above.
    if (!c.bytes.isNull()) WriteFile(name + QStringLiteral(".ktpl"), c.bytes);
    const QString pdf = dir.path() + QStringLiteral("/out.pdf");
    // The label is named without its extension in every case, so the program has to find the .ktpl
    // file or the folder by itself.
    const TRun run =
        Run({QStringLiteral("print"), QStringLiteral("--label"), dir.path() + u'/' + name,
             QStringLiteral("--printer"), QStringLiteral("printToPdf"),
             QStringLiteral("--outputFile"), pdf, QStringLiteral("--printDataSource"),
             QStringLiteral("ready"), QStringLiteral("--data"), kSampleData});
    EXPECT_EQ(run.exitCode, 1) << run;
    EXPECT_TRUE(run.err.contains(c.message)) << run;
    // Each of these labels exists in some form, so a claim that it was not found would be the
    // wrong cause.
    EXPECT_FALSE(run.err.contains(QLatin1String("was not found"))) << run;
    EXPECT_FALSE(QFile::exists(pdf));
  }
}

TEST_F(ProgramTest, ALabelWithoutADesignToPrintIsRefused) {
  AcceptAgreement();
  Json none = SampleLabelJson();
  none["designs"] = Json::array();
  Json object = SampleLabelJson();
  // A list of key and value pairs makes an object, {"a":1}, so the designs are present but are not
  // an array.
  object["designs"] = {{"a", 1}};
  // A later key of the same name replaces the designs read before it.
  QByteArray twice = Bytes(SampleLabelJson());
  // The last closing brace is the one of the label itself, so the added key becomes its final
  // member and stands after the real designs.
  twice.insert(twice.lastIndexOf('}'), R"(,"designs":[])");
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {{"none", Bytes(none)}, {"object", Bytes(object)}, {"twice", twice}};
  // All three forms must end in the same message: an empty array, a value of the wrong type, and
  // real designs that are replaced by an empty array.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString label = WriteFile(QString::fromLatin1(c.name) + QStringLiteral(".ktpl"), c.bytes);
    const QString pdf = dir.path() + QStringLiteral("/out.pdf");
    const TRun run = Run({QStringLiteral("print"), QStringLiteral("--label"), label,
                          QStringLiteral("--printer"), QStringLiteral("printToPdf"),
                          QStringLiteral("--outputFile"), pdf, QStringLiteral("--printDataSource"),
                          QStringLiteral("ready"), QStringLiteral("--data"), kSampleData});
    EXPECT_EQ(run.exitCode, 1) << run;
    EXPECT_TRUE(
        run.err.contains(QStringLiteral("The label \"%1\" has no design to print.").arg(label)))
        << run;
    EXPECT_FALSE(QFile::exists(pdf));
  }
}

// A request file (allInOneFile) with the sample label and the keys given.
QByteArray RequestFile(const QString& keys) {
  // The keys are raw JSON members without the outer braces. Nothing is escaped, so neither the
  // keys nor the label's path may hold characters that would break the JSON text.
  return QStringLiteral(R"({"request":"/labels/print","label":"%1",%2})")
      .arg(kSampleLabel, keys)
      .toUtf8();
}

TEST_F(ProgramTest, ARequestFilesRelativeOutputFileIsInTheCallersFolder) {
  AcceptAgreement();
  WriteFile(QStringLiteral("relative.json"),
            RequestFile(QStringLiteral(R"("printer":"printToPdf","outputFile":"relative.pdf",)"
                                       R"("printData":{"source":"ready","data":[{"Name":"A"}]})")));
  const TRun run =
      Run({QStringLiteral("allInOneFile"), dir.path() + QStringLiteral("/relative.json")});
  ASSERT_EQ(run.exitCode, 0) << run;
  // The request holds one record, so one page is expected.
  EXPECT_EQ(PdfPageTexts(dir.path() + QStringLiteral("/relative.pdf")).size(), 1);
}

TEST_F(ProgramTest, ARequestFileThatCannotPrintNamesTheCause) {
  AcceptAgreement();
  struct Case {
    const char* file;
    QByteArray text;
    QString message;
  };
  // A file of only a space and a line end counts as empty. The quantity is 41 digits long, a 2
  // followed by forty more, which no 64-bit integer can hold; the message must repeat it in full.
  const Case cases[] = {
      {"empty.json", " \r\n",
       QStringLiteral("The request file \"%1/empty.json\" is empty.").arg(dir.path())},
      {"printer.json",
       RequestFile(QStringLiteral(R"("printer":"No Such Printer",)"
                                  R"("printData":{"source":"ready","data":[{"Name":"A"}]})")),
       QStringLiteral("The printer \"No Such Printer\" is not installed.")},
      {"quantity.json",
       RequestFile(QStringLiteral(R"("printer":"printToPdf","printQuantity":"2%1")")
                       .arg(QString(40, u'2'))),
       QStringLiteral("The print quantity \"2%1\" is too large.").arg(QString(40, u'2'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = WriteFile(QString::fromLatin1(c.file), c.text);
    const TRun run = Run({QStringLiteral("allInOneFile"), path});
    EXPECT_EQ(run.exitCode, 1) << run;
    EXPECT_TRUE(run.err.contains(c.message)) << run;
    // The message a user would see is an error (the log keeps its level).
    EXPECT_TRUE(LogText().contains(
        QStringLiteral("ERROR  dialog::answeredByDefault::caption=Kestrelpad; text=") + c.message))
        << LogText().toStdString();
  }
}

// The user guide and the support address are pages of the configured web site.
TEST_F(ProgramTest, TheSiteAddressIsTheConfiguredOne) {
  programsFolder = dir.path() + QStringLiteral("/bin");
  ASSERT_TRUE(QDir().mkpath(programsFolder));
  const QString opened = dir.path() + QStringLiteral("/opened.txt");
  const QString opener = WriteFile(QStringLiteral("bin/xdg-open"),
                                   "#!/bin/sh\necho \"$1\" >> '" + opened.toUtf8() + "'\n");
  // Without the execute permission the script could not be started as a program.
  ASSERT_TRUE(QFile::setPermissions(opener, QFile::ReadOwner | QFile::ExeOwner));
  // Replaces the whole settings file. The site address ends with a slash, and the addresses
  // expected below have exactly one slash before the page's name.
  const auto configure = [this](const char* agreed) {
    QFile config(data + QStringLiteral("config.json"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QByteArray(R"({"network": {"siteAddress": "https://labels.test/"}, )") +
                 R"("iAgreeToTheEULA": )" + agreed + "}");
  };

  // Unattended, the agreement is not accepted: the start error names the support page.
  configure("false");
  EXPECT_EQ(Run({QStringLiteral("labels")}).exitCode, 1);
  EXPECT_TRUE(LogText().contains(QLatin1String("https://labels.test/support")))
      << LogText().toStdString();
  configure("true");
  const TRun run = Run({QStringLiteral("userGuide")});
  EXPECT_EQ(run.exitCode, 0) << run;
  // The script appends, so equality shows that one address was opened in all: the user guide did
  // it once, and the refused run before it opened nothing.
  EXPECT_EQ(ReadAll(opened), QByteArray("https://labels.test/help\n"));
}

// Started from a shell that names no runtime folder (root's login shell, for one), a print
// writes no Qt warning about it: the program gives Qt a runtime folder of its own.
TEST_F(ProgramTest, APrintWithoutARuntimeFolderWritesNoQtWarning) {
  AcceptAgreement();
  QProcessEnvironment env = RunEnvironment();
  // Removed from the prepared environment and not set to an empty text, so the run sees no such
  // variable at all.
  env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  const QString pdf = dir.path() + QStringLiteral("/out.pdf");
  const TRun run = PrintSampleIn(env, pdf);
  EXPECT_EQ(run.exitCode, 0) << run;
  // Stricter than looking for the warning: a successful print must leave the error output
  // completely empty.
  EXPECT_EQ(run.err, QString()) << run;
  EXPECT_TRUE(QFileInfo::exists(pdf));
}

// A print to a file needs no printer: the run asks no print server for the default printer or
// anything else (the one it is pointed at is a listener of the test).
TEST_F(ProgramTest, APrintToPdfAsksNoPrintServer) {
  AcceptAgreement();
  // Non-blocking, so that the accept after the run returns at once when nobody has connected and
  // does not wait for ever.
  const int cups = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  ASSERT_GE(cups, 0);
  // The port stays zero, which lets the system choose a free one at bind; getsockname then puts
  // the chosen port into the same structure.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(cups, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::listen(cups, 8), 0);
  ASSERT_EQ(::getsockname(cups, reinterpret_cast<sockaddr*>(&address), &length), 0);
  QProcessEnvironment env = RunEnvironment();
  // The port is held in network byte order and has to be converted before it is written as a
  // number.
  env.insert(QStringLiteral("CUPS_SERVER"),
             QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port)));
  const QString pdf = dir.path() + QStringLiteral("/out.pdf");
  const TRun run = PrintSampleIn(env, pdf);
  ASSERT_EQ(run.exitCode, 0) << run;
  EXPECT_EQ(PdfPageTexts(pdf).size(), 3);
  // A connection the run made waits in the listener's queue.
  const int connection = ::accept(cups, nullptr, nullptr);
  // The system completes connections for a listening socket without an accept, so one made during
  // the run would still be queued after the program has ended. A negative result means that the
  // queue is empty.
  EXPECT_LT(connection, 0);
  if (connection >= 0) ::close(connection);
  ::close(cups);
}

// The exit writes the global data only when its file does not hold the run's values already.
TEST_F(ProgramTest, TheExitRewritesTheGlobalDataOnlyWhenTheFileDiffers) {
  AcceptAgreement();
  const QString pdf = dir.path() + QStringLiteral("/out.pdf");
  ASSERT_EQ(PrintSample(pdf).exitCode, 0);
  const QString file = data + QStringLiteral("Print data/GlobalData.json");
  // The inode tells a file that was replaced by a new one from a file left alone, even when both
  // hold the same bytes. Zero stands for a file that could not be examined, so the first value is
  // checked against it.
  const auto inode = [&file] {
    struct stat status {};
    return ::stat(QFile::encodeName(file).constData(), &status) == 0 ? status.st_ino : ino_t(0);
  };
  const ino_t written = inode();
  ASSERT_NE(written, ino_t(0));
  const QByteArray bytes = ReadAll(file);
  ASSERT_EQ(PrintSample(pdf).exitCode, 0);
  // The second print has the same values to save, so the file on disk must still be the very same
  // one.
  EXPECT_EQ(inode(), written);
  EXPECT_EQ(ReadAll(file), bytes);

  // A file that does not read gets the run's values (and a kept copy).
  WriteFile(QStringLiteral("data/Print data/GlobalData.json"), "{not json");
  ASSERT_EQ(PrintSample(pdf).exitCode, 0);
  // The values are the same as after the first print, so the repaired file must match it byte for
  // byte.
  EXPECT_EQ(ReadAll(file), bytes);
}

TEST_F(ProgramTest, LogHoldsTheStartBannerAndTheExitInOrder) {
  AcceptAgreement();
  ASSERT_EQ(PrintSample(dir.path() + QStringLiteral("/out.pdf")).exitCode, 0);
  const QStringList lines = LogText().split(u'\n');
  // The texts are only parts of their lines, in the order in which they must appear; other lines
  // may stand between them.
  const QStringList expected = {
      QStringLiteral("->->->->->->"),
      QStringLiteral("Running the program..."),
      QStringLiteral("Folders:"),
      QStringLiteral("Program data             ") + data,
      QStringLiteral("Program version: "),
      QStringLiteral("Language: \"en\", ID=1033"),
      QStringLiteral("Time zone: ("),
      QStringLiteral("System info: "),
      QStringLiteral("Log detailing: 0"),
      QStringLiteral("Core objects created."),
      QStringLiteral("User: \"Administrator\""),
      QStringLiteral("Unit of length: "),
      QStringLiteral("Exiting the program..."),
      QStringLiteral("Program exit completed."),
      QStringLiteral("<-<-<-<-<-<-"),
  };
  // The position only moves forward. A text that stands only before the one found last is
  // therefore never reached, the search runs to the end, and the check below fails for it.
  int at = 0;
  for (const QString& text : expected) {
    while (at < lines.size() && !lines[at].contains(text)) ++at;
    // Ends the test at the first text that is missing, since the position is then past the last
    // line and no later text could be found.
    ASSERT_LT(at, lines.size()) << "missing or out of order: " << text.toStdString() << "\n"
                                << LogText().toStdString();
  }
}

TEST_F(ProgramTest, WritesTheListOfLabelsAndTheLastPrintTime) {
  AcceptAgreement();
  // The first run creates the data folders; the labels go into its Labels folder.
  const QString last = dir.path() + QStringLiteral("/last.txt");
  TRun run = Run({QStringLiteral("lastPrintTime"), QStringLiteral("--outputFile"), last});
  ASSERT_EQ(run.exitCode, 0) << run;
  EXPECT_EQ(ReadAll(last), QByteArray("\xEF\xBB\xBF\r\n"));  // never printed: one empty line

  ASSERT_TRUE(QFile::copy(kSampleLabel, data + QStringLiteral("Labels/Address.ktpl")));
  // The second label lies in a subfolder, so the list has to cover the whole tree under Labels.
  ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("Labels/More")));
  ASSERT_TRUE(QFile::copy(kSampleLabel, data + QStringLiteral("Labels/More/Parcel.ktpl")));
  run = Run({QStringLiteral("labels"), QStringLiteral("--outputFile"), QStringLiteral("l.txt")});
  ASSERT_EQ(run.exitCode, 0) << run;
  const QByteArray list = ReadAll(dir.path() + QStringLiteral("/l.txt"));
  // The mark is checked first because the text is then taken from the fourth byte on.
  ASSERT_TRUE(list.startsWith("\xEF\xBB\xBF"));
  QStringList lines = QString::fromUtf8(list.mid(3)).split(QStringLiteral("\r\n"));
  // Splitting two finished lines at CR LF gives three pieces, the last one empty. Taking it off
  // both checks the final line end and leaves just the labels.
  ASSERT_EQ(lines.takeLast(), QString());  // every line ends with CR LF
  // The order in which the program lists the labels is not part of the test.
  lines.sort();
  ASSERT_EQ(lines.size(), 2) << list.toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Address\t"))) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Address.ktpl"))) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Parcel\t"))) << lines[1].toStdString();

  // The lower limit for the recorded time, with one second of slack.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  ASSERT_EQ(PrintSample(dir.path() + QStringLiteral("/out.pdf")).exitCode, 0);
  run = Run({QStringLiteral("lastPrintDateTime"), QStringLiteral("--outputFile"), last});
  ASSERT_EQ(run.exitCode, 0) << run;
  // Skips the three bytes of the mark and drops the line end, so that the pattern can be anchored
  // at both ends.
  const QString text = QString::fromUtf8(ReadAll(last).mid(3)).trimmed();
  // ISO 8601 with milliseconds and the offset from UTC.
  EXPECT_TRUE(QRegularExpression(
                  QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d)$)"))
                  .match(text)
                  .hasMatch())
      << text.toStdString();
  // The offset is read along with the time, so the comparisons below are between moments and hold
  // in any time zone.
  const QDateTime printed = QDateTime::fromString(text, Qt::ISODateWithMs);
  EXPECT_GE(printed, before) << text.toStdString();
  EXPECT_LE(printed, QDateTime::currentDateTime());
}

TEST_F(ProgramTest, AnUnattendedRunDoesNotAcceptTheAgreement) {
  // AcceptAgreement is left out on purpose: this is the state of a first start.
  const QString pdf = dir.path() + QStringLiteral("/out.pdf");
  const TRun run = PrintSample(pdf);
  EXPECT_NE(run.exitCode, 0) << run;
  EXPECT_TRUE(run.err.contains(QLatin1String("End User License Agreement"))) << run;
  EXPECT_FALSE(QFile::exists(pdf));
  // The first start wrote its settings, the agreement still not given.
  const QString config = QString::fromUtf8(ReadAll(data + QStringLiteral("config.json")));
  // The pattern allows any spacing after the colon, so the check does not depend on how the
  // settings are laid out.
  EXPECT_TRUE(config.contains(QRegularExpression(QStringLiteral(R"("iAgreeToTheEULA":\s*false)"))))
      << config.toStdString();
  EXPECT_TRUE(
      LogText().contains(QLatin1String("The user refused to agree to the license agreement")));
}

TEST_F(ProgramTest, FailedRunsEndWithANonZeroExitCode) {
  AcceptAgreement();
  // A plain file, used below as if it were a folder: "file/data" cannot be created under it.
  QFile blocker(dir.path() + QStringLiteral("/file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  struct Case {
    const char* name;
    QStringList args;
    bool withDataFolder;
    QString message;
  };
  // Only the case with its own --dataFolder turns off the one Run adds; otherwise the option would
  // be given twice. The window case has no command at all, only the data folder.
  const Case cases[] = {
      {"missing label",
       {QStringLiteral("print"), QStringLiteral("--label"),
        dir.path() + QStringLiteral("/none.ktpl"), QStringLiteral("--printer"),
        QStringLiteral("printToPdf"), QStringLiteral("--outputFile"),
        dir.path() + QStringLiteral("/x.pdf")},
       true,
       QStringLiteral("none.ktpl")},
      {"data folder that cannot be made",
       {QStringLiteral("labels"), QStringLiteral("--outputFile"), QStringLiteral("l.txt"),
        QStringLiteral("--dataFolder"), dir.path() + QStringLiteral("/file/data")},
       false,
       QStringLiteral("Unsuccessful attempt to create")},
      {"label without print data",
       {QStringLiteral("print"), QStringLiteral("--label"), kSampleLabel,
        QStringLiteral("--printer"), QStringLiteral("printToPdf"), QStringLiteral("--outputFile"),
        dir.path() + QStringLiteral("/x.pdf")},
       true,
       QStringLiteral("No data for print.")},
      {"window mode without a display",
       {},
       true,
       QStringLiteral("The main window needs a display")},
      {"labels without output file",
       {QStringLiteral("labels")},
       true,
       QStringLiteral("outputFile")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TRun run = Run(c.args, c.withDataFolder);
    EXPECT_NE(run.exitCode, 0) << run;
    // A run that never ended also has a code other than zero, so it has to be ruled out
    // separately.
    EXPECT_NE(run.exitCode, -1) << "the program did not end";
    EXPECT_TRUE(run.err.contains(c.message)) << run;
  }
}

TEST_F(ProgramTest, AFullDiskFailsTheRunAndKeepsEveryFile) {
  // Set up before anything is put into the data folder, since mounting over a folder hides the
  // files already in it.
  test::TFullDisk disk(data, 4096);
  // Where the disk cannot be mounted the test is skipped with the reason and does not fail.
  if (!disk.IsMounted()) GTEST_SKIP() << disk.Reason().toStdString();
  AcceptAgreement();
  // A first run makes the settings, the history and a job copy; the second one prints over an
  // existing small PDF on the full disk, the third one to a file elsewhere.
  ASSERT_EQ(PrintSample(dir.path() + QStringLiteral("/first.pdf")).exitCode, 0);
  // This PDF is inside the data folder and so on the disk that gets filled.
  const QString old = data + QStringLiteral("old.pdf");
  {
    // The inner block closes the file, so its bytes are written before the snapshot is taken.
    QFile file(old);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 old");
  }
  // Each file of the data folder with its size and digest; not the log, nor the journal files
  // that SQLite keeps beside the history while it is open.
  const auto files = [&] {
    std::map<std::string, std::string> contents;
    QDirIterator it(data, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      if (file.contains(QLatin1String("/Logs/")) || file.endsWith(QLatin1String(".filler")) ||
          file.endsWith(QLatin1String("-wal")) || file.endsWith(QLatin1String("-shm")))
        continue;
      const QByteArray bytes = ReadAll(file);
      // The key is the path below the data folder, the value the size, a space and the digest.
      // "old.pdf" with its 12 bytes gets "12 " and the digest. Comparing two such maps finds
      // changed, lost and added files at once.
      contents[file.mid(data.size()).toStdString()] =
          std::to_string(bytes.size()) + ' ' +
          QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
    }
    return contents;
  };
  const std::map<std::string, std::string> before = files();
  ASSERT_EQ(before.count("User settings/settings.json"), 1u);
  // The search from position 0 only matches at the very start, so a result of 0 would mean a size
  // of "0", an empty file. A size such as "10" does not match. Without this check, settings that
  // were empty all along would pass as kept.
  ASSERT_NE(before.at("User settings/settings.json").rfind("0 ", 0), 0u);
  // Comes after the first run and the snapshot, which both need the disk in working order.
  ASSERT_TRUE(disk.Fill());

  const TRun over = PrintSample(old);
  EXPECT_NE(over.exitCode, 0) << over;
  EXPECT_TRUE(over.err.contains(
      QStringLiteral("The file \"%1\" could not be written: No space left on device.").arg(old)))
      << over;
  // The log writes names such as "dialog::answeredByDefault"; the message for the user must not
  // carry anything of that form.
  EXPECT_FALSE(over.err.contains(QLatin1String("::"))) << over;

  const QString elsewhere = dir.path() + QStringLiteral("/elsewhere.pdf");
  const TRun unrecorded = PrintSample(elsewhere);
  EXPECT_NE(unrecorded.exitCode, 0) << unrecorded;
  // The PDF is outside the full disk and is complete. The run still fails, because the history and
  // the settings could not be saved, and the error has to name both.
  EXPECT_EQ(PdfPageTexts(elsewhere).size(), 3);
  EXPECT_TRUE(unrecorded.err.contains(QLatin1String("print history"))) << unrecorded;
  EXPECT_TRUE(unrecorded.err.contains(QLatin1String("The user settings could not be saved")))
      << unrecorded;

  // Every file of the data folder is as it was; none was added.
  EXPECT_EQ(files(), before);
}

TEST_F(ProgramTest, TheFilesWrittenAreNamedAndFoldersOrDevicesRefused) {
  AcceptAgreement();
  const TRun png = PrintSample(dir.path() + QStringLiteral("/x.png"));
  ASSERT_EQ(png.exitCode, 0) << png;
  // The extension is added to the given name and does not replace the one there: "x.png" becomes
  // "x.png.pdf". The output must name the file really written.
  EXPECT_EQ(png.out, QStringLiteral("Written: %1/x.png.pdf\n").arg(dir.path()));
  EXPECT_EQ(PdfPageTexts(dir.path() + QStringLiteral("/x.png.pdf")).size(), 3);

  // A pipe of the test's own stands for the devices (/dev/full): a mistake touches nothing of
  // the system's.
  ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/sub")));
  // Opening a pipe for writing normally waits until someone reads from it, and nobody does here,
  // so the program has to recognise the pipe before it opens it.
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.path() + QStringLiteral("/pipe")).constData(), 0600), 0);
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {{"sub", "is a folder"}, {"pipe", "is a device or another special file"}};
  for (const Case& c : cases) {
    const QString given = dir.path() + u'/' + QString::fromLatin1(c.name);
    const TRun run = PrintSample(given);
    EXPECT_NE(run.exitCode, 0) << run;
    EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.message))) << run;
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    // A refused name must not be turned into a neighbouring file either, as would happen if ".pdf"
    // were added in the way it is for "x.png".
    EXPECT_FALSE(QFile::exists(given + QStringLiteral(".pdf"))) << c.name;
  }
}

// Calls WriteFatalLog directly in the test's own process, without the fixture and without starting
// the program. The second call must add to the file and not replace it.
TEST(FatalLog, OneUtf16LineForEachUnhandledException) {
  QTemporaryDir dir;
  const QString logFolder = dir.path() + u'/';
  WriteFatalLog(logFolder, QStringLiteral("std::runtime_error"), QStringLiteral("disk on fire"));
  WriteFatalLog(logFolder, QStringLiteral("std::bad_alloc"), QStringLiteral("std::bad_alloc"));
  QFile file(dir.path() + QStringLiteral("/fatal.log"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // A UTF-16 unit takes two bytes, so an odd size would mean a unit cut in half and the conversion
  // below would lose a byte.
  ASSERT_EQ(bytes.size() % 2, 0);
  ASSERT_NE(bytes.left(2), QByteArray("\xFF\xFE"));  // no byte-order mark
  // With no byte-order mark in the file, the units are read in the byte order of the machine. The
  // length is given in units, half the number of bytes.
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
  // The lines are split at the line feed alone, so the carriage return is still at the end of each
  // and is part of the pattern.
  const QRegularExpression line(
      QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  Unhandled exception: (.*)\r$)"));
  const QStringList lines = text.split(u'\n');
  // Two lines that each end with a line feed split into three pieces, the last of them empty.
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[2], QString());
  const QRegularExpressionMatch first = line.match(lines[0]);
  ASSERT_TRUE(first.hasMatch()) << lines[0].toStdString();
  // The captured part is the exception's type, a colon and its message.
  EXPECT_EQ(first.captured(1), QStringLiteral("std::runtime_error: disk on fire"));
  EXPECT_TRUE(line.match(lines[1]).hasMatch()) << lines[1].toStdString();
}

}  // namespace

}  // namespace kp
