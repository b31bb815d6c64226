// The .xls reader runs libfreexl in the helper program kp-xls-reader. A helper that stops on a
// fault, hangs, uses up its processor time or answers nonsense gives an error text; the reader
// itself never crashes.
#include "platform/spreadsheet/ReadContext.h"
#include "platform/spreadsheet/Workbook.h"
#include "platform/spreadsheet/XlsReader.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace kp {
namespace {

// Each test writes its helper scripts into dir_, runs the reader on them through Read() and looks
// at the result in book_. The folder and its scripts go when the fixture is destroyed.
class XlsHelperTest : public ::testing::Test {
 protected:
  // A stand-in helper: a shell script.
  QString Helper(const char* script) {
    // The counter gives each script its own name, helper1, helper2 and so on, so a test that calls
    // Helper() in a loop never rewrites an earlier script.
    const QString path = dir_.filePath(QStringLiteral("helper%1").arg(++count_));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("#!/bin/sh\n") + script);
    // Closing writes out the buffered bytes. It has to happen before the script is run, as Linux
    // can refuse to execute a file that is still open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  }
  // Clears book_ first, so cells left by an earlier call cannot pass for the answer of this one.
  TResult Read(const QString& helper, const TXlsReader::TLimits& limits = {},
               const char* file = "book.xls") {
    book_.Clear();
    TReadContext context(book_, nullptr);
    return TXlsReader::Read(test::DataPath(file), context, helper, limits);
  }

