#include "print/outputs/ImagesPdfWriter.h"

#include "print/pdf/PdfSyntax.h"

#include <QCryptographicHash>
#include <QHash>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUuid>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace kp {

namespace {

// What the merge of parts writes at once, at least, of the texts it makes piece by piece.
constexpr qsizetype kWriteChunk = 1 << 16;

}  // namespace

TImagesPdfWriter::TImagesPdfWriter(QIODevice& device, const TPdfDocumentInfo& info)
    : fOut(device), fInfo(info) {}

QString TImagesPdfWriter::AddPage(double widthPt, double heightPt, const QByteArray& jpeg,
                                  const QSize& pixels, const QRectF& placement) {
  if (jpeg.isEmpty() || pixels.isEmpty()) return QStringLiteral("The page picture is empty.");
  const int image = fOut.BeginObject();
  fOut.WriteStream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(pixels.width()) +
                       " /Height " + QByteArray::number(pixels.height()) +
                       " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                   jpeg);

  const QByteArray drawing = "q\n" + PdfNumber(placement.width()) + " 0 0 " +
                             PdfNumber(placement.height()) + ' ' + PdfNumber(placement.left()) +
                             ' ' + PdfNumber(placement.top()) + " cm\n/Im1 Do\nQ\n";
  const QByteArray packed = PdfDeflate(drawing);
  const int contents = fOut.BeginObject();
  fOut.WriteStream("/Filter /FlateDecode", packed);

  const int page = fOut.BeginObject();
  fOut.Write("<< /Type /Page /Parent " +
             TPdfObjectWriter::Reference(TPdfObjectWriter::kPagesObject) + " /MediaBox [0 0 " +
             PdfNumber(widthPt) + ' ' + PdfNumber(heightPt) + "] /Resources << /XObject << /Im1 " +
             QByteArray::number(image) + " 0 R >> /ProcSet [/PDF /ImageC] >> /Contents " +
             QByteArray::number(contents) + " 0 R >>\nendobj\n");
  fOut.AddPage(page);
  return fOut.Failure();
}

QString TImagesPdfWriter::Finish() { return fOut.Finish(fInfo); }

namespace {

// Bytes of a PDF read at random: a finished document in memory or in a file.
class TPdfSource {
 public:
  virtual ~TPdfSource() = default;
  virtual qint64 Size() const = 0;
  // Up to length bytes from the offset; fewer at the end.
  virtual QByteArray Read(qint64 at, qint64 length) const = 0;
};

class TPdfBytes : public TPdfSource {
 public:
  explicit TPdfBytes(const QByteArray& pdf) : fPdf(pdf) {}
  qint64 Size() const override { return fPdf.size(); }
  QByteArray Read(qint64 at, qint64 length) const override { return fPdf.mid(at, length); }

 private:
  const QByteArray& fPdf;
};

// Reads a window of the file at a time: the objects of a merged part are read one after the
// other, most of them small, and a seek and a read each would cost two system calls an object.
// The PDF is the file's first size bytes, or the whole file.
class TPdfFile : public TPdfSource {
 public:
  explicit TPdfFile(QIODevice& file, qint64 size = -1)
      : fFile(file), fSize(size >= 0 ? size : file.size()) {}
  qint64 Size() const override { return fSize; }
  QByteArray Read(qint64 at, qint64 length) const override {
    length = std::min(length, fSize - at);
    if (at < 0 || length <= 0) return {};
    if (at < fWindowStart || at + length > fWindowStart + fWindow.size()) {
      // A window that ends before the PDF does holds the whole range asked for.
      fWindow.clear();
      fWindowStart = at;
      if (!fFile.seek(at)) return {};
      fWindow = fFile.read(std::min(std::max(length, kWindow), fSize - at));
    }
    return fWindow.mid(at - fWindowStart, length);
  }

 private:
  static constexpr qint64 kWindow = 1 << 16;
  QIODevice& fFile;
  const qint64 fSize;
  mutable QByteArray fWindow;
  mutable qint64 fWindowStart = 0;
};

bool IsPdfSpace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// Reads whitespace-separated words of a PDF from an offset on, a block at a time.
class TPdfWords {
 public:
  TPdfWords(const TPdfSource& source, qint64 at) : fSource(source), fBlockStart(at) {}

