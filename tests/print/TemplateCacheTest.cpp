/*
 * Exercises the cache of loaded label templates: when a label file is read again, which print
 * settings and last used printer belong to a template, and what reaches the disk when these are
 * saved. The fixture swaps the cache's clock for its own member, so a test moves time by
 * assignment, while file times are set on disk relative to the real clock. Several tests compare
 * returned pointers as well as values, since an unchanged pointer shows that the cached object was
 * kept. The last two tests cover the printer record's file format and who owns the jobs in the
 * print pool.
 */
#include "JobTestSupport.h"
#include "model/SettingsTestSupport.h"

#include "foundation/Exceptions.h"
#include "model/settings/JsonFile.h"
#include "print/job/PrintPool.h"
#include "print/settings/LastUsedPrinter.h"

#include <QDateTime>
#include <QDir>

namespace kp {

namespace {

// Time values count in days, so a second is 1/86400 of a day.
constexpr double kSecond = 1.0 / 86400;

class TemplateCacheTest : public PrintJobTest {
 protected:
  void SetUp() override {
    PrintJobTest::SetUp();
    // The lambda reads the member at each call, so a new value of now counts from the cache's next
    // look at the clock.
    cache->Now = [this] { return now; };
  }
  // A label file whose designs are named first, ...; its stored modified date lies far back,
  // its file time at the given offset from the real now.
  void WriteLabel(const QString& location, const QString& designName, int fileSecondsAgo) {
    auto label = MakeSheetLabel(QStringLiteral("G"), {});
    label->Designs().First()->SetName(designName);
    label->SetModifiedDate(1.0);
    // An empty text means success. An ASSERT in a helper leaves only the helper, so the calling
    // test still goes on after a failure here.
    ASSERT_EQ(label->SaveToLocation(location), QString());
    QFile file(location);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Set after the save, which would otherwise leave the current time on the file. A larger
    // fileSecondsAgo means an older file.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-fileSecondsAgo),
                                 QFileDevice::FileModificationTime));
  }
  // A null label gives a text of its own, so a lookup without a result shows up as a plain
  // mismatch instead of a crash.
  QString DesignName(TVisualLabel* label) {
    return label ? label->Designs().First()->Name() : QStringLiteral("<none>");
  }
  QString Location(const char* name) { return dir.path() + u'/' + name + ".ktpl"; }

  TDateTime now = 45000;
};

TEST_F(TemplateCacheTest, ChangedFileIsReloadedOnlyAfterTheInterval) {
  const QString location = Location("T");
  WriteLabel(location, QStringLiteral("first"), 100);
  EXPECT_EQ(DesignName(cache->GetTemplate(location)), "first");
  // The upper-case path must find the same entry: lookups ignore case, and the size check below
  // shows that no second entry was made.
  EXPECT_EQ(DesignName(cache->GetTemplate(location.toUpper())), "first");  // checks, unchanged
  ASSERT_EQ(cache->Templates.size(), 1u);
  // Same path, but a file time 90 seconds later than before: 10 instead of 100 seconds ago.
  WriteLabel(location, QStringLiteral("second"), 10);

  struct Step {
    double secondsLater;
    const char* expected;
  };
  // The offsets count from the last check and do not add up. At 60 seconds the old design is still
  // served, at 61 the file is looked at and reloaded, and at 62 the new copy is served.
  const Step steps[] = {{1, "first"}, {60, "first"}, {61, "second"}, {62, "second"}};
  const TDateTime lastCheck = now;
  for (const Step& s : steps) {
    now = lastCheck + s.secondsLater * kSecond;
    EXPECT_EQ(DesignName(cache->GetTemplate(location)), s.expected) << s.secondsLater;
  }
  // An unchanged file is not read again at later checks.
  TVisualLabel* master = cache->GetTemplate(location);
  // Two minutes lie beyond the interval, so this lookup does check the file; the same pointer then
  // shows that the master stayed in place.
  now += 120 * kSecond;
  EXPECT_EQ(cache->GetTemplate(location), master);
}

