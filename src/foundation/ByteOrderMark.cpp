/*
 * Recognises, writes and strips the marks of three Unicode encodings. DetectByteOrderMark compares
 * the input with what ByteOrderMarkFor gives for each of them, and DecodeByByteOrderMark picks its
 * decoder by the code page found, so a further encoding needs an entry in all three functions.
 */
#include "foundation/ByteOrderMark.h"

#include <QStringConverter>
#include <QStringDecoder>

namespace kp {

namespace {

constexpr int kUtf8 = 65001;
constexpr int kUtf16LE = 1200;
constexpr int kUtf16BE = 1201;

}  // namespace

QByteArray Utf8ByteOrderMark() { return QByteArrayLiteral("\xEF\xBB\xBF"); }

QByteArray ByteOrderMarkFor(int codePage) {
  switch (codePage) {
    case kUtf8:
      return Utf8ByteOrderMark();
    case kUtf16LE:
      return QByteArrayLiteral("\xFF\xFE");
    case kUtf16BE:
      return QByteArrayLiteral("\xFE\xFF");
    default:
      return {};
  }
}

int DetectByteOrderMark(const QByteArray& bytes, int& length) {
  // Only code pages that have a mark may stand in this list: an empty mark would match any input.
  for (const int codePage : {kUtf8, kUtf16LE, kUtf16BE}) {
    const QByteArray mark = ByteOrderMarkFor(codePage);
    if (bytes.startsWith(mark)) {
      length = static_cast<int>(mark.size());
      return codePage;
    }
  }
  length = 0;
  return 0;
}

bool StripUtf8ByteOrderMark(QByteArray& bytes) {
  if (!bytes.startsWith(Utf8ByteOrderMark())) return false;
  bytes.remove(0, Utf8ByteOrderMark().size());
  return true;
}

std::optional<QString> DecodeByByteOrderMark(const QByteArray& bytes) {
  int length = 0;
  switch (DetectByteOrderMark(bytes, length)) {
    case kUtf8:
      return QString::fromUtf8(bytes.mid(length));
    case kUtf16LE:
      return QStringDecoder(QStringConverter::Utf16LE)(bytes.mid(length));
    case kUtf16BE:
      return QStringDecoder(QStringConverter::Utf16BE)(bytes.mid(length));
    default:
      return std::nullopt;
  }
}

QString WithoutByteOrderMark(const QString& text) {
  // The test for empty comes first because front() needs a character. One mark goes at most; a
  // second stays.
  return !text.isEmpty() && IsByteOrderMark(text.front()) ? text.mid(1) : text;
}

}  // namespace kp
