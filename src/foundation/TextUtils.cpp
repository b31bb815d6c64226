/*
 * Converts, escapes and classifies short texts: padding and cutting, JSON, RTF and HTML forms, hex
 * and Base64 checks, paths and URLs, plus GUID creation and the program's arguments. The functions
 * are independent of each other apart from a few local helpers for hex digits and arguments. Text
 * that a conversion does not apply to mostly comes back unchanged instead of raising an error;
 * HexTextToStream is the one that returns an error text. Apart from the per-thread GUID generator
 * and constant statics, no state is kept between calls.
 */
#include "foundation/TextUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <QUuid>

namespace kp {

namespace {

// Accepts ASCII digits only; -1 marks every other character, so callers must test for it before
// calculating.
int HexDigitValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

bool HasHexPrefix(const QString& text) {
  return text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X');
}

QStringList ProgramArguments() {
  if (QCoreApplication::instance()) return QCoreApplication::arguments();
  // No application object yet: the kernel's copy of argv.
  QFile file(QStringLiteral("/proc/self/cmdline"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray data = file.readAll();
  // The kernel ends each argument with a NUL. Without dropping the last one, split would add an
  // empty argument; empty arguments in between are kept.
  if (data.endsWith('\0')) data.chop(1);
  QStringList result;
  for (const QByteArray& arg : data.split('\0')) result << QString::fromLocal8Bit(arg);
  return result;
}

}  // namespace

QString CapitalizeFirstChar(const QString& text) {
  if (text.isEmpty()) return text;
  QString result = text;
  result[0] = result[0].toUpper();
  return result;
}

// Spaces go as well as CR and LF, in any mixture: "a \r\n" becomes "a". Tabs stay.
QString TrimTrailingLineBreaks(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && (text[end - 1] == u'\r' || text[end - 1] == u'\n' || text[end - 1] == u' '))
    --end;
  return text.left(end);
}

QString DecodeUnicodeEscape(const QString& text) {
  if (text.size() < 6 || text[0] != u'\\' || (text[1] != u'u' && text[1] != u'U')) return text;
  int code = 0;
  for (int i = 2; i < 6; ++i) {
    const int digit = HexDigitValue(text[i]);
    if (digit < 0) return text;
    // For the digits 0041 the code runs 0, 0, 4, 65, which is 'A'.
    code = code * 16 + digit;
  }
  return QString(QChar(static_cast<char16_t>(code)));
}

// Side 0 fills on the right, 1 on the left and 2 on both sides; other values leave the text as it
// is. Only the first character of fill is used, and text that is already long enough is never cut.
QString PadText(const QString& text, int length, const QString& fill, int side) {
  if (length <= 0 || fill.isEmpty() || text.size() >= length) return text;
  const QChar c = fill[0];
  const qsizetype missing = length - text.size();
  switch (side) {
    case 0:
      return text + QString(missing, c);
    case 1:
      return QString(missing, c) + text;
    case 2: {
      // An odd remainder goes to the right: "ab" padded to 5 lacks 3, so 1 goes left and 2 go
      // right.
      const qsizetype left = missing / 2;
      return QString(left, c) + text + QString(missing - left, c);
    }
    default:
      return text;
  }
}

QString SubstringBefore(const QString& text, const QString& separator) {
  // An empty separator would be found at position 0 and give an empty result; it is treated as not
  // found, which returns the whole text.
  const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator);
  return at < 0 ? text : text.left(at);
}

// A missing separator also gives the whole text, so the result alone does not tell whether it was
// found.
QString SubstringAfter(const QString& text, const QString& separator) {
  const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator);
  return at < 0 ? text : text.mid(at + separator.size());
}

QString EscapeJSONText(const QString& text) {
  QString result;
  // An eighth of extra room covers a few escapes without reallocating; text with more of them
  // still grows as needed.
  result.reserve(text.size() + text.size() / 8);
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    switch (u) {
      case '\b':
        result += QLatin1String("\\b");
        break;
      case '\t':
        result += QLatin1String("\\t");
        break;
      case '\n':
        result += QLatin1String("\\n");
        break;
      case '\f':
        result += QLatin1String("\\f");
        break;
      case '\r':
        result += QLatin1String("\\r");
        break;
      case '"':
        result += QLatin1String("\\\"");
        break;
      case '\\':
        result += QLatin1String("\\\\");
        break;
      default:
        if (u < 32 || u >= 128)
          result += QLatin1String("\\u") + QString::number(u, 16).rightJustified(4, u'0').toUpper();
        else
          result += c;
    }
  }
  return result;
}

QString EscapeRTFText(const QString& text) {
  QString result = text;
  // Backslashes must be doubled first; later, the ones added before the braces would be doubled
  // too and the braces would lose their escape.
  result.replace(u'\\', QLatin1String("\\\\"));
  result.replace(u'{', QLatin1String("\\{"));
  result.replace(u'}', QLatin1String("\\}"));
  return result;
}

QString DecodeHTMLEntities(const QString& text) {
  if (!text.contains(u'&')) return text;
  QString result = text;
  // "&amp;" goes last so that "&amp;lt;" yields "&lt;" and not '<'.
  result.replace(QLatin1String("&nbsp;"), QString(QChar(0x00A0)), Qt::CaseInsensitive);
  result.replace(QLatin1String("&lt;"), QLatin1String("<"), Qt::CaseInsensitive);
  result.replace(QLatin1String("&gt;"), QLatin1String(">"), Qt::CaseInsensitive);
  result.replace(QLatin1String("&quot;"), QLatin1String("\""), Qt::CaseInsensitive);
  result.replace(QLatin1String("&apos;"), QLatin1String("'"), Qt::CaseInsensitive);
  result.replace(QLatin1String("&#39;"), QLatin1String("'"), Qt::CaseInsensitive);
  result.replace(QLatin1String("&amp;"), QLatin1String("&"), Qt::CaseInsensitive);
  return result;
}

