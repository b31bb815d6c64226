// Printing to printers through a spooler of the test's own: which pages share a spool document,
// printer files and their names, the save dialog, simulation, raw pages written in pieces and
// a spooler that takes nothing.
#include "OutputTestSupport.h"

#include "foundation/CodePages.h"
#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "model/settings/UsageInfo.h"
#include "print/outputs/PrintSpooler.h"
#include "scripting/content/ContentEvaluation.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <cctype>
#include <deque>

namespace kp {

namespace {

// What the test spooler remembers of one document. StartDoc fills the first fields, the page and
// write calls add to the counts and bytes, and EndDoc or AbortDoc sets its flag. The record lies
// in the spooler, not in the printer object, so a test can still read it after the job has dropped
// its printer.
struct TSpoolDocument {
  QString printer;
  TSpoolDocumentKind kind = sdkDrawn;
  QString outputFile;
  bool append = false;
  int pages = 0;
  // Filled by WritePrinter alone; a drawn document leaves it empty.
  QByteArray bytes;
  bool ended = false;
  bool aborted = false;
};

// Records every document; raw writes take what `takes` says, one entry per call (all when
// it runs out).
class TTestSpooler : public IPrintSpooler {
 public:
  QString OpenPrinter(TPrintSettings& settings, TSpoolDocumentKind kind,
                      std::unique_ptr<ISpoolPrinter>& printer) override;

  // In the order of the StartDoc calls; the last entry is the one being written.
  std::vector<TSpoolDocument> documents;
  // Shared by all printers of the spooler and used up from the front. An entry is an upper limit,
  // so a write smaller than it is still taken whole.
  std::deque<qint64> takes;
  std::vector<qint64> offered;  // the sizes the raw writes were offered
  // While not empty, every StartPage fails with this text; nothing here resets it.
  QString failStartPage;
};

// Printer handed to the job by TTestSpooler. It keeps no document of its own but works on the
// spooler's newest one, so documents must be written one after the other: once a second StartDoc
// has run, every later call lands in that newer record. An empty string returned from its methods
// means success.
class TTestSpoolPrinter : public ISpoolPrinter {
 public:
  TTestSpoolPrinter(TTestSpooler& spooler, QString printer, TSpoolDocumentKind kind)
      : spooler(spooler),
        printer(std::move(printer)),
        kind(kind),
        page(40, 20, QImage::Format_ARGB32) {}

  QString StartDoc(const QString&, const QString& outputFile, bool append) override {
    TSpoolDocument& document = spooler.documents.emplace_back();
    document.printer = printer;
    document.kind = kind;
    document.outputFile = outputFile;
    document.append = append;
    return {};
  }
  // A failure returns before the painter is begun and before anything is counted, so the page
  // leaves no trace in the record.
  QString StartPage() override {
    if (!spooler.failStartPage.isEmpty()) return spooler.failStartPage;
    if (kind == sdkDrawn) painter.begin(&page);
    return {};
  }
  QPainter* PagePainter() override { return kind == sdkDrawn ? &painter : nullptr; }
  // Reports success even when it takes less than offered, or nothing, so the caller has to go by
  // `written`. With 4096 at the front of `takes`, an offer of 5000 bytes stores 4096 and removes
  // the entry; the next offer of 904 finds the queue empty and is stored whole.
  QString WritePrinter(const char* data, qint64 size, qint64& written) override {
    spooler.offered.push_back(size);
    written = size;
    if (!spooler.takes.empty()) {
      written = std::min(size, spooler.takes.front());
      spooler.takes.pop_front();
    }
    Doc().bytes.append(data, written);
    return {};
  }
  // Pages are counted here and not in StartPage, so `pages` holds only those that were completed.
  // The painter has to be ended first, as the next StartPage begins it again on the same image.
  QString EndPage() override {
    if (painter.isActive()) painter.end();
    ++Doc().pages;
    return {};
  }
  QString EndDoc() override {
    Doc().ended = true;
    // What a printer file would hold, so that the test sees the file.
    if (!Doc().outputFile.isEmpty()) {
      // WriteOnly truncates what an earlier document left under the name, while Append puts this
      // one behind it. A drawn document has no bytes, so the word "drawn" stands for its content.
      QFile file(Doc().outputFile);
      if (file.open(Doc().append ? QIODevice::Append : QIODevice::WriteOnly))
        file.write(Doc().bytes.isEmpty() ? QByteArray("drawn") : Doc().bytes);
    }
    return {};
  }
  // The failed page may have left the painter active on the image. Unlike EndDoc, this writes no
  // file.
  QString AbortDoc() override {
    if (painter.isActive()) painter.end();
    Doc().aborted = true;
    return {};
  }

