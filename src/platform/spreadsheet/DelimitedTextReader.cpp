#include "platform/spreadsheet/DelimitedTextReader.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/CodePages.h"
#include "platform/spreadsheet/CellReference.h"
#include "platform/spreadsheet/ReadContext.h"

#include <QBuffer>
#include <QStringDecoder>

#include <algorithm>
#include <utility>

namespace kp {

namespace {

constexpr int kUtf8 = 65001;
constexpr int kUtf16LE = 1200;
constexpr int kUtf16BE = 1201;

// The encoding the options and a byte-order mark at the start choose, and the mark's length
// when it is to be skipped (0 otherwise).
int ChosenCodePage(const QByteArray& head, const TDelimitedTextOptions& options, int& skip) {
  const int codePage = options.codePage <= 0 ? kUtf8 : options.codePage;
  const int marked = DetectByteOrderMark(head, skip);
  if (marked != 0 && (options.detectByteOrderMark || marked == codePage)) return marked;
  skip = 0;
  return codePage;
}

// The text of the input in pieces, each ending where a decoder of the whole input would be
// back in its initial state (after an ASCII byte in UTF-8, after a 16-bit unit that is no high
// surrogate in UTF-16): the pieces join to exactly what decoding the whole input gives. A
// mark-like character at the start of a later piece is text, as it is inside a whole decode.
class TTextPieces {
 public:
  TTextPieces(QIODevice& input, int codePage, qint64 blockBytes)
      : input_(input), codePage_(codePage), blockBytes_(std::max<qint64>(blockBytes, 16)) {}

  // The next piece; last is set with the final one.
  QString Next(bool& last) {
    last = false;
    if (codePage_ != kUtf8 && codePage_ != kUtf16LE && codePage_ != kUtf16BE) {
      last = true;
      return CodePageToUnicode(input_.readAll(), codePage_);
    }
    while (!atEnd_) {
      const QByteArray block = input_.read(blockBytes_);
      if (block.isEmpty()) {
        atEnd_ = true;
        break;
      }
      pending_.append(block);
      const qsizetype cut = CutPosition();
      if (cut > 0) {
        const QByteArray bytes = pending_.left(cut);
        pending_.remove(0, cut);
        return DecodePiece(bytes);
      }
    }
    last = true;
    const QByteArray bytes = std::exchange(pending_, QByteArray());
    return DecodePiece(bytes);
  }

 private:
  qsizetype CutPosition() const {
    const auto* data = reinterpret_cast<const uchar*>(pending_.constData());
    if (codePage_ == kUtf8) {
      for (qsizetype i = pending_.size() - 1; i >= 0; --i)
        if (data[i] < 0x80) return i + 1;
      return 0;
    }
    for (qsizetype unit = pending_.size() / 2 - 1; unit >= 0; --unit) {
      const uchar high = codePage_ == kUtf16LE ? data[unit * 2 + 1] : data[unit * 2];
      if (high < 0xD8 || high > 0xDB) return (unit + 1) * 2;
    }
    return 0;
  }