QString StripTrailingNulls(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text[end - 1] == QChar(0)) --end;
  return text.left(end);
}

QString NormalizeLineBreaks(const QString& text) {
  QString result = text;
  // Existing CR LF pairs are reduced to LF first, otherwise the next step would turn them into CR
  // CR LF. A lone CR is left alone.
  result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  result.replace(u'\n', QLatin1String("\r\n"));
  return result;
}

QString ToForwardSlashes(const QString& text) {
  QString result = text;
  result.replace(u'\\', u'/');
  return result;
}

// Returns what follows the first "base64,", compared with case; text without it is taken to be
// bare data and returned whole.
QString StripDataURIPrefix(const QString& text) {
  static const QLatin1String marker("base64,");
  const qsizetype at = text.indexOf(marker);
  return at < 0 ? text : text.mid(at + marker.size());
}

// A random (version 4) GUID from a generator of the thread's own, seeded once from the system's:
// every label copy makes one, and the system's source is slow when asked for each.
QString NewGUIDText() {
  // One generator per thread means that no lock is needed, and the 256 bits of seed keep the
  // threads' sequences apart.
  thread_local QRandomGenerator64 generator = [] {
    quint32 seed[8];
    QRandomGenerator::system()->fillRange(seed);
    return QRandomGenerator64(seed, 8);
  }();
  quint64 words[2] = {generator.generate64(), generator.generate64()};
  QByteArray bytes(reinterpret_cast<const char*>(words), sizeof words);
  // Sets the version: the high half of byte 6 becomes 4, so 0xFF turns into 0x4F and the third
  // group begins with 4.
  bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);
  // Sets the variant: the top two bits of byte 8 become 10, so the fourth group begins with 8, 9,
  // A or B.
  bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);
  return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces).toUpper();
}

QString GetCommandLineText() {
  const QStringList args = ProgramArguments();
  // Drops the program name. Arguments are joined without quoting, so one that contains blanks can
  // no longer be told from several.
  return args.mid(1).join(u' ').trimmed();
}

bool IsUNCPath(const QString& text) {
  // At least two characters must follow the leading backslashes.
  return text.size() > 3 && text.startsWith(QLatin1String("\\\\"));
}

bool IsURL(const QString& text) {
  const QString t = text.trimmed().toLower();
  return t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://")) ||
         t.startsWith(QLatin1String("ftp://"));
}

bool IsPathRooted(const QString& path) {
  // A NUL cannot be part of a path, so such text is refused before its beginning is looked at.
  if (path.isEmpty() || path.contains(QChar(0))) return false;
  if (path[0] == u'/' || path[0] == u'\\') return true;  // covers UNC paths too
  const char16_t first = path[0].unicode();
  const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
  // A drive letter with a colon is enough: "C:" and "C:name" count as rooted, without a slash.
  return letter && path.size() >= 2 && path[1] == u':';
}

// The prefix is required here, while HexTextToStream accepts digits without it. "0x" alone passes
// as zero bytes.
bool IsHexText(const QString& text) {
  if (!HasHexPrefix(text)) return false;
  const qsizetype digits = text.size() - 2;
  if (digits % 2 != 0) return false;
  for (qsizetype i = 2; i < text.size(); ++i)
    if (HexDigitValue(text[i]) < 0) return false;
  return true;
}

bool IsBase64Text(const QString& text) {
  if (text.isEmpty() || text.size() % 4 != 0) return false;
  int padding = 0;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == '=') {
      // "QQ==" passes with two signs, while "Q===" fails at the third although its length is a
      // multiple of 4.
      if (++padding > 2) return false;
      continue;
    }
    if (padding > 0) return false;  // nothing but '=' after the first '='
    const bool valid = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                       u == '+' || u == '/';
    if (!valid) return false;
  }
  return true;
}

bool IsValidIPv4(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(
      "\\b(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\."
      "(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b"));
  return pattern.isValid() && pattern.match(text).hasMatch();
}

// Looks at the first 12 bytes without using them up, so that the stream can still be handed to a
// decoder.
bool IsWebPStream(QIODevice& stream) {
  if (!stream.isOpen() || !stream.isReadable()) return false;
  QByteArray head;
  if (stream.isSequential()) {
    // A sequential stream cannot seek back, so the bytes are peeked and remain to be read.
    head = stream.peek(12);
  } else {
    // The test looks at the start of the stream wherever the caller stands, then puts the position
    // back.
    const qint64 position = stream.pos();
    if (stream.size() < 12 || !stream.seek(0)) return false;
    head = stream.read(12);
    stream.seek(position);
  }
  // Bytes 4 to 7 hold the RIFF size, which differs between images and is not compared.
  return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
}

// Returns an error text, empty on success. After a bad digit, bytes still holds the pairs
// converted before it, so callers must check the result before using them.
QString HexTextToStream(const QString& text, QByteArray& bytes) {
  bytes.clear();
  const QString hex = HasHexPrefix(text) ? text.mid(2) : text;
  if (hex.size() % 2 != 0) return QStringLiteral("Invalid hex string length");
  bytes.reserve(hex.size() / 2);
  for (qsizetype i = 0; i < hex.size(); i += 2) {
    const int high = HexDigitValue(hex[i]);
    const int low = HexDigitValue(hex[i + 1]);
    if (high < 0 || low < 0)
      return QStringLiteral("Failed to convert hex to binary: '%1' is not a valid hexadecimal byte")
          .arg(hex.mid(i, 2));
    // "1F" gives 1 * 16 + 15 = 31.
    bytes.append(static_cast<char>(high * 16 + low));
  }
  return {};
}

}  // namespace kp