 private:
  // Needs an earlier StartDoc, since back() of an empty vector is undefined. It is looked up on
  // each call because a reference kept across another emplace_back could dangle.
  TSpoolDocument& Doc() { return spooler.documents.back(); }

  TTestSpooler& spooler;
  QString printer;
  TSpoolDocumentKind kind;
  // Declared before the painter, so it is destroyed after it and the painter never outlives its
  // device.
  QImage page;
  QPainter painter;
};

// Defined after TTestSpoolPrinter, which has to be complete to be created here. The printer keeps
// a reference to this spooler, so the spooler must outlive it.
QString TTestSpooler::OpenPrinter(TPrintSettings& settings, TSpoolDocumentKind kind,
                                  std::unique_ptr<ISpoolPrinter>& printer) {
  printer = std::make_unique<TTestSpoolPrinter>(*this, settings.PrinterName(), kind);
  return {};
}

// Answers the save dialog as told and counts the questions.
class TSaveAnswer : public THeadlessUserInteraction {
 public:
  TSaveAnswer(int answer, QString file) : answer(answer), file(std::move(file)) {}
  int SelectFileToSave(const QString&, const QString& fileName, const QString& filter,
                       const QString& defaultExtension, const QString&, TWindowHandle,
                       QString& chosenFile) override {
    ++asked;
    askedName = fileName;
    askedFilter = filter;
    askedExtension = defaultExtension;
    // Any answer but mrOk empties the name, so that a caller's earlier value can't pass for a
    // choice.
    chosenFile = answer == mrOk ? file : QString();
    return answer;
  }
  int answer;
  QString file;
  int asked = 0;
  QString askedName, askedFilter, askedExtension;
};

// Runs a print job against TTestSpooler with two installed printers, A and B. A test builds
// templates, puts copies of them on pages, calls Print and then checks the spooler's records.
class PrinterOutputTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    PrinterList()->ReadPrinterNames = [] {
      return QStringList{QStringLiteral("A"), QStringLiteral("B")};
    };
    job = std::make_unique<TPrintObject>(&records, nullptr);
    job->EnableUI = false;
    job->Spooler = &spooler;
  }
  void TearDown() override {
    // The job goes first, while the templates its pages came from still exist. Left to the
    // destructors the order would be the reverse, as `templates` is declared after `job`.
    job.reset();
    templates.clear();
    OutputTest::TearDown();
  }

  // A template printing on the printer; a raw one sends the printer script.
  TVisualLabel* Template(const QString& printer, bool raw = false,
                         const QString& script = QStringLiteral("^XA^XZ")) {
    auto label = MakeLabel(40, 20);
    // The file name turns up in error messages: printer "C" with a drawn template gives "Cdrawn".
    label->SetLocation(QStringLiteral("/labels/%1%2.ktpl").arg(printer, raw ? "raw" : "drawn"));
    if (raw) {
      label->SetTemplateType(ttPrinterLanguage);
      label->Designs().First()->SetPrinterScript(script);
      label->CreateVisualDesigns();
    }
    GetPrintSettingsForPrint(*label).SetPrinterName(printer);
    // The fixture owns the label. Growth of the vector moves only the unique_ptrs, so pointers
    // returned earlier stay valid until TearDown.
    templates.push_back(std::move(label));
    return templates.back().get();
  }
  // A page of `labels` copies of the template.
  void AddPage(TVisualLabel* source, int labels = 1) {
    auto page = std::make_unique<TPrintPage>();
    for (int i = 0; i < labels; ++i) {
      // Each label gets its rectangle in the same step, which keeps the two lists of the page
      // equally long.
      page->AddToLabelsAsCopy(source, 0, nullptr, -1);
      page->AddCoordinate(QRectF(0, 0, 40, 20));
    }
    job->PrintPages.push_back(std::move(page));
  }
  QString Print() { return PrintOnPrinters(*job); }
  // One short text per document: "Ad3" is a drawn document on printer A with three completed
  // pages, "Br1" a raw one on B with one.
  QStringList Documents() const {
    QStringList shown;
    for (const TSpoolDocument& d : spooler.documents)
      shown << d.printer + (d.kind == sdkDrawn ? u'd' : u'r') + QString::number(d.pages);
    return shown;
  }