// A location without a file gives a usable label with one design named Default. It is cached under
// the same interval as a real one, so a file that appears is noticed only at a later check. An
// empty location gives null instead.
TEST_F(TemplateCacheTest, MissingFileIsCachedEmptyUntilItAppears) {
  const QString location = Location("Later");
  TVisualLabel* empty = cache->GetTemplate(location);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Designs().Count(), 1);
  EXPECT_EQ(cache->GetTemplate(location), empty);
  WriteLabel(location, QStringLiteral("arrived"), 5);
  now += 30 * kSecond;
  EXPECT_EQ(DesignName(cache->GetTemplate(location)), "Default");
  // 91 seconds after the first lookup and 61 after the second, so the interval is over whichever
  // of them it counts from.
  now += 61 * kSecond;
  EXPECT_EQ(DesignName(cache->GetTemplate(location)), "arrived");
  EXPECT_EQ(cache->GetTemplate(QString()), nullptr);
}

TEST_F(TemplateCacheTest, TheDesignersOpenLabelReplacesTheMasterEveryTime) {
  const QString location = Location("Open");
  WriteLabel(location, QStringLiteral("saved"), 100);
  auto open = MakeSheetLabel(QStringLiteral("G"), {});
  open->SetLocation(location);
  // The clock stands still in this test, so the second edit arrives without any interval having
  // passed.
  for (const char* name : {"edit 1", "edit 2"}) {
    open->Designs().First()->SetName(QString::fromLatin1(name));
    EXPECT_EQ(DesignName(cache->GetTemplate(location, open.get())), name);
  }
  // A label of another location is no replacement.
  open->SetLocation(Location("Other"));
  // The master left by the second replacement is served, not the design saved on disk.
  EXPECT_EQ(DesignName(cache->GetTemplate(location, open.get())), "edit 2");
}

// The right to override print settings decides both the source and the writing. Without it the
// template's 30 by 20 paper counts, and saving or deleting changes neither file nor cache; with no
// current user the file's 123 by 77 is read.
TEST_F(TemplateCacheTest, PrintSettingsFollowTheUsersRight) {
  const QString location = Location("PS");
  WriteLabel(location, QStringLiteral("D1"), 100);
  EXPECT_THROW(
      {
        try {
          cache->GetPrintSettings(Location("Nowhere"), QStringLiteral("D1"), kBuiltInPrinterPDF);
        } catch (const TException& e) {
          EXPECT_TRUE(e.Message().contains(Location("Nowhere")));
          // Thrown again so that the enclosing EXPECT_THROW still sees it; the inner catch is
          // there only to check the message.
          throw;
        }
      },
      TException);
  TVisualLabel* master = cache->GetTemplate(location);
  ASSERT_NE(master, nullptr);
  {
    // Writes the user's file with a page size unlike the template's, so that the two sources can
    // be told apart below.
    TPrintSettings own(master);
    own.SetPrinterName(kRawQueue);
    own.SetDesignName(QStringLiteral("D1"));
    own.PageSize = {123, 77};
    own.UsePrintOptionsFromTemplate = false;
    ASSERT_EQ(own.SaveToFile(), QString());
  }
  const QString file = TPrintSettings(master).GetFileName(kRawQueue, QString(), "D1");
  ASSERT_TRUE(QFileInfo(file).isFile());

  TUser restricted;
  restricted.AllowUserToOverrideLabelPrintSettings = false;
  settings->Users.CurrentUser = &restricted;
  // The lower-case design name finds the same settings as D1, as the pointer check below confirms.
  TPrintSettings* ps = cache->GetPrintSettings(location, QStringLiteral("d1"), kRawQueue);
  EXPECT_EQ(ps->PageSize, (TPointF{30, 20}));  // the template's paper, not the file's
  TPrintSettings changed(master);
  changed.PageSize = {1, 1};
  // The file's bytes before the two calls that must leave it alone.
  const QByteArray before = [&] {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  cache->SavePrintSettings(location, QStringLiteral("D1"), changed, kRawQueue);
  cache->DeletePrintSettings(location, QStringLiteral("D1"), kRawQueue);
  QFile after(file);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), before);
  EXPECT_EQ(cache->FindCachedTemplate(location)->FindPrintSettings(kRawQueue, "D1"), ps);

  settings->Users.CurrentUser = nullptr;
  // With the right in place this drops the cached settings but not the file, from which the next
  // lookup reads again.
  cache->DeletePrintSettings(location, QStringLiteral("D1"), kRawQueue);
  ps = cache->GetPrintSettings(location, QStringLiteral("D1"), kRawQueue);
  EXPECT_EQ(ps->PageSize, (TPointF{123, 77}));  // read from the user's file
  EXPECT_EQ(cache->GetPrintSettings(location, QStringLiteral("D1"), kRawQueue), ps);
}