  // The next word; empty at the end.
  QByteArray Next() {
    while (Fill() && IsPdfSpace(fBlock[fPos])) ++fPos;
    QByteArray word;
    while (Fill() && !IsPdfSpace(fBlock[fPos])) word += fBlock[fPos++];
    return word;
  }
  qint64 Offset() const { return fBlockStart + fPos; }

 private:
  static constexpr qint64 kBlock = 1 << 16;
  // Whether a byte is there to read at fPos.
  bool Fill() {
    if (fPos < fBlock.size()) return true;
    fBlockStart += fBlock.size();
    fBlock = fSource.Read(fBlockStart, kBlock);
    fPos = 0;
    return !fBlock.isEmpty();
  }

  const TPdfSource& fSource;
  qint64 fBlockStart;
  QByteArray fBlock;
  qsizetype fPos = 0;
};

// What an update appended to a PDF takes over from the last trailer, and where the objects lie.
struct TPdfIndex {
  int size = 0;
  QByteArray root;              // "n g R"
  QByteArray info;              // "n g R", or empty
  QByteArray previous;          // the offset of the last cross-reference section
  std::vector<qint64> offsets;  // of object n at n; -1 when not in use
};

// The value after a key of a trailer's dictionary ("/Size" → "12", "/Root" → "1 0 R").
QByteArray TrailerValue(const QByteArray& trailer, const QByteArray& key, bool reference) {
  static const QRegularExpression number(QStringLiteral("^\\s*(\\d+)"));
  static const QRegularExpression ref(QStringLiteral("^\\s*(\\d+\\s+\\d+\\s+R)"));
  qsizetype at = 0;
  while ((at = trailer.indexOf(key, at)) >= 0) {
    at += key.size();
    // "/Size" is not "/SizeX".
    if (at < trailer.size() && QChar::isLetterOrNumber(trailer[at])) continue;
    const QRegularExpressionMatch m =
        (reference ? ref : number).match(QString::fromLatin1(trailer.mid(at, 40)));
    if (m.hasMatch()) return m.captured(1).toLatin1();
  }
  return {};
}

// Reads the trailer and the cross-reference tables (classic tables, following /Prev); error
// text.
QString ReadIndex(const TPdfSource& pdf, TPdfIndex& index) {
  const QString noTable = QStringLiteral("The PDF has no cross-reference table to add to.");
  const qint64 size = pdf.Size();
  const qint64 tailStart = std::max<qint64>(0, size - 1024);
  const QByteArray tail = pdf.Read(tailStart, size - tailStart);
  const qsizetype startxref = tail.lastIndexOf("startxref");
  if (startxref < 0) return noTable;
  index.previous = TrailerValue(tail.mid(startxref), "startxref", false);
  if (index.previous.isEmpty()) return QStringLiteral("The PDF's trailer cannot be read.");

  qint64 section = index.previous.toLongLong();
  bool newest = true;
  for (int sections = 0; section >= 0 && sections < 4096; ++sections) {
    if (section >= size) return QStringLiteral("The PDF's trailer cannot be read.");
    TPdfWords words(pdf, section);
    if (words.Next() != "xref") return noTable;
    QByteArray word = words.Next();
    while (word != "trailer") {
      bool okFirst = false, okCount = false;
      const qint64 first = word.toLongLong(&okFirst);
      const qint64 count = words.Next().toLongLong(&okCount);
      if (!okFirst || !okCount || first < 0 || count < 0 || first + count > 10000000)
        return QStringLiteral("The PDF's cross-reference table cannot be read.");
      if (static_cast<qint64>(index.offsets.size()) < first + count)
        index.offsets.resize(static_cast<std::size_t>(first + count), -2);
      for (qint64 n = first; n < first + count; ++n) {
        const QByteArray offset = words.Next();
        words.Next();  // generation
        const QByteArray kind = words.Next();
        if (kind != "n" && kind != "f")
          return QStringLiteral("The PDF's cross-reference table cannot be read.");
        // A newer section's entry stands.
        qint64& entry = index.offsets[static_cast<std::size_t>(n)];
        if (entry == -2) entry = kind == "n" ? offset.toLongLong() : -1;
      }
      word = words.Next();
    }
    // The dictionary runs to "startxref" or the next object.
    const QByteArray trailer = pdf.Read(words.Offset(), 4096);
    const qsizetype end = trailer.indexOf("startxref");
    const QByteArray dictionary = end < 0 ? trailer : trailer.left(end);
    if (newest) {
      index.size = TrailerValue(dictionary, "/Size", false).toInt();
      index.root = TrailerValue(dictionary, "/Root", true);
      index.info = TrailerValue(dictionary, "/Info", true);
      if (index.size <= 0 || index.root.isEmpty())
        return QStringLiteral("The PDF's trailer cannot be read.");
      newest = false;
    }
    const QByteArray previous = TrailerValue(dictionary, "/Prev", false);
    section = previous.isEmpty() ? -1 : previous.toLongLong();
  }
  if (static_cast<qint64>(index.offsets.size()) < index.size)
    index.offsets.resize(static_cast<std::size_t>(index.size), -1);
  for (qint64& offset : index.offsets)
    if (offset == -2) offset = -1;
  return {};
}

// The body of object n of generation 0 (between "obj" and "endobj"); empty when there is none.
QByteArray ObjectBody(const TPdfSource& pdf, const TPdfIndex& index, int n) {
  if (n < 0 || n >= static_cast<int>(index.offsets.size())) return {};
  const qint64 at = index.offsets[static_cast<std::size_t>(n)];
  if (at < 0) return {};
  const QByteArray head = QByteArray::number(n) + " 0 obj";
  QByteArray text;
  for (qint64 length = 4096; length <= pdf.Size() * 2 + 4096; length *= 4) {
    text = pdf.Read(at, length);
    if (!text.startsWith(head)) return {};
    const qsizetype end = text.indexOf("endobj", head.size());
    if (end >= 0) return text.mid(head.size(), end - head.size());
    if (text.size() < length) return {};
  }
  return {};
}

// The kids of a PDF's page tree in order, and the tree's object; error text.
QString PageObjects(const TPdfSource& pdf, const TPdfIndex& index, int& tree, QList<int>& pages) {
  static const QRegularExpression treeReference(QStringLiteral("/Pages\\s+(\\d+)\\s+0\\s+R"));
  static const QRegularExpression kidsArray(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"));
  static const QRegularExpression reference(QStringLiteral("(\\d+)\\s+0\\s+R"));
  const QString catalog =
      QString::fromLatin1(ObjectBody(pdf, index, index.root.split(' ')[0].toInt()));
  const QRegularExpressionMatch pagesMatch = treeReference.match(catalog);
  if (!pagesMatch.hasMatch()) return QStringLiteral("The PDF has no page tree.");
  tree = pagesMatch.captured(1).toInt();
  const QString body = QString::fromLatin1(ObjectBody(pdf, index, tree));
  const QRegularExpressionMatch kids = kidsArray.match(body);
  if (!kids.hasMatch()) return QStringLiteral("The PDF's page tree has no pages.");
  for (auto it = reference.globalMatch(kids.captured(1)); it.hasNext();)
    pages << it.next().captured(1).toInt();
  return {};
}

// Gives a page dictionary's media box the exact size, keeping its top-left corner: QPdfWriter
// places the drawing from the rounded page's top edge. False when it has no media box.
bool SetExactMediaBox(QByteArray& dictionary, const QSizeF& size) {
  const QByteArray key = "/MediaBox";
  const qsizetype at = dictionary.indexOf(key);
  if (at < 0) return false;
  qsizetype open = at + key.size();
  while (open < dictionary.size() && IsPdfSpace(dictionary[open])) ++open;
  if (open >= dictionary.size() || dictionary[open] != '[') return false;
  const qsizetype close = dictionary.indexOf(']', open);
  if (close < 0) return false;
  const QList<QByteArray> words =
      dictionary.mid(open + 1, close - open - 1).simplified().split(' ');
  if (words.size() != 4) return false;
  double box[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    box[i] = words[i].toDouble(&ok);
    if (!ok) return false;
  }
  const double left = box[0];
  const double top = box[3];
  const QByteArray exact = "/MediaBox [" + PdfNumber(left) + ' ' + PdfNumber(top - size.height()) +
                           ' ' + PdfNumber(left + size.width()) + ' ' + PdfNumber(top) + ']';
  dictionary.replace(at, close + 1 - at, exact);
  return true;
}

// The update that gives the pages their exact sizes (when sizes are given) and the document the
// information (when given), to be appended to the PDF as it is. Error text.
QString MakePdfUpdate(const TPdfSource& pdf, const QList<QSizeF>* pageSizesPt,
                      const TPdfDocumentInfo* info, QByteArray& update) {
  TPdfIndex index;
  QString error = ReadIndex(pdf, index);
  if (!error.isEmpty()) return error;
  const qint64 pdfSize = pdf.Size();
  update = pdf.Read(pdfSize - 1, 1) == "\n" ? QByteArray() : QByteArray("\n");
  const auto offset = [&] { return pdfSize + update.size(); };
  QByteArray table;

  if (pageSizesPt) {
    int tree = 0;
    QList<int> pageObjects;
    error = PageObjects(pdf, index, tree, pageObjects);
    if (!error.isEmpty()) return error;
    if (pageObjects.size() != pageSizesPt->size())
      return QStringLiteral("The PDF has %1 pages, not %2.")
          .arg(pageObjects.size())
          .arg(pageSizesPt->size());
    for (qsizetype i = 0; i < pageObjects.size(); ++i) {
      QByteArray body = ObjectBody(pdf, index, pageObjects[i]);
      if (!SetExactMediaBox(body, (*pageSizesPt)[i]))
        return QStringLiteral("A page of the PDF has no media box.");
      const QByteArray n = QByteArray::number(pageObjects[i]);
      table += n + " 1\n" + PdfXrefEntry(offset());
      update += n + " 0 obj" + body + "endobj\n";
    }
  }

  int size = index.size;
  QByteArray infoReference = index.info;
  if (info) {
    // The earlier information dictionary gives way to this one.
    const QByteArray object = QByteArray::number(size);
    table += object + " 1\n" + PdfXrefEntry(offset());
    update += object + " 0 obj\n" + PdfInfoDictionary(*info) + "\nendobj\n";
    infoReference = object + " 0 R";
    ++size;
  }
  const qint64 xref = offset();
  update += "xref\n" + table + "trailer\n<< /Size " + QByteArray::number(size) + " /Root " +
            index.root + (infoReference.isEmpty() ? QByteArray() : " /Info " + infoReference) +
            " /Prev " + index.previous + " >>\nstartxref\n" + QByteArray::number(xref) +
            "\n%%EOF\n";
  return {};
}

}  // namespace

QString AddPdfDocumentInfo(QByteArray& pdf, const TPdfDocumentInfo& info) {
  QByteArray update;
  const QString error = MakePdfUpdate(TPdfBytes(pdf), nullptr, &info, update);
  if (error.isEmpty()) pdf += update;
  return error;
}

QString SetPdfPageSizes(QByteArray& pdf, const QList<QSizeF>& pageSizesPt) {
  QByteArray update;
  const QString error = MakePdfUpdate(TPdfBytes(pdf), &pageSizesPt, nullptr, update);
  if (error.isEmpty()) pdf += update;
  return error;
}

namespace {

// The object's dictionary part (before a stream) with its references ("n g R", not followed by
// a letter) numbered anew; scanned by hand, as it runs for every object of a merged document.
QByteArray Renumbered(const QByteArray& head, const std::function<int(int)>& number) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  const qsizetype size = head.size();
  const char* text = head.constData();
  // The end of the run of characters of the kind from at on.
  const auto skip = [&](qsizetype at, const auto& kind) {
    while (at < size && kind(text[at])) ++at;
    return at;
  };
  QByteArray result;
  result.reserve(size + 16);
  qsizetype last = 0;
  qsizetype at = 0;
  while (at < size) {
    if (!digit(text[at])) {
      ++at;
      continue;
    }
    const qsizetype firstEnd = skip(at, digit);
    const qsizetype secondAt = skip(firstEnd, space);
    const qsizetype secondEnd = skip(secondAt, digit);
    const qsizetype markAt = skip(secondEnd, space);
    const bool reference = secondAt > firstEnd && secondEnd > secondAt && markAt > secondEnd &&
                           markAt < size && text[markAt] == 'R' &&
                           (markAt + 1 == size || !letter(text[markAt + 1]));
    if (!reference) {
      // A reference may still begin at the next run of digits.
      at = firstEnd;
      continue;
    }
    result.append(text + last, at - last);
    result.append(QByteArray::number(number(QByteArray(text + at, firstEnd - at).toInt())));
    result.append(text + firstEnd, markAt + 1 - firstEnd);
    last = at = markAt + 1;
  }
  result.append(text + last, size - last);
  return result;
}

}  // namespace

