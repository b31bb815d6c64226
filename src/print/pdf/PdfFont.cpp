/*
 * Reads the raw tables of a TrueType font for embedding in a PDF and writes subsets that hold only
 * the outlines in use. TPdfFont::Of serves fonts from a cache shared by all threads; on a miss
 * FromTables builds the font and Read checks the tables and takes the metrics. AddGlyph marks a
 * glyph with the parts it is composed of, and Subset writes a font file from those marks. Glyph
 * numbers stay the same in the subset, so text encoded with them needs no change. The methods
 * after Read rely on the sizes it has checked.
 */
#include "print/pdf/PdfFont.h"

#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QtEndian>

#include <algorithm>
#include <mutex>
#include <shared_mutex>

namespace kp {

namespace {

// The tables a TrueType font in a PDF needs; those after 'prep' are optional.
const char* const kCopiedTables[] = {"head", "hhea", "maxp", "cvt ", "fpgm", "prep"};

// Font tables are big-endian. A read past the end gives 0, so code that must tell a missing field
// from a zero has to check the table's size first.
unsigned U16(const QByteArray& table, unsigned at) {
  if (at + 2 > static_cast<unsigned>(table.size())) return 0;
  return qFromBigEndian<quint16>(table.constData() + at);
}
// The cast brings the sign back: 0xFF38 reads as 65336 and becomes -200.
int S16(const QByteArray& table, unsigned at) { return static_cast<qint16>(U16(table, at)); }
unsigned U32(const QByteArray& table, unsigned at) {
  if (at + 4 > static_cast<unsigned>(table.size())) return 0;
  return qFromBigEndian<quint32>(table.constData() + at);
}
void Put16(QByteArray& out, unsigned value) {
  out += static_cast<char>((value >> 8) & 0xFF);
  out += static_cast<char>(value & 0xFF);
}
void Put32(QByteArray& out, unsigned value) {
  Put16(out, value >> 16);
  Put16(out, value & 0xFFFF);
}
void Set16(QByteArray& table, unsigned at, unsigned value) {
  if (at + 2 > static_cast<unsigned>(table.size())) return;
  qToBigEndian<quint16>(static_cast<quint16>(value), table.data() + at);
}

// Adds the table as big-endian 32-bit words, wrapping on overflow, with a short last word filled
// up with zeros: the bytes 00 00 00 01 02 give 1 + 0x02000000.
unsigned CheckSum(const QByteArray& table) {
  unsigned sum = 0;
  for (qsizetype at = 0; at < table.size(); at += 4) {
    unsigned word = 0;
    for (int k = 0; k < 4; ++k)
      word = (word << 8) | (at + k < table.size() ? static_cast<unsigned char>(table[at + k]) : 0);
    sum += word;
  }
  return sum;
}

// Composite glyph flags.
constexpr unsigned kArgsAreWords = 0x0001;
constexpr unsigned kHaveScale = 0x0008;
constexpr unsigned kMoreComponents = 0x0020;
constexpr unsigned kHaveXYScale = 0x0040;
constexpr unsigned kHaveTwoByTwo = 0x0080;
// Composites nest a few levels at most in real fonts.
constexpr std::size_t kMaxComponentDepth = 8;

// Read on every page of every drawing thread, written once a font.
std::shared_mutex gFontsLock;
// Access needs gFontsLock, shared for a lookup and exclusive for an insertion. A stored null is an
// answer too: that font cannot be embedded.
QHash<QByteArray, std::shared_ptr<const TPdfFont>>& Fonts() {
  static QHash<QByteArray, std::shared_ptr<const TPdfFont>> fonts;
  return fonts;
}

// A PostScript name of the family and style: letters and digits only.
QByteArray PostScriptName(const QRawFont& font) {
  // The family "DejaVu Sans" with the style "Bold" becomes DejaVuSans-Bold.
  QByteArray name;
  const QString text = font.familyName() + u'-' + font.styleName();
  for (const QChar c : text)
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
        c == u'-')
      name += static_cast<char>(c.unicode());
  return name.isEmpty() ? QByteArray("Font") : name;
}

}  // namespace