  QString DecodePiece(const QByteArray& bytes) {
    // The first piece is decoded as a whole input is (a leading mark dropped), later ones keep
    // a leading U+FEFF.
    const bool first = std::exchange(first_, false);
    if (codePage_ == kUtf8) {
      QStringDecoder decoder(
          QStringConverter::Utf8,
          first ? QStringConverter::Flag::Stateless
                : QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
      return decoder.decode(bytes);
    }
    QStringDecoder decoder(
        codePage_ == kUtf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
        first ? QStringConverter::Flag::Default : QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
  }

  QIODevice& input_;
  const int codePage_;
  const qint64 blockBytes_;
  QByteArray pending_;
  bool atEnd_ = false;
  bool first_ = true;
};

}  // namespace

TResult TDelimitedTextReader::Decode(const QByteArray& bytes, const TDelimitedTextOptions& options,
                                     QString& text) {
  TResult result;
  int markLength = 0;
  const int codePage = ChosenCodePage(bytes, options, markLength);
  const QByteArray body = bytes.mid(markLength);
  switch (codePage) {
    case kUtf8:
      text = QString::fromUtf8(body);
      break;
    case kUtf16LE:
    case kUtf16BE: {
      QStringDecoder decoder(codePage == kUtf16LE ? QStringConverter::Utf16LE
                                                  : QStringConverter::Utf16BE);
      text = decoder.decode(body);
      break;
    }
    default:
      if (CodePageName(codePage).isEmpty()) {
        result.ErrS = QStringLiteral("The encoding %1 is not known.").arg(codePage);
        return result;
      }
      text = CodePageToUnicode(body, codePage);
      break;
  }
  return result;
}

TResult TDelimitedTextReader::Read(const QByteArray& bytes, const QString& sheetName,
                                   const TDelimitedTextOptions& options, TReadContext& context) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return Read(buffer, sheetName, options, context);
}

TResult TDelimitedTextReader::Read(QIODevice& input, const QString& sheetName,
                                   const TDelimitedTextOptions& options, TReadContext& context) {
  TResult result;
  int markLength = 0;
  const int codePage = ChosenCodePage(input.peek(3), options, markLength);
  if (codePage != kUtf8 && codePage != kUtf16LE && codePage != kUtf16BE &&
      CodePageName(codePage).isEmpty()) {
    result.ErrS = QStringLiteral("The encoding %1 is not known.").arg(codePage);
    return result;
  }
  if (markLength > 0) input.read(markLength);
  context.Book().AddSheet(sheetName);
  if (!context.ChooseSheets()) return result;

  const QChar delimiter = options.delimiter;
  const QChar quote = options.quote;
  const bool quoting = !quote.isNull();
  const bool splitting = !delimiter.isNull();
  int row = 0;
  int col = 0;
  QString field;           // its buffer is reused from field to field
  bool quoted = false;     // inside a quoted part
  bool fieldStart = true;  // nothing of the field read yet
  auto flush = [&]() {
    if (!field.isEmpty() && col < kMaxSheetColumns) {
      // A copy of exactly the field's length: cells are kept, often for every row read.
      if (!context.AddCell(0, row, col, TCellValue::Text(QString(field.constData(), field.size()))))
        return false;
    }
    field.resize(0);
    ++col;
    fieldStart = true;
    return true;
  };

  TTextPieces pieces(input, codePage, options.blockBytes);
  QString carried;  // the end of the last piece that waits for what follows it
  for (bool last = false; !last;) {
    QString text = pieces.Next(last);
    if (!carried.isEmpty()) text.prepend(std::exchange(carried, QString()));
    const qsizetype size = text.size();
    // A quote or a carriage return at the end of a piece is read with the next piece: its
    // meaning depends on the character after it.
    qsizetype n = size;
    if (!last && n > 0 && (text.at(n - 1) == '\r' || (quoting && text.at(n - 1) == quote))) --n;
    qsizetype i = 0;
    for (; i < n; ++i) {
      const QChar c = text.at(i);
      if (quoted) {
        if (c == quote) {
          if (i + 1 < size && text.at(i + 1) == quote) {
            field.append(quote);
            ++i;
          } else {
            quoted = false;
          }
        } else {
          field.append(c);
        }
        continue;
      }
      if (quoting && c == quote && fieldStart) {
        quoted = true;
        fieldStart = false;
      } else if (splitting && c == delimiter) {
        if (!flush()) return result;
      } else if (c == '\r' || c == '\n') {
        if (!flush()) return result;
        if (c == '\r' && i + 1 < size && text.at(i + 1) == '\n') ++i;
        if (++row >= kMaxSheetRows) return result;
        col = 0;
      } else {
        field.append(c);
        fieldStart = false;
      }
    }
    if (i < size) carried = text.mid(i);
  }
  if (!field.isEmpty() || col > 0) flush();
  return result;
}

}  // namespace kp