struct TPdfPartsMerge::TState {
  explicit TState(QIODevice& device) : out(device) {}

  // Appends to the output; a failed write stays the output's failure.
  void Write(const QByteArray& bytes) {
    if (!failed && out.write(bytes) != bytes.size()) failed = true;
    offset += bytes.size();
  }

  QIODevice& out;
  std::mutex lock;
  qint64 offset = 0;
  bool failed = false;
  // 1 is the catalogue, 2 the page tree; each segment's objects follow under numbers of their
  // own, their cross-reference entries at their place in the entries' file.
  qint64 numbers = 3;
  QTemporaryFile entries;
  QString entriesError;
  // The page tree's kids ("n 0 R ") of the pages 0 .. kidsWritten - 1 go to a file of their own
  // in page order; the pages added after a page not added yet wait here, their object numbers
  // by page.
  QTemporaryFile kids;
  int kidsWritten = 0;
  std::map<int, int> waiting;
  QByteArray kidsText;

  // Takes the page's object in; the kids that follow on the ones written go on. Error text.
  QString AddKid(int ordinal, int object) {
    if (ordinal < 0) return QStringLiteral("A page of the PDF has no place in it.");
    if (ordinal < kidsWritten || !waiting.emplace(ordinal, object).second)
      return QStringLiteral("The page %1 of the PDF is there twice.").arg(ordinal + 1);
    for (auto next = waiting.begin(); next != waiting.end() && next->first == kidsWritten;
         next = waiting.erase(next), ++kidsWritten)
      kidsText += QByteArray::number(next->second) + " 0 R ";
    return kidsText.size() >= kWriteChunk ? WriteKids() : QString();
  }
  QString WriteKids() {
    const bool written = kids.write(kidsText) == kidsText.size();
    kidsText.clear();
    return written ? QString()
                   : QStringLiteral("The PDF could not be written: ") + kids.errorString();
  }
};