std::shared_ptr<const TPdfFont> TPdfFont::Of(const QRawFont& font) {
  if (!font.isValid()) return nullptr;
  // Fonts of one family and style differ in their 'head' (dates, checksum, revision).
  const QByteArray head = font.fontTable("head");
  // The zero bytes keep the parts apart: family "Ab" with style "c" must not share a key with
  // family "A" and style "bc".
  const QByteArray key = font.familyName().toUtf8() + '\0' + font.styleName().toUtf8() + '\0' +
                         QByteArray::number(font.weight()) + '\0' +
                         QByteArray::number(static_cast<int>(font.style())) + '\0' + head;
  {
    // The shared lock ends with this block, because it cannot be turned into the exclusive one
    // below. The font is then made without a lock, and other threads can go on looking up theirs.
    std::shared_lock lock(gFontsLock);
    if (const auto it = Fonts().constFind(key); it != Fonts().constEnd()) return *it;
  }
  std::map<QByteArray, QByteArray> tables;
  for (const char* tag : kCopiedTables) tables[tag] = font.fontTable(tag);
  for (const char* tag : {"glyf", "loca", "hmtx", "OS/2"}) tables[tag] = font.fontTable(tag);
  auto made =
      FromTables(PostScriptName(font), std::move(tables), font.style() != QFont::StyleNormal);
  std::lock_guard lock(gFontsLock);
  // A thread that made the font meanwhile made the one every page uses: one font, one subset.
  if (const auto it = Fonts().constFind(key); it != Fonts().constEnd()) return *it;
  // A font that cannot be embedded is remembered too: its pages go to the other writer.
  return *Fonts().insert(key, std::move(made));
}

std::shared_ptr<const TPdfFont> TPdfFont::FromTables(const QByteArray& name,
                                                     std::map<QByteArray, QByteArray> tables,
                                                     bool italic) {
  auto font = std::shared_ptr<TPdfFont>(new TPdfFont);
  font->tables_ = std::move(tables);
  font->name_ = name;
  font->italic_ = italic;
  // The font is handed out only after its tables have passed, and as const, so threads can share
  // it without a lock.
  if (!font->Read()) return nullptr;
  return font;
}

bool TPdfFont::Read() {
  // The [] operator adds an empty entry for a missing table. The size checks then reject it where
  // it is required, and the at() calls of the other methods find their keys.
  const QByteArray& head = tables_["head"];
  const QByteArray& hhea = tables_["hhea"];
  const QByteArray& maxp = tables_["maxp"];
  const QByteArray& loca = tables_["loca"];
  const QByteArray& hmtx = tables_["hmtx"];
  // These sizes cover the fields read below, such as the two bytes at 34 in 'hhea', so none of
  // them silently reads as 0.
  if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || tables_["glyf"].isEmpty())
    return false;
  if (U32(head, 12) != 0x5F0F3CF5) return false;  // the magic number
  unitsPerEm_ = static_cast<int>(U16(head, 18));
  // Also keeps the divisions by this value away from zero.
  if (unitsPerEm_ < 16 || unitsPerEm_ > 16384) return false;
  longOffsets_ = S16(head, 50) == 1;
  glyphCount_ = static_cast<int>(U16(maxp, 4));
  hMetricCount_ = static_cast<int>(U16(hhea, 34));
  if (glyphCount_ < 1 || hMetricCount_ < 1 || hMetricCount_ > glyphCount_) return false;
  if (hmtx.size() < hMetricCount_ * 4) return false;
  // 'loca' has one offset more than there are glyphs, because each glyph ends where the next
  // begins: 100 glyphs with short offsets need 202 bytes.
  if (loca.size() < (glyphCount_ + 1) * (longOffsets_ ? 4 : 2)) return false;
  // PDF measures glyphs in thousandths of the em: with 2048 units per em, 1024 units become 500.
  const double scale = 1000.0 / unitsPerEm_;
  bbox_ = QRectF(QPointF(S16(head, 36) * scale, S16(head, 38) * scale),
                 QPointF(S16(head, 40) * scale, S16(head, 42) * scale));
  // The face's own weight and slant, which the font engine makes up when asked for more.
  const QByteArray& os2 = tables_["OS/2"];
  const unsigned macStyle = U16(head, 44);
  // The weight class in 'OS/2' decides when the table is long enough to have it; otherwise the
  // bold bit of 'head' does.
  boldFace_ = os2.size() >= 6 ? U16(os2, 4) >= 600 : (macStyle & 1) != 0;
  italicFace_ = (macStyle & 2) != 0 || (os2.size() >= 64 && (U16(os2, 62) & 0x201) != 0);
  ascent_ = S16(hhea, 4) * scale;
  descent_ = S16(hhea, 6) * scale;
  return true;
}