  TDataRecords records;
  TTestSpooler spooler;
  std::unique_ptr<TPrintObject> job;
  std::vector<std::unique_ptr<TVisualLabel>> templates;
};

// Only neighbouring pages are joined. In "ABA" the last page opens a third document instead of
// going back to the first, which keeps the page order; in "AaA" the printer stays the same, but
// the change of kind splits the run.
TEST_F(PrinterOutputTest, RunsOfPagesOnOnePrinterOfOneKindShareADocument) {
  struct Case {
    const char* pages;  // per page its printer, lower case for a printer-language template
    QStringList documents;
  };
  const Case cases[] = {
      {"AAABB", {"Ad3", "Bd2"}},
      {"ABA", {"Ad1", "Bd1", "Ad1"}},
      {"AaA", {"Ad1", "Ar1", "Ad1"}},
  };
  for (const Case& c : cases) {
    spooler.documents.clear();
    job->PrintPages.clear();
    for (const char* p = c.pages; *p; ++p) {
      const bool raw = std::islower(static_cast<unsigned char>(*p));
      AddPage(Template(QString(QChar(std::toupper(static_cast<unsigned char>(*p)))), raw));
    }
    EXPECT_EQ(Print(), QString()) << c.pages;
    EXPECT_EQ(Documents(), c.documents) << c.pages;
    for (const TSpoolDocument& d : spooler.documents) {
      EXPECT_TRUE(d.ended && !d.aborted) << c.pages;
      EXPECT_TRUE(d.outputFile.isEmpty()) << c.pages;
    }
  }
}

// The extension is added unless the name already ends in ".prn", compared with case: "out.PRN"
// becomes "out.PRN.prn".
TEST_F(PrinterOutputTest, PrinterFilesOfARequest) {
  struct Case {
    const char* outputFile;
    const char* written;
  };
  const Case cases[] = {
      {"out.txt", "out.txt.prn"}, {"out.prn", "out.prn"}, {"out.PRN", "out.PRN.prn"}};
  for (const Case& c : cases) {
    spooler.documents.clear();
    job->PrintPages.clear();
    job->APIOutputFile = out + QString::fromLatin1(c.outputFile);
    TVisualLabel* drawn = Template(QStringLiteral("A"));
    // Only the first template asks for a file; the raw one on printer B follows it into the same
    // file without asking.
    GetPrintSettingsForPrint(*drawn).PrintToPrnFile = true;
    AddPage(drawn);
    AddPage(Template(QStringLiteral("B"), true));
    EXPECT_EQ(Print(), QString()) << c.outputFile;
    // Once set, the file takes every later document of the call, one after the other.
    ASSERT_EQ(spooler.documents.size(), 2u);
    const QString expected = out + QString::fromLatin1(c.written);
    EXPECT_EQ(spooler.documents[0].outputFile, expected);
    EXPECT_FALSE(spooler.documents[0].append);
    EXPECT_EQ(spooler.documents[1].outputFile, expected);
    EXPECT_TRUE(spooler.documents[1].append);
    QFile file(expected);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.outputFile;
    // The marker of the drawn document comes first, then the raw script, so the second document
    // did not overwrite the first.
    EXPECT_EQ(file.readAll(), "drawn^XA^XZ");
  }
}