// Saving settings for a location that is also cached writes two files: the label's own and the
// cached template's copy. Only the copy fails here, and its error must still come back from the
// outer save.
TEST_F(TemplateCacheTest, AFailedSaveOfTheCachedCopyReachesTheCallerAndTheLog) {
  const QString location = Location("Save");
  WriteLabel(location, QStringLiteral("D1"), 100);
  TVisualLabel* master = cache->GetTemplate(location);
  ASSERT_NE(master, nullptr);
  // A folder where the cache's copy would be written.
  ASSERT_TRUE(QDir().mkpath(TPrintSettings(master).GetFileName(kRawQueue, QString(), "D1")));
  // The designer's label of that location has a key of its own, so its own file is written.
  auto open = MakeSheetLabel(QStringLiteral("Open"), {});
  open->SetLocation(location);
  TPrintSettings own(open.get());
  own.SetPrinterName(kRawQueue);
  own.SetDesignName(QStringLiteral("D1"));

  ScopedLog log(dir.filePath(QStringLiteral("log.log")));
  const QString error = own.SaveToFile(QString(), QString(), QString(), true);
  EXPECT_NE(error, QString());
  EXPECT_TRUE(QFileInfo(own.GetFileName()).isFile());
  // Called directly, the cache reports the same error text as the save that went through it.
  EXPECT_EQ(cache->SavePrintSettings(location, QStringLiteral("D1"), own, kRawQueue), error);
  EXPECT_TRUE(log.Text().contains(QStringLiteral("Error to save print settings: ") + error));
  // An uncached label has no copy to save.
  EXPECT_EQ(cache->SavePrintSettings(Location("Uncached"), QStringLiteral("D1"), own, kRawQueue),
            QString());
}

TEST_F(TemplateCacheTest, LastUsedPrinterIsWrittenOnlyWhenItChanges) {
  const QString location = Location("LU");
  WriteLabel(location, QStringLiteral("D1"), 100);
  cache->GetTemplate(location);
  const QString file = TLastUsedPrinter::GetFileName(QStringLiteral("G"), QStringLiteral("D1"));
  // Held across the calls below to look into the entry without another lookup.
  const TCachedTemplate* entry = cache->FindCachedTemplate(location);

  // Without a file nothing is kept, so every question reads again.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(cache->GetLastUsedPrinter(location, QStringLiteral("D1")), QString());
    EXPECT_TRUE(entry->LastUsedPrinters.empty());
  }
  struct Step {
    const char* printer;
    bool written;
  };
  // The name is compared without regard to case: OFFICE after Office writes no file, yet the next
  // lookup gives the new spelling.
  const Step steps[] = {{"Office", true}, {"Office", false}, {"OFFICE", false}, {"Lab", true}};
  for (const Step& s : steps) {
    // With the old file gone, a file found after the call was written in this round, and where
    // none was written the answer must come from the cache.
    QFile::remove(file);
    cache->SetLastUsedPrinter(location, QStringLiteral("D1"), QString::fromLatin1(s.printer));
    EXPECT_EQ(QFileInfo(file).isFile(), s.written) << s.printer;
    EXPECT_EQ(cache->GetLastUsedPrinter(location, QStringLiteral("d1")), s.printer);
  }
  cache->SetLastUsedPrinter(Location("Uncached"), QStringLiteral("D1"), QStringLiteral("X"));
  EXPECT_EQ(cache->GetLastUsedPrinter(Location("Uncached"), QStringLiteral("D1")), QString());
}