  QTemporaryDir dir_;
  int count_ = 0;
  TWorkbook book_;
};

TEST_F(XlsHelperTest, HelperThatFailsGivesAnErrorText) {
  // One second of processor time, and one second (or a minute) to answer.
  struct Case {
    const char* script;
    const char* reason;
    // The busy loop alone gets a minute: its one second of processor time must run out first, or
    // the expected text would be the one about taking too long.
    int timeoutMs = 1000;
  };
  // A good answer is "sheet <name>" lines and "sheets", then, once a line naming the wanted sheets
  // has been read, "select <n>", cells as "<row> <col> <kind> <value>", and "end". The cases break
  // off or spoil this at different points: "select 5" names a sheet that was not listed, and \q is
  // no known escape. The three million zero bytes must be refused while they arrive, since the
  // script then sleeps past the time limit.
  const Case cases[] = {
      {"echo 'sheet A'\nkill -SEGV $$\n",
       "the reader stopped (the file may be damaged or too large)"},
      {"echo 'sheet A'\necho sheets\nread x\necho 'select 0'\necho '0 0 t a'\nkill -ABRT $$\n",
       "the reader stopped (the file may be damaged or too large)"},
      {"while :; do :; done\n", "the reader stopped (the file may be damaged or too large)", 60000},
      {"exec sleep 60\n", "it took longer than 1 s"},
      {"echo 'sheet A'\necho sheets\nread x\nexec sleep 60\n", "it took longer than 1 s"},
      {"exit 3\n", "the reader ended with code 3"},
      {"echo 'sheet A'\necho sheets\nread x\necho 'select 0'\necho '0 0 t a'\n",
       "the reader's answer is incomplete"},
      {"echo 'sheet A'\necho sheets\nread x\necho 'select 0'\necho '0 x t a'\necho end\n",
       "the reader's answer cannot be read"},
      {"echo 'sheet A'\necho sheets\nread x\necho 'select 0'\necho '0 99999 t a'\necho end\n",
       "the reader's answer cannot be read"},
      {"echo 'sheet A'\necho sheets\nread x\necho 'select 5'\necho end\n",
       "the reader's answer cannot be read"},
      {"printf '%s\\n' 'sheet A\\q' sheets\n", "the reader's answer cannot be read"},
      {"echo hello\n", "the reader's answer cannot be read"},
      {"head -c 3000000 /dev/zero\nexec sleep 60\n", "the reader's answer cannot be read"},
  };
  const QString path = test::DataPath("book.xls");
  for (const Case& c : cases) {
    TXlsReader::TLimits limits;
    limits.cpuSeconds = 1;
    limits.timeoutMs = c.timeoutMs;
    const TResult result = Read(Helper(c.script), limits);
    // Both values go into one arg() call, which fills the places in a single pass, so a "%2"
    // inside the path would stay as it is.
    EXPECT_EQ(result.ErrS, QStringLiteral("Cannot read the Excel 97-2003 workbook \"%1\": %2.")
                               .arg(path, QLatin1String(c.reason)))
        << c.script;
  }
  // An empty helper path counts as missing, while a path with no file behind it fails only when
  // the program is started.
  EXPECT_EQ(Read(QString()).ErrS,
            QStringLiteral("Cannot read the Excel 97-2003 workbook \"%1\": the reader "
                           "kp-xls-reader is missing.")
                .arg(path));
  EXPECT_TRUE(Read(dir_.filePath("none")).ErrS.contains("the reader could not be started"));
}

TEST_F(XlsHelperTest, HelperAnswerBecomesTheWorkbook) {
  // printf '%s' keeps the backslashes of the escaped texts.
  const TResult result = Read(Helper(
      "printf '%s\\n' 'sheet First\\\\one' 'sheet Two' sheets\nread x\n"
      "for s in $x; do\n  echo \"select $s\"\n"
      "  printf '%s\\n' '1 2 t line\\none' '0 0 i -5' '0 1 n 0.1' '2 0 d 2024-01-31 12:00:00'\n"
      "done\necho end\n"));
  ASSERT_TRUE(result.IsOk()) << result.ErrS.toStdString();
  // The C++ literal, the shell and the reader each see another form: four backslashes in the
  // source are two in the answer and one in the sheet name.
  EXPECT_EQ(book_.SheetNames(), QStringList({"First\\one", "Two"}));
  // The script sends the same cells for each number in the line it read, so the second sheet is
  // filled only if the reader asked for it too.
  for (int sheet = 0; sheet < 2; ++sheet) {
    EXPECT_EQ(book_.CellValue(sheet, 1, 2).text, "line\none");
    EXPECT_EQ(book_.CellValue(sheet, 0, 0).number, -5);
    EXPECT_EQ(book_.CellValue(sheet, 0, 1).number, 0.1);
    EXPECT_TRUE(book_.CellValue(sheet, 2, 0).isDate);
    // 45322 is 31 January 2024 in the 1900 day count, and noon adds half a day.
    EXPECT_EQ(book_.CellValue(sheet, 2, 0).number, 45322.5);
  }
}

// book.xls.cells holds what libfreexl gave for book.xls when it ran in the program's own
// process: sheet names, then "<sheet> <row> <col>" and the number, text or shown date.
TEST_F(XlsHelperTest, GoodWorkbookReadsAsLibfreexlGivesIt) {
  QFile expected(test::DataPath("book.xls.cells"));
  ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
  ASSERT_TRUE(Read(TXlsReader::HelperPath()).IsOk());
  QStringList lines;
  for (const QString& name : book_.SheetNames()) lines << "sheet " + name;
  for (int sheet = 0; sheet < book_.SheetCount(); ++sheet) {
    const TSheet& s = book_.Sheet(sheet);
    for (int row = 0; row < s.RowCount(); ++row) {
      for (int col = 0; col < s.ColCount(); ++col) {
        const TCell* cell = s.FindCell(row, col);
        if (!cell) continue;
        const QString at = QStringLiteral("%1 %2 %3 ").arg(sheet).arg(row).arg(col);
        const TCellValue& v = cell->value;
        // Dates are asked for first because they also keep their value in v.number and would
        // otherwise be written as plain numbers.
        if (v.isDate) {
          int y, mo, d, h, mi;
          double sec;
          ASSERT_TRUE(DateTimeToParts(v.number, y, mo, d, h, mi, sec));
          QString text = QString::asprintf("%04d-%02d-%02d", y, mo, d);
          // Midnight is left out. The seconds come from a fraction of a day and can fall just
          // short, so 6.9999 is rounded to 7 instead of cut to 6.
          if (h || mi || sec) text += QString::asprintf(" %02d:%02d:%02d", h, mi, int(sec + 0.5));
          lines << at + "d " + text;
        } else if (v.type == TCellType::ctNumber) {
          char number[64];
          // Seventeen digits tell any two doubles apart; 0.1 becomes 0.10000000000000001.
          std::snprintf(number, sizeof number, "%.17g", v.number);
          lines << at + "n " + QLatin1String(number);
        } else {
          // Backslashes are doubled first; done last, that step would also double the ones just
          // put in for line breaks.
          lines << at + "t " +
                       QString(v.text)
                           .replace("\\", "\\\\")
                           .replace("\n", "\\n")
                           .replace("\r", "\\r");
        }
      }
    }
  }
  // Comparing the whole text also catches cells that are missing, extra or out of order.
  EXPECT_EQ(lines.join('\n') + '\n', QString::fromUtf8(expected.readAll()));
}

}  // namespace
}  // namespace kp