TPdfPartsMerge::TPdfPartsMerge(QIODevice& out) : state_(std::make_unique<TState>(out)) {
  state_->Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  for (QTemporaryFile* file : {&state_->entries, &state_->kids})
    if (state_->entriesError.isEmpty() && !file->open())
      state_->entriesError = QStringLiteral("The PDF could not be written: ") + file->errorString();
}

TPdfPartsMerge::~TPdfPartsMerge() = default;

QString TPdfPartsMerge::Add(QIODevice& part, qint64 size, const std::vector<TPage>& pages) {
  if (pages.empty()) return {};
  TState& s = *state_;
  const TPdfFile pdf(part, size);
  TPdfIndex index;
  QString error = ReadIndex(pdf, index);
  int tree = 0;
  QList<int> pageObjects;
  if (error.isEmpty()) error = PageObjects(pdf, index, tree, pageObjects);
  if (!error.isEmpty()) return error;
  if (pageObjects.size() != static_cast<qsizetype>(pages.size()))
    return QStringLiteral("A part of the PDF has %1 pages, not %2.")
        .arg(pageObjects.size())
        .arg(pages.size());
  const int root = index.root.split(' ')[0].toInt();
  const int infoObject = index.info.isEmpty() ? -1 : index.info.split(' ')[0].toInt();
  // The segment's numbers first .. first + its table's size - 1; its own 0 is no object.
  qint64 first = 0;
  {
    std::lock_guard guard(s.lock);
    first = s.numbers;
    s.numbers += static_cast<qint64>(index.offsets.size());
  }
  const int base = static_cast<int>(first) - 1;
  const auto number = [&](int n) { return n == tree ? 2 : base + n; };
  QHash<int, qsizetype> pageOfObject;  // page object → its place in pages
  for (qsizetype i = 0; i < pageObjects.size(); ++i) pageOfObject.insert(pageObjects[i], i);
  // Each object runs to the next one, or to the cross-reference table.
  std::vector<std::pair<qint64, int>> starts;
  for (std::size_t n = 0; n < index.offsets.size(); ++n)
    if (index.offsets[n] >= 0) starts.emplace_back(index.offsets[n], static_cast<int>(n));
  std::sort(starts.begin(), starts.end());
  const qint64 tableAt = index.previous.toLongLong();

  // The objects are renumbered here and written a chunk at a time: a chunk's place in the
  // output is known once it is written, beside other segments' chunks.
  std::vector<qint64> offsets(index.offsets.size(), -1);
  QByteArray chunk;
  std::vector<std::pair<std::size_t, qint64>> chunkObjects;  // entry, offset in the chunk
  const auto flush = [&] {
    if (chunk.isEmpty()) return;
    std::lock_guard guard(s.lock);
    const qint64 at = s.offset;
    s.Write(chunk);
    for (const auto& [entry, inChunk] : chunkObjects) offsets[entry] = at + inChunk;
    chunk.clear();
    chunkObjects.clear();
  };
  const QString unreadable = QStringLiteral("An object of a part of the PDF cannot be read.");
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const auto [at, n] = starts[i];
    if (n == root || n == tree || n == infoObject) continue;
    const qint64 end = i + 1 < starts.size() ? starts[i + 1].first : tableAt;
    if (end <= at) return unreadable;
    const QByteArray raw = pdf.Read(at, end - at);
    const QByteArray head = QByteArray::number(n) + " 0 obj";
    if (!raw.startsWith(head)) return unreadable;
    qsizetype streamAt = raw.indexOf("stream", head.size());
    if (streamAt < 0) streamAt = raw.size();
    QByteArray dictionary = raw.mid(head.size(), streamAt - head.size());
    if (const auto page = pageOfObject.constFind(n); page != pageOfObject.cend())
      if (!SetExactMediaBox(dictionary, pages[static_cast<std::size_t>(*page)].SizePt))
        return QStringLiteral("A page of the PDF has no media box.");
    const qint64 entry = number(n) - first;
    if (entry < 0 || entry >= static_cast<qint64>(offsets.size())) return unreadable;
    chunkObjects.emplace_back(static_cast<std::size_t>(entry), chunk.size());
    chunk += QByteArray::number(number(n)) + " 0 obj" + Renumbered(dictionary, number);
    chunk.append(raw.constData() + streamAt, raw.size() - streamAt);
    if (chunk.size() >= kWriteChunk) flush();
  }
  flush();

  QByteArray text;
  text.reserve(static_cast<qsizetype>(offsets.size()) * 20);
  for (const qint64 at : offsets)
    text += at >= 0 ? PdfXrefEntry(at) : QByteArray("0000000000 65535 f \n");
  std::lock_guard guard(s.lock);
  if (!s.entries.seek((first - 3) * 20) || s.entries.write(text) != text.size())
    s.entriesError = QStringLiteral("The PDF could not be written: ") + s.entries.errorString();
  for (qsizetype i = 0; i < pageObjects.size(); ++i) {
    error = s.AddKid(pages[static_cast<std::size_t>(i)].Ordinal, number(pageObjects[i]));
    if (!error.isEmpty()) return error;
  }
  return {};
}