TEST_F(TemplateCacheTest, LastUsedPrinterFile) {
  const QString folder = IncludeTrailingDelimiter(settings->Locations.Folders.PrintSettings);
  // A slash in the design name becomes a hyphen, and an empty design name drops its part together
  // with the underscore.
  EXPECT_EQ(TLastUsedPrinter::GetFileName(QStringLiteral("G"), QStringLiteral("Front/Back")),
            folder + "last_used_printer_G_Front-Back.json");
  EXPECT_EQ(TLastUsedPrinter::GetFileName(QStringLiteral("G"), QString()),
            folder + "last_used_printer_G.json");

  TLastUsedPrinter record;
  record.PrinterName = QStringLiteral("Zebra \"ZT\"");
  ASSERT_EQ(record.SaveToFile(QStringLiteral("G"), QStringLiteral("D1")), QString());
  QFile file(TLastUsedPrinter::GetFileName(QStringLiteral("G"), QStringLiteral("D1")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // UTF-8 byte order mark, compact JSON with the quotes escaped, then CR LF. The load below has to
  // undo all of it.
  EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF{\"printerName\":\"Zebra \\\"ZT\\\"\"}\r\n"));
  TLastUsedPrinter read;
  EXPECT_EQ(read.LoadFromFile(QStringLiteral("G"), QStringLiteral("D1")), QString());
  EXPECT_EQ(read.PrinterName, record.PrinterName);

  struct Case {
    const char* text;
    const char* error;
    const char* printer;
  };
  // A text that is not a JSON object gives an error, an object without the key does not; in both
  // cases the old name stays. Unknown keys are ignored.
  const Case cases[] = {
      {"{}", "", "kept"},
      {"{\"printerName\":\"P\",\"other\":1}", "", "P"},
      {"[1]", "Error reading LastUsedPrinter: Error parsing JSON", "kept"},
      {"not json", "Error reading LastUsedPrinter: Error parsing JSON", "kept"},
  };
  for (const Case& c : cases) {
    TLastUsedPrinter r;
    r.PrinterName = QStringLiteral("kept");
    EXPECT_EQ(r.FromJSONText(QString::fromLatin1(c.text)), c.error) << c.text;
    EXPECT_EQ(r.PrinterName, c.printer) << c.text;
  }
  TLastUsedPrinter missing;
  EXPECT_FALSE(missing.LoadFromFile(QStringLiteral("none"), QString()).isEmpty());
}

// Sets the caller's flag when it is destroyed, which shows whether its owner freed it. The flag
// must outlive the label.
class TTrackedLabel : public TVisualLabel {
 public:
  explicit TTrackedLabel(bool& freed) : freed(freed) {}
  ~TTrackedLabel() override { freed = true; }
  bool& freed;
};

TEST_F(TemplateCacheTest, PrintPoolFreesTheJobsItHoldsAtExit) {
  // The flags come before the jobs because locals are destroyed in reverse order, and the labels
  // write to them as they die.
  bool heldFreed = false;
  bool listedFreed = false;
  TDataRecords records;
  auto listed = std::make_unique<TPrintObject>(&records, nullptr);
  listed->TakeOverReadyLabelTemplate(std::make_unique<TTrackedLabel>(listedFreed));
  {
    test::TTestCoreObjects program;
    TPrintPool& pool = program.PrintPool();
    auto held = std::make_unique<TPrintObject>(&records, nullptr);
    held->TakeOverReadyLabelTemplate(std::make_unique<TTrackedLabel>(heldFreed));
    // Add takes the job over, while List below gets only a plain pointer. Leaving the block must
    // therefore free the first and leave the second to its unique_ptr.
    TPrintObject* job = pool.Add(std::move(held));
    pool.List(listed.get());
    EXPECT_EQ(pool.Count(), 2);
    EXPECT_EQ(pool.Remove(listed.get()), nullptr);  // the preview's job stays its own
    // Listed again, so that the pool still knows the job when it is destroyed.
    pool.List(listed.get());
    EXPECT_TRUE(pool.Contains(job));
  }
  EXPECT_TRUE(heldFreed);
  EXPECT_FALSE(listedFreed);
}

}  // namespace

}  // namespace kp
