/*
 * Reads an .xls workbook by running a helper process and turning its lines into sheets, styles and
 * cells. Read first takes the list of sheets and formats, lets the context choose among the
 * sheets, sends the chosen numbers back and then stores the cells as they arrive. THelperRun owns
 * the process and its time limit, and its destructor ends a helper that still runs when Read
 * returns. A line that cannot be parsed fails the whole read, but cells added before it are not
 * taken back here.
 */
#include "platform/spreadsheet/XlsReader.h"

#include "foundation/ChildProcess.h"
#include "platform/spreadsheet/CellReference.h"
#include "platform/spreadsheet/NumberFormat.h"
#include "platform/spreadsheet/ReadContext.h"
#include "platform/spreadsheet/Workbook.h"
#include "platform/spreadsheet/XlsHelperProtocol.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTime>

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <string>
#include <vector>

namespace kp {

namespace {

// Address-space limits and the sanitizers' shadow memory do not go together.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLimitAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif
#else
constexpr bool kLimitAddressSpace = true;
#endif

// A cell text is at most 32767 characters, escaped at most twice as long in UTF-8.
constexpr qint64 kMaxLineBytes = 1024 * 1024;

// freexl gives dates as "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS".
TDateTime DateTextToDateTime(const QString& text) {
  TDateTime value = 0;
  QString timeText = text;
  // 2024-03-01 06:00:00 gives the day count of the date plus 21600000 / 86400000 = 0.25. A time
  // alone is shorter than ten characters and goes to the time step whole; a date alone leaves an
  // empty time text, which adds nothing.
  if (text.size() >= 10 && text.at(4) == '-') {
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (date.isValid()) value = DateTimeFromParts(date.year(), date.month(), date.day());
    timeText = text.mid(11);
  }
  const QTime time = QTime::fromString(timeText, QStringLiteral("HH:mm:ss"));
  if (time.isValid()) value += time.msecsSinceStartOfDay() / 86400000.0;
  return value;
}

// The number must fill the whole text: 12x, an empty text, a leading blank and a value outside int
// all fail.
bool ReadInt(std::string_view text, int& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Sets ok anew at each call, so it has to be checked before the next one. On failure the text
// holds what was decoded up to the bad escape.
QString TextOf(std::string_view escaped, bool& ok) {
  std::string text;
  ok = xls_helper::UnescapeText(escaped, text);
  return QString::fromStdString(text);
}

// One run of the helper: its lines, within the time limit.
class THelperRun {
 public:
  THelperRun(const QString& helperPath, const QString& path, const TXlsReader::TLimits& limits)
      : limits_(limits) {
    process_.setProgram(helperPath);
    process_.setArguments({path});
    process_.setStandardErrorFile(QProcess::nullDevice());
    // Runs in the child between fork and exec: only async-signal-safe calls. The helper gets
    // none of our descriptors and signal settings, and limits of its own.
    const rlim_t memory = static_cast<rlim_t>(limits.memoryBytes);
    const rlim_t cpu = static_cast<rlim_t>(limits.cpuSeconds);
    process_.setChildProcessModifier([memory, cpu] {
      ResetChildProcessState();
      const rlimit none{0, 0};
      // No core dump, and no growth of regular files; the pipe that carries the answer is not
      // subject to the file size limit.
      setrlimit(RLIMIT_CORE, &none);
      setrlimit(RLIMIT_FSIZE, &none);
      // Soft and hard limit are equal, so an unprivileged helper cannot raise its own. When it is
      // killed for running over, FailureText sees a crash exit.
      const rlimit cpuLimit{cpu, cpu};
      setrlimit(RLIMIT_CPU, &cpuLimit);
      if (kLimitAddressSpace) {
        const rlimit memoryLimit{memory, memory};
        setrlimit(RLIMIT_AS, &memoryLimit);
      }
    });
  }
  // The helper still runs here when Read gives up early or the context stops it; the wait lets the
  // process end before the QProcess goes.
  ~THelperRun() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }

  bool Start() {
    RestartClock();
    process_.start();
    return process_.waitForStarted(static_cast<int>(deadline_.remainingTime()));
  }
  // Each of the two phases gets the full timeoutMs: Start sets the clock for the sheet list, Read
  // sets it again before the cells.
  void RestartClock() { deadline_.setRemainingTime(limits_.timeoutMs); }

  // The next line without its line break; false when the helper ended, took too long or
  // sends a line longer than any cell text can make it.
  bool ReadLine(std::string& line) {
    // Lines already buffered are served first, so a helper that has written everything and exited
    // is still read to its end. Only when no complete line is left does its exit, an overlong line
    // or the deadline end the wait.
    while (!process_.canReadLine()) {
      if (process_.state() == QProcess::NotRunning) return false;
      if (process_.bytesAvailable() > kMaxLineBytes) {
        overlong_ = true;
        return false;
      }
      if (deadline_.hasExpired()) {
        timedOut_ = true;
        return false;
      }
      process_.waitForReadyRead(static_cast<int>(deadline_.remainingTime()));
    }
    QByteArray bytes = process_.readLine();
    if (bytes.endsWith('\n')) bytes.chop(1);
    line.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
  }

  bool Write(const QByteArray& bytes) {
    process_.write(bytes);
    return process_.waitForBytesWritten(static_cast<int>(deadline_.remainingTime()));
  }

  // Why the helper gave no (complete) answer.
  QString FailureText() {
    if (overlong_) return QStringLiteral("the reader's answer cannot be read");
    if (timedOut_) return QStringLiteral("it took longer than %1 s").arg(limits_.timeoutMs / 1000);
    // The output can end shortly before the exit is known; the wait gives the exit status time to
    // arrive.
    if (process_.state() != QProcess::NotRunning) process_.waitForFinished(1000);
    // A helper that never started has no exit of its own, so this is asked before the exit status
    // and code.
    if (process_.error() == QProcess::FailedToStart)
      return QStringLiteral("the reader could not be started: ") + process_.errorString();
    if (process_.exitStatus() == QProcess::CrashExit)
      return QStringLiteral("the reader stopped (the file may be damaged or too large)");
    if (process_.exitCode() != 0)
      return QStringLiteral("the reader ended with code %1").arg(process_.exitCode());
    return QStringLiteral("the reader's answer is incomplete");
  }

 private:
  QProcess process_;
  TXlsReader::TLimits limits_;
  QDeadlineTimer deadline_;
  bool timedOut_ = false;
  bool overlong_ = false;
};

}  // namespace

QString TXlsReader::HelperPath() {
  const QString name = QStringLiteral("kp-xls-reader");
  if (QCoreApplication::instance()) {
    const QString beside = QCoreApplication::applicationDirPath() + u'/' + name;
    if (QFileInfo(beside).isExecutable()) return beside;
  }
#ifdef KP_XLS_READER_BUILD_PATH
  const QString built = QStringLiteral(KP_XLS_READER_BUILD_PATH);
  if (QFileInfo(built).isExecutable()) return built;
#endif
  return QString();
}

TResult TXlsReader::Read(const QString& path, TReadContext& context) {
  return Read(path, context, HelperPath(), TLimits());
}

TResult TXlsReader::Read(const QString& path, TReadContext& context, const QString& helperPath,
                         const TLimits& limits) {
  TResult result;
  auto fail = [&](const QString& reason) {
    result.ErrS =
        QStringLiteral("Cannot read the Excel 97-2003 workbook \"%1\": %2.").arg(path, reason);
    return result;
  };
  if (helperPath.isEmpty()) return fail(QStringLiteral("the reader kp-xls-reader is missing"));
  THelperRun helper(helperPath, path, limits);
  if (!helper.Start()) return fail(helper.FailureText());

  // The sheet names.
  TWorkbook& book = context.Book();
  std::string line;
  bool ok = true;
  // The workbook's number formats, and the style that each cell format (XF) becomes.
  std::map<int, QString> formatCodes;
  std::vector<int> xfStyles;
  while (true) {
    if (!helper.ReadLine(line)) return fail(helper.FailureText());
    if (line == "sheets") break;
    if (line.starts_with("sheet ")) {
      // Sheets are added in the order of their lines, so a sheet's index in the book is also its
      // number in the protocol, both in the request and in the select lines.
      book.AddSheet(TextOf(std::string_view(line).substr(6), ok));
      if (!ok) return fail(QStringLiteral("the reader's answer cannot be read"));
    } else if (line.starts_with("format ")) {
      const std::string_view text = std::string_view(line).substr(7);
      const size_t blank = text.find(' ');
      int number = -1;
      if (blank == std::string_view::npos || !ReadInt(text.substr(0, blank), number))
        return fail(QStringLiteral("the reader's answer cannot be read"));
      formatCodes[number] = TextOf(text.substr(blank + 1), ok);
      if (!ok) return fail(QStringLiteral("the reader's answer cannot be read"));
    } else if (line.starts_with("xf ")) {
      const std::string_view text = std::string_view(line).substr(3);
      const size_t blank = text.find(' ');
      int index = -1;
      int number = -1;
      // Indexes must run 0, 1, 2 without a gap, since the place in xfStyles later serves as the XF
      // number.
      if (blank == std::string_view::npos || !ReadInt(text.substr(0, blank), index) ||
          index != static_cast<int>(xfStyles.size()) || !ReadInt(text.substr(blank + 1), number))
        return fail(QStringLiteral("the reader's answer cannot be read"));
      // The workbook's own code wins over the built-in one of the same number. The lookup relies
      // on the format lines coming before the xf lines.
      const auto own = formatCodes.find(number);
      const QString code =
          own != formatCodes.end() ? own->second : TNumberFormat::BuiltInCode(number);
      TCellStyle style;
      style.formatIndex = book.AddNumberFormat(code);
      xfStyles.push_back(book.AddStyle(style));
    } else if (line.starts_with("error ")) {
      result.ErrS =
          QStringLiteral("Cannot read the Excel 97-2003 workbook \"%1\" (FreeXL error %2).")
              .arg(path, QString::fromStdString(line.substr(6)));
      return result;
    } else if (line == "password") {
      result.ErrS = QStringLiteral("The workbook \"%1\" is protected by a password.").arg(path);
      return result;
    } else {
      return fail(QStringLiteral("the reader's answer cannot be read"));
    }
  }
  // When this gives false the read ends with no error set; the helper, still waiting for its input
  // line, is ended by the destructor.
  if (!context.ChooseSheets()) return result;

  QByteArray wanted;
  // With sheets 0 and 2 wanted the line holds both numbers, each followed by a blank. With none
  // wanted it is empty, and the helper answers with end alone.
  for (int sheet = 0; sheet < book.SheetCount(); ++sheet)
    if (context.WantsSheet(sheet)) wanted += QByteArray::number(sheet) + ' ';
  helper.RestartClock();
  if (!helper.Write(wanted + '\n')) return fail(helper.FailureText());

  // The cells: "select <sheet>", then "<row> <col> <kind> <value>" lines, then "end".
  int sheet = -1;
  // The style of the cell whose value comes next: "<row> <col> x <xf>" before it.
  int styledRow = -1;
  int styledCol = -1;
  int style = -1;
  while (!context.Stopped()) {
    if (!helper.ReadLine(line)) return fail(helper.FailureText());
    // The helper's last line; an answer that stops before it is a failure, even when the cells so
    // far were good.
    if (line == "end") return result;
    const std::string_view text(line);
    if (text.starts_with("select ")) {
      if (!ReadInt(text.substr(7), sheet) || sheet < 0 || sheet >= book.SheetCount() ||
          !context.WantsSheet(sheet))
        return fail(QStringLiteral("the reader's answer cannot be read"));
      continue;
    }
    const size_t first = text.find(' ');
    const size_t second = first == std::string_view::npos ? first : text.find(' ', first + 1);
    int row = -1;
    int col = -1;
    if (sheet < 0 || second == std::string_view::npos || text.size() < second + 3 ||
        text[second + 2] != ' ' || !ReadInt(text.substr(0, first), row) ||
        !ReadInt(text.substr(first + 1, second - first - 1), col) || row < 0 ||
        row >= kMaxSheetRows || col < 0 || col >= kMaxSheetColumns)
      return fail(QStringLiteral("the reader's answer cannot be read"));
    const char kind = text[second + 1];
    const std::string_view payload = text.substr(second + 3);
    TCellValue value;
    QString shown;
    ok = true;
    if (kind == 'x') {
      int xf = -1;
      if (!ReadInt(payload, xf)) return fail(QStringLiteral("the reader's answer cannot be read"));
      styledRow = row;
      styledCol = col;
      // An XF number outside the list is no error; the cell just goes without a style of its own.
      style = xf >= 0 && xf < static_cast<int>(xfStyles.size()) ? xfStyles[xf] : -1;
      continue;
    }
    // The position is compared so that a cell elsewhere, sent without an x line, does not take
    // over the style of an earlier one.
    const int cellStyle = row == styledRow && col == styledCol ? style : -1;
    switch (kind) {
      case 'i': {
        int number = 0;
        ok = ReadInt(payload, number);
        value = TCellValue::Number(number);
        break;
      }
      case 'n': {
        double number = 0;
        const auto parsed =
            std::from_chars(payload.data(), payload.data() + payload.size(), number);
        ok = parsed.ec == std::errc() && parsed.ptr == payload.data() + payload.size();
        value = TCellValue::Number(number);
        break;
      }
      case 't':
        value = TCellValue::Text(TextOf(payload, ok));
        break;
      case 'd':
        shown = TextOf(payload, ok);
        value = TCellValue::Number(DateTextToDateTime(shown), true);
        break;
      default:
        ok = false;
    }
    if (!ok) return fail(QStringLiteral("the reader's answer cannot be read"));
    if (value.IsEmpty()) continue;
    // AddCell returning false ends the read without an error, as Stopped does. A cell without a
    // style of its own is stored with style 0.
    if (!context.AddCell(sheet, row, col, std::move(value), std::max(cellStyle, 0))) break;
    // A date shows by its format where the cell has one, else as libfreexl gives it.
    if (!shown.isEmpty() && cellStyle < 0 && !context.IsVirtual())
      book.MutableSheet(sheet).SetShownText(row, col, shown);
  }
  return result;
}

}  // namespace kp