QString TPdfPartsMerge::Finish(int pageCount, const TPdfDocumentInfo& info) {
  TState& s = *state_;
  std::lock_guard guard(s.lock);
  if (!s.entriesError.isEmpty()) return s.entriesError;
  const int pages = std::max(s.kidsWritten, s.waiting.empty() ? 0 : s.waiting.rbegin()->first + 1);
  if (pages > pageCount) return QStringLiteral("The PDF has more pages than %1.").arg(pageCount);
  if (s.kidsWritten < pageCount)
    return QStringLiteral("The page %1 of the PDF is missing.").arg(s.kidsWritten + 1);
  if (QString error = s.WriteKids(); !error.isEmpty()) return error;
  // Copies the first bytes of a temporary file to the output.
  const auto copy = [&s](QTemporaryFile& file, qint64 bytes) {
    if (!file.seek(0)) return false;
    for (qint64 left = bytes; !s.failed && left > 0;) {
      const QByteArray piece = file.read(std::min<qint64>(left, kWriteChunk));
      if (piece.isEmpty()) return false;
      left -= piece.size();
      s.Write(piece);
    }
    return true;
  };
  const qint64 catalogAt = s.offset;
  s.Write("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  // The page tree: each page in its place, from the segment that drew it.
  const qint64 treeAt = s.offset;
  s.Write("2 0 obj\n<< /Type /Pages /Kids [");
  if (!copy(s.kids, s.kids.size()))
    return QStringLiteral("The PDF could not be written: ") + s.kids.errorString();
  s.Write("] /Count " + QByteArray::number(pageCount) + " >>\nendobj\n");
  const qint64 infoNumber = s.numbers;
  const qint64 infoAt = s.offset;
  s.Write(QByteArray::number(infoNumber) + " 0 obj\n" + PdfInfoDictionary(info) + "\nendobj\n");

  const qint64 xref = s.offset;
  s.Write("xref\n0 " + QByteArray::number(infoNumber + 1) + "\n0000000000 65535 f \n" +
          PdfXrefEntry(catalogAt) + PdfXrefEntry(treeAt));
  // Every number from 3 on has its entry: each segment wrote all of its own.
  const qint64 entries = (s.numbers - 3) * 20;
  if (s.entries.size() != entries || !copy(s.entries, entries))
    return QStringLiteral("The PDF could not be written: ") + s.entries.errorString();
  s.Write(PdfXrefEntry(infoAt));
  s.Write("trailer\n<< /Size " + QByteArray::number(infoNumber + 1) + " /Root 1 0 R /Info " +
          QByteArray::number(infoNumber) + " 0 R >>\nstartxref\n" + QByteArray::number(xref) +
          "\n%%EOF\n");
  return s.failed ? QStringLiteral("The PDF could not be written: ") + s.out.errorString()
                  : QString();
}

QString MakePdfFileUpdate(QIODevice& pdf, const QList<QSizeF>* pageSizesPt,
                          const TPdfDocumentInfo* info, QByteArray& update) {
  return MakePdfUpdate(TPdfFile(pdf), pageSizesPt, info, update);
}

QSizeF ExactPageSizePt(const QPageLayout& layout) {
  const QPageSize page = layout.pageSize();
  const QSizeF defined = page.definitionSize();
  double pointsPerUnit = 0;
  switch (page.definitionUnits()) {
    case QPageSize::Millimeter:
      pointsPerUnit = 72 / 25.4;
      break;
    case QPageSize::Inch:
      pointsPerUnit = 72;
      break;
    case QPageSize::Point:
      pointsPerUnit = 1;
      break;
    default:
      break;
  }
  if (pointsPerUnit == 0 || defined.isEmpty()) return layout.fullRect(QPageLayout::Point).size();
  const QSizeF size = defined * pointsPerUnit;
  return layout.orientation() == QPageLayout::Landscape ? size.transposed() : size;
}

}  // namespace kp