// mrOk prints into the chosen file, mrCancel prints nothing and returns a message, and mrNone
// prints with no output file. Two pages go out in each case, yet the question is asked once.
TEST_F(PrinterOutputTest, TheSaveDialogChoosesThePrinterFile) {
  struct Case {
    int answer;
    bool printed;
    const char* outputFile;
  };
  const Case cases[] = {{mrOk, true, "chosen.prn"}, {mrCancel, false, nullptr}, {mrNone, true, ""}};
  for (const Case& c : cases) {
    spooler.documents.clear();
    job->PrintPages.clear();
    auto owned = std::make_unique<TSaveAnswer>(c.answer, out + QStringLiteral("chosen.prn"));
    // Ownership passes to `objects` on the next line, so a plain pointer is kept for reading the
    // recorded question after printing.
    TSaveAnswer* answers = owned.get();
    objects.UserInteraction(std::move(owned));
    TVisualLabel* drawn = Template(QStringLiteral("A"));
    GetPrintSettingsForPrint(*drawn).PrintToPrnFile = true;
    AddPage(drawn);
    AddPage(drawn);
    const QString result = Print();
    EXPECT_EQ(answers->asked, 1) << c.answer;
    EXPECT_TRUE(answers->askedName.startsWith(GetLangConst(QStringLiteral("cMsg237")) + u'_'));
    EXPECT_EQ(answers->askedExtension, ".prn");
    EXPECT_TRUE(answers->askedFilter.startsWith(QStringLiteral(".prn|*.prn|")));
    if (!c.printed) {
      EXPECT_EQ(result, GetLangConst(QStringLiteral("cMsg238")) + QStringLiteral(" (") +
                            GetLangConst(QStringLiteral("cMsg241")) + QStringLiteral(")."));
      EXPECT_TRUE(spooler.documents.empty());
      continue;
    }
    EXPECT_EQ(result, QString()) << c.answer;
    ASSERT_EQ(spooler.documents.size(), 1u);
    EXPECT_EQ(spooler.documents[0].pages, 2);
    // An empty name in the table means no file at all. The null of the cancelled case never gets
    // here, as that case has already continued.
    const QString expected = *c.outputFile ? out + QString::fromLatin1(c.outputFile) : QString();
    EXPECT_EQ(spooler.documents[0].outputFile, expected) << c.answer;
  }
}

TEST_F(PrinterOutputTest, SimulationWritesTemporaryFilesOnly) {
  AddPage(Template(QStringLiteral("A")), 2);
  AddPage(Template(QStringLiteral("B"), true), 3);
  job->SimulatePrint = true;
  // The result is dropped so that usages noted before this print don't mix with those checked
  // below.
  TakeUsages();
  ASSERT_EQ(Print(), QString());
  ASSERT_EQ(spooler.documents.size(), 2u);
  EXPECT_NE(spooler.documents[0].outputFile, spooler.documents[1].outputFile);
  for (const TSpoolDocument& d : spooler.documents) {
    EXPECT_FALSE(d.outputFile.isEmpty());
    EXPECT_FALSE(d.append);
    // EndDoc of the test printer writes to this path, so the file must have been removed again by
    // the time Print returns.
    EXPECT_FALSE(QFile::exists(d.outputFile)) << d.outputFile.toStdString();
  }
  QStringList keys;
  // The first page holds 2 drawn labels and the second 3 raw ones, so a count that included the
  // raw ones would read 5.
  for (const TUsageInfo& usage : TakeUsages()) keys << usage.UsageType;
  // Raw labels are not counted as drawn.
  EXPECT_TRUE(keys.contains(QStringLiteral("printToPrinter::done::printed=2")))
      << keys.join(u'\n').toStdString();
}