bool TPdfFont::GlyphRange(unsigned glyph, unsigned& begin, unsigned& end) const {
  if (glyph >= static_cast<unsigned>(glyphCount_)) return false;
  const QByteArray& loca = tables_.at("loca");
  if (longOffsets_) {
    begin = U32(loca, glyph * 4);
    end = U32(loca, glyph * 4 + 4);
  } else {
    // Short offsets are stored halved, so a stored 150 is byte 300.
    begin = U16(loca, glyph * 2) * 2;
    end = U16(loca, glyph * 2 + 2) * 2;
  }
  return begin <= end && end <= static_cast<unsigned>(tables_.at("glyf").size());
}

bool TPdfFont::AddGlyph(unsigned glyph, std::vector<bool>& glyphs) const {
  // Makes room for every glyph of the font, so that a number accepted by GlyphRange is a valid
  // index below.
  if (glyphs.size() < static_cast<std::size_t>(glyphCount_))
    glyphs.resize(static_cast<std::size_t>(glyphCount_));
  std::vector<unsigned> path;
  return AddGlyph(glyph, glyphs, path);
}

bool TPdfFont::AddGlyph(unsigned glyph, std::vector<bool>& glyphs,
                        std::vector<unsigned>& path) const {
  unsigned begin = 0;
  unsigned end = 0;
  // A glyph made of itself, or nested past what fonts do, is odd data.
  if (path.size() > kMaxComponentDepth || !GlyphRange(glyph, begin, end) ||
      std::find(path.begin(), path.end(), glyph) != path.end())
    return false;
  // Must come after the search in the path: a glyph that contains itself is already marked, and
  // would pass as good if the marks were looked at first.
  if (glyphs[glyph]) return true;
  glyphs[glyph] = true;
  if (begin == end) return true;  // no outline: a space
  const QByteArray& glyf = tables_.at("glyf");
  // An outline starts with 10 bytes: the contour count, negative for a composite, and the four
  // values of its box.
  if (end - begin < 10) return false;
  if (S16(glyf, begin) >= 0) return true;  // a simple glyph
  path.push_back(glyph);
  unsigned at = begin + 10;
  for (;;) {
    if (at + 4 > end) return false;
    const unsigned flags = U16(glyf, at);
    const unsigned component = U16(glyf, at + 2);
    // A component is its flags and glyph number, two arguments and perhaps a transformation. Flags
    // of 0x0029 mean word arguments, one scale and more to follow, so the record takes 4 + 4 + 2 =
    // 10 bytes.
    at += 4 + ((flags & kArgsAreWords) ? 4 : 2);
    if (flags & kHaveScale)
      at += 2;
    else if (flags & kHaveXYScale)
      at += 4;
    else if (flags & kHaveTwoByTwo)
      at += 8;
    if (at > end || !AddGlyph(component, glyphs, path)) return false;
    if (!(flags & kMoreComponents)) break;
  }
  // Takes the glyph off again, so that one component may occur several times side by side; only
  // nesting inside itself is refused. The failing returns skip this, since they end the whole
  // search.
  path.pop_back();
  return true;
}

// True when the font asks for bold or a slant that the face lacks, so that its embedded outlines
// alone would not show it.
bool TPdfFont::MakesUpStyleOf(const QFont& font) const {
  return (font.weight() >= QFont::Bold && !boldFace_) ||
         (font.style() != QFont::StyleNormal && !italicFace_);
}

