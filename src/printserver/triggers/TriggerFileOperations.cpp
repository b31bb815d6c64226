/*
 * Carries out one file operation of a trigger action, working on whole contents in memory. Text
 * passes through line normalisation and encoding, gets its byte-order mark in front and is handed
 * to the safe file writer in one piece. Appending therefore decodes the existing file and writes
 * everything anew, while copying moves the bytes untouched. Failures found on the way leave as
 * TException for the caller to report.
 */
#include "printserver/triggers/TriggerFileOperations.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/CodePages.h"
#include "foundation/Exceptions.h"
#include "foundation/SafeFile.h"
#include "foundation/SystemUtils.h"

#include <QFile>
#include <QRegularExpression>

#include <unistd.h>

namespace kp {

namespace {

// Code page 1200 puts the low byte of each UTF-16 unit first and 1201 the high byte: "A" (0x0041)
// becomes 41 00 or 00 41. These two and 65001 are handled before the name lookup, which raises for
// a code page it does not know.
QByteArray Encode(const QString& text, int codePage) {
  if (codePage == 1200 || codePage == 1201) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
      const char16_t unit = c.unicode();
      const char low = static_cast<char>(unit & 0xFF);
      const char high = static_cast<char>(unit >> 8);
      if (codePage == 1200) {
        bytes.append(low).append(high);
      } else {
        bytes.append(high).append(low);
      }
    }
    return bytes;
  }
  if (codePage == 65001) return text.toUtf8();
  if (CodePageName(codePage).isEmpty())
    throw TException(QStringLiteral("Unknown encoding %1").arg(codePage));
  return UnicodeToCodePage(text, codePage);
}

// Removes the mark only when it is the one of this code page, so that it does not turn into a
// character of the text.
QString Decode(QByteArray bytes, int codePage) {
  const QByteArray mark = ByteOrderMarkFor(codePage);
  if (!mark.isEmpty() && bytes.startsWith(mark)) bytes.remove(0, mark.size());
  if (codePage == 1200 || codePage == 1201) {
    QString text;
    // Takes two bytes at a time; a single byte left at the end is ignored.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
      // Taken as unsigned, because a negative char would spread its sign into the other half of
      // the unit.
      const auto first = static_cast<unsigned char>(bytes[i]);
      const auto second = static_cast<unsigned char>(bytes[i + 1]);
      text.append(
          QChar(codePage == 1200 ? char16_t(first | second << 8) : char16_t(second | first << 8)));
    }
    return text;
  }
  if (codePage == 65001) return QString::fromUtf8(bytes);
  if (CodePageName(codePage).isEmpty())
    throw TException(QStringLiteral("Unknown encoding %1").arg(codePage));
  return CodePageToUnicode(bytes, codePage);
}

// The text as lines that each end with CR LF: an empty text has no line, and one line break at
// the end closes the last line instead of starting another.
QString AsLines(QString text) {
  if (text.isEmpty()) return {};
  // The pair is tested before the single characters so that it goes as one break. Only one break
  // is removed: "a\n\n" keeps its empty second line and becomes "a\r\n\r\n".
  if (text.endsWith(QLatin1String("\r\n")))
    text.chop(2);
  else if (text.endsWith(u'\n') || text.endsWith(u'\r'))
    text.chop(1);
  // The pair comes first in the pattern, otherwise CR LF would be split twice and give an extra
  // empty line.
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  return text.split(lineBreak).join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

// Blanks, line breaks and other control characters at both ends removed.
QString TrimControls(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && text.at(start).unicode() <= u' ') ++start;
  while (end > start && text.at(end - 1).unicode() <= u' ') --end;
  return text.mid(start, end - start);
}

void WriteText(const QString& path, const QString& text, int codePage) {
  // An empty text has no lines, so the file then holds just the mark, or nothing where the
  // encoding has none.
  const QString error =
      WriteFileSafely(path, ByteOrderMarkFor(codePage) + Encode(AsLines(text), codePage));
  if (!error.isEmpty()) throw TException(error);
}

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw TException(
        QStringLiteral("Cannot read the file \"%1\": %2").arg(path, file.errorString()));
  return file.readAll();
}

}  // namespace

void ExecuteFileOperation(const TPrintServerTriggerAction_FileOperation& action) {
  switch (action.Operation) {
    case foDeleteFile:
      if (::unlink(QFile::encodeName(action.Path).constData()) != 0)
        throw TException(GetLastErrorText());
      break;
    case foEmptyFile:
    case foCreateFile:
      // Both operations write the same thing, so creating a file that already exists replaces its
      // content too.
      WriteText(action.Path, QString(), action.Encoding);
      break;
    case foAppendFile: {
      // The file must exist, since ReadBytes raises otherwise. Trimming keeps blank lines from
      // piling up: "a\r\n\r\n" with "b" appended becomes "a\r\nb\r\n". It also strips blanks at
      // the start of the existing text.
      const QString existing = TrimControls(Decode(ReadBytes(action.Path), action.Encoding));
      WriteText(action.Path, existing + QLatin1String("\r\n") + action.Content, action.Encoding);
      break;
    }
    case foRewriteFile:
      WriteText(action.Path, action.Content, action.Encoding);
      break;
    case foCopyFile: {
      // The encoding plays no part in a copy; marks and line breaks arrive as they are.
      const QString error = WriteFileSafely(action.PathTo, ReadBytes(action.Path));
      if (!error.isEmpty()) throw TException(error);
      break;
    }
    case foNone:
      break;
  }
}

}  // namespace kp