TEST_F(PrinterOutputTest, RawPagesAreWrittenWhollyInTheUsersCodePage) {
  settings->UserSettings.PrinterLanguageEncoding = 1252;
  // Six characters of "^XA^FD", the euro sign and a space make 8, plus 4992 times x. The total is
  // 5000 bytes only if the euro sign takes one byte, as it does in code page 1252 (0x80, at index
  // 6); in UTF-8 it would take three.
  const QString script = QStringLiteral("^XA^FD\u20AC ") + QString(4992, u'x');  // 5000 bytes
  AddPage(Template(QStringLiteral("A"), true, script), 2);
  // Limits the first write only: 5000 - 4096 leaves 904 for the second, and the other label then
  // goes out in one piece.
  spooler.takes = {4096};
  ASSERT_EQ(Print(), QString());
  ASSERT_EQ(spooler.documents.size(), 1u);
  const QByteArray label = UnicodeToCodePage(script, 1252);
  ASSERT_EQ(label.size(), 5000);
  EXPECT_EQ(label[6], '\x80');
  // Each label is a raw page; the first write took 4096 bytes, the rest went in a second one.
  EXPECT_EQ(spooler.documents[0].pages, 2);
  EXPECT_EQ(spooler.documents[0].bytes, label + label);
  EXPECT_EQ(spooler.offered, (std::vector<qint64>{5000, 904, 5000}));
}

TEST_F(PrinterOutputTest, ASpoolerThatTakesNothingFailsThePage) {
  AddPage(Template(QStringLiteral("A"), true, QStringLiteral("^XA^XZ")));
  // Far more zeros than the writes allowed below. With a short queue, a job that kept trying would
  // in the end reach the "take all" case and succeed.
  spooler.takes = std::deque<qint64>(1000, 0);
  const QString result = Print();
  EXPECT_EQ(result, "The printer took no data (0 of 6 bytes written).");
  // Proves that the job gives up after a bounded number of empty writes.
  EXPECT_LT(spooler.offered.size(), 100u);
  ASSERT_EQ(spooler.documents.size(), 1u);
}

TEST_F(PrinterOutputTest, APrinterScriptThatFailsSendsNothingAndFailsTheJob) {
  const QString script = QStringLiteral("#formula#'^XA^FD' + [NoSuchField");
  TDataRec record;
  TResult evaluation;
  // Evaluated once on its own to obtain the message that the job is expected to return.
  EvaluateContent(script, &record, nullptr, GetContentTypeOfText(script), nullptr, nullptr,
                  evaluation);
  // Without this check an evaluation that succeeded would leave an empty text, and the comparison
  // with Print below would then accept a successful print.
  ASSERT_FALSE(evaluation.ErrS.isEmpty());

  // The first label goes; the second fails before a byte of it is sent, and so does the job.
  AddPage(Template(QStringLiteral("A"), true));
  AddPage(Template(QStringLiteral("A"), true, script));
  EXPECT_EQ(Print(), evaluation.ErrS);
  ASSERT_EQ(spooler.documents.size(), 1u);
  EXPECT_EQ(spooler.documents[0].bytes, "^XA^XZ");
  // Both pages share the document, being raw and on the same printer; the failed one never reached
  // EndPage.
  EXPECT_EQ(spooler.documents[0].pages, 1);
}

TEST_F(PrinterOutputTest, FailuresOfPrintersAndPages) {
  // A printer that is not installed is named, with the label.
  AddPage(Template(QStringLiteral("C")));
  EXPECT_EQ(Print(), QStringLiteral("The printer \"C\" is not installed.\r\n") +
                         GetLangConst(QStringLiteral("cMsg107")) + QStringLiteral(" \"Cdrawn\""));
  EXPECT_TRUE(spooler.documents.empty());

  // A drawn page that fails drops its whole document.
  job->PrintPages.clear();
  // The job keeps its pages after a failed print, so the one for "C" had to be cleared first or it
  // would be printed again here.
  AddPage(Template(QStringLiteral("A")));
  spooler.failStartPage = QStringLiteral("The device is gone.");
  EXPECT_EQ(Print(), "The device is gone.");
  ASSERT_EQ(spooler.documents.size(), 1u);
  // Aborted and not ended: the two flags together show that the job took the AbortDoc path and did
  // not call EndDoc as well.
  EXPECT_TRUE(spooler.documents[0].aborted);
  EXPECT_FALSE(spooler.documents[0].ended);
}

}  // namespace
}  // namespace kp