double TPdfFont::Width(unsigned glyph) const {
  // Glyphs past the full metrics share the last width: with three metrics, glyph 7 takes the one
  // at index 2.
  const unsigned metric = std::min(glyph, static_cast<unsigned>(hMetricCount_ - 1));
  return U16(tables_.at("hmtx"), metric * 4) * 1000.0 / unitsPerEm_;
}

QByteArray TPdfFont::Subset(const std::vector<bool>& glyphs) const {
  const auto used = [&](unsigned glyph) { return glyph < glyphs.size() && glyphs[glyph]; };
  const QByteArray& glyf = tables_.at("glyf");
  const QByteArray& hmtx = tables_.at("hmtx");
  std::map<QByteArray, QByteArray> out;
  QByteArray& newGlyf = out["glyf"];
  QByteArray& newLoca = out["loca"];
  QByteArray& newHmtx = out["hmtx"];
  for (unsigned glyph = 0; glyph < static_cast<unsigned>(glyphCount_); ++glyph) {
    // Written before the glyph's data, so a glyph left out gets the same offset as the next one,
    // which means no outline.
    Put32(newLoca, static_cast<unsigned>(newGlyf.size()));
    unsigned begin = 0;
    unsigned end = 0;
    // Glyph 0 (the missing glyph) stays, as readers expect.
    if ((used(glyph) || glyph == 0) && GlyphRange(glyph, begin, end)) {
      // The padding keeps offsets on multiples of four: an outline of 13 bytes takes 16.
      newGlyf += glyf.mid(begin, end - begin);
      while (newGlyf.size() % 4 != 0) newGlyf += '\0';
    }
    const bool keep = used(glyph) || glyph == 0;
    if (glyph < static_cast<unsigned>(hMetricCount_)) {
      Put16(newHmtx, keep ? U16(hmtx, glyph * 4) : 0);
      Put16(newHmtx, keep ? U16(hmtx, glyph * 4 + 2) : 0);
    } else {
      // Behind the full metrics of four bytes each, 'hmtx' has only a two-byte bearing per glyph:
      // with three metrics, glyph 5 is at 3 * 4 + 2 * 2 = 16.
      const unsigned at = static_cast<unsigned>(hMetricCount_) * 4 +
                          (glyph - static_cast<unsigned>(hMetricCount_)) * 2;
      Put16(newHmtx, keep ? U16(hmtx, at) : 0);
    }
  }
  Put32(newLoca, static_cast<unsigned>(newGlyf.size()));
  for (const char* tag : kCopiedTables) {
    const auto it = tables_.find(tag);
    if (it != tables_.end() && !it->second.isEmpty()) out[tag] = it->second;
  }
  // Changed before the directory is written, since the checksum there must be that of the changed
  // table. Writing detaches this copy, so the font's own 'head' stays as it was.
  QByteArray& head = out["head"];
  Set16(head, 8, 0);  // checkSumAdjustment, left at zero
  Set16(head, 10, 0);
  Set16(head, 50, 1);  // long offsets in 'loca'

  // The header gives the largest power of two within the table count for a binary search: nine
  // tables give 8 and log2 3, hence 128, 3 and 16.
  const unsigned count = static_cast<unsigned>(out.size());
  unsigned power = 1;
  unsigned log2 = 0;
  while (power * 2 <= count) {
    power *= 2;
    ++log2;
  }
  QByteArray file;
  Put32(file, 0x00010000);
  Put16(file, count);
  Put16(file, power * 16);
  Put16(file, log2);
  Put16(file, count * 16 - power * 16);
  // Table data starts behind the 12-byte header and 16 bytes for each directory entry, at 156 with
  // nine tables.
  unsigned offset = 12 + count * 16;
  QByteArray data;
  // std::map keeps the tags sorted, as the directory must be.
  for (const auto& [tag, table] : out) {
    file += tag.leftJustified(4, ' ', true);
    Put32(file, CheckSum(table));
    Put32(file, offset + static_cast<unsigned>(data.size()));
    // The length is without the padding added below, while the next table's offset includes it.
    Put32(file, static_cast<unsigned>(table.size()));
    data += table;
    while (data.size() % 4 != 0) data += '\0';
  }
  return file + data;
}

}  // namespace kp
