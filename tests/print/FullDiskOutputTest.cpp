// The file outputs on a full disk: an existing output file keeps its content, the error says
// why in a sentence (not the log line's form), and no temporary file is left.
#include "OutputTestSupport.h"

#include "support/FullDisk.h"

#include <QFile>

namespace kp {

namespace {

class FullDiskOutputTest : public OutputTest {};

TEST_F(FullDiskOutputTest, AnExistingOutputFileKeepsItsContent) {
  test::TFullDisk disk(dir.path() + QStringLiteral("/disk"));
  // The test needs a small disk of its own; where it cannot be mounted, the test is skipped with
  // the reason and does not fail.
  if (!disk.IsMounted()) GTEST_SKIP() << disk.Reason().toStdString();
  const QString location = SaveNameLabel(QStringLiteral("Full"), 40, 20);
  struct Case {
    const char* name;
    QString printer;
    const char* file;
    bool pictures;
  };
  // PDF appears twice because its pages can be written as vectors or as pictures, chosen by
  // PDFPagesAsImages below.
  const Case cases[] = {{"vector PDF", kBuiltInPrinterPDF, "v.pdf", false},
                        {"pictures PDF", kBuiltInPrinterPDF, "p.pdf", true},
                        {"picture", kBuiltInPrinterImages, "i.png", false},
                        {"workbook", kBuiltInPrinterExcel, "w.xlsx", false}};
  for (const Case& c : cases) {
    // The old files have to be written while there is still room, so this loop runs for all cases
    // before the disk is filled.
    const QString target = disk.Folder() + u'/' + QString::fromLatin1(c.file);
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
  }
  ASSERT_TRUE(disk.Fill());

  for (const Case& c : cases) {
    const QString target = disk.Folder() + u'/' + QString::fromLatin1(c.file);
    TDataRecords records;
    NameRecords(records, location, {QStringLiteral("one")});
    auto job = MakeOutputJob(records, c.printer, QStringLiteral("x"), [&](TAPIPrintOptions& o) {
      o.DPIAuto = false;
      o.Other.DPI = 72;
      o.Other.PDFPagesAsImages = c.pictures;
    });
    // The pages are sent to the existing file on the full disk in place of the default output
    // path.
    for (const auto& page : job->PrintPages) page->PrintToFilePath = target;
    QStringList saved;
    QString error;
    const QString& printer = c.printer;
    if (printer == kBuiltInPrinterPDF)
      error = job->PrintPagesTo(printPDF, AllPages(*job), saved);
    else if (printer == kBuiltInPrinterImages)
      error = job->PrintPagesTo(printImages, AllPages(*job), saved);
    else
      error = job->PrintPagesTo(printExcel, AllPages(*job), saved);
    EXPECT_FALSE(error.isEmpty()) << c.name;
    // A file that failed must not be reported as saved.
    EXPECT_TRUE(saved.isEmpty()) << c.name;
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << c.name;
    // The old bytes show that the target was not cut short or replaced before the new content was
    // complete.
    EXPECT_EQ(kept.readAll(), "old") << c.name;
    // For the workbook only some error text is required; the exact sentence is checked for the PDF
    // and picture outputs.
    if (printer != kBuiltInPrinterExcel) {
      EXPECT_EQ(error, QStringLiteral("The file \"%1\" could not be written: No space left on "
                                      "device.")
                           .arg(target))
          << c.name;
    }
  }
  // Hidden files are listed too, so that a temporary file whose name begins with a dot would be
  // seen. The disk's own .filler appears for the same reason and sorts first.
  QStringList left = QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden);
  left.sort();
  EXPECT_EQ(left, (QStringList{".filler", "i.png", "p.pdf", "v.pdf", "w.xlsx"}));
}

}  // namespace
}  // namespace kp
