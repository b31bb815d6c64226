/*
 * Writes recorded pages out as PDF objects, sharing fonts and pictures between them. AddPage
 * writes a page's new pictures, its content and its page object at once, but for a font it merely
 * reserves an object number and merges the glyphs used. Finish then writes each font as one subset
 * under its reserved number and closes the file. Pages must therefore all be added before Finish.
 */
#include "print/pdf/VectorPdfWriter.h"

namespace kp {

namespace {

QByteArray Reference(int object) { return TPdfObjectWriter::Reference(object); }

// The six capitals that name a subset, different for each font of the document.
QByteArray SubsetTag(int index) {
  // The index is written in base 26 with A as zero, last letter lowest: 0 gives AAAAAA, 27 gives
  // AAAABB.
  QByteArray tag(6, 'A');
  for (int k = 5; k >= 0 && index > 0; --k, index /= 26)
    tag[k] = static_cast<char>('A' + index % 26);
  return tag;
}

QByteArray Hex16(unsigned value) {
  return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}

QByteArray HexText(const QString& text) {
  QByteArray hex;
  // A character outside the basic plane takes two units and so eight digits, the UTF-16 form a
  // ToUnicode map uses.
  for (const QChar c : text) hex += Hex16(c.unicode());
  return hex;
}

// The CMap from the glyph numbers drawn to the texts they stand for.
QByteArray ToUnicode(const std::map<unsigned, QString>& texts) {
  QByteArray cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // Glyphs without text are left out before the blocks are cut, because each block states its
  // number of entries ahead of them.
  std::vector<std::pair<unsigned, QString>> entries;
  for (const auto& [glyph, text] : texts)
    if (!text.isEmpty()) entries.emplace_back(glyph, text);
  // At most 100 entries a block.
  for (std::size_t at = 0; at < entries.size(); at += 100) {
    // 250 entries make blocks of 100, 100 and 50.
    const std::size_t count = std::min<std::size_t>(100, entries.size() - at);
    cmap += QByteArray::number(static_cast<qulonglong>(count)) + " beginbfchar\n";
    for (std::size_t k = at; k < at + count; ++k)
      cmap += '<' + Hex16(entries[k].first) + "> <" + HexText(entries[k].second) + ">\n";
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return cmap;
}

}  // namespace

TVectorPdfWriter::TVectorPdfWriter(QIODevice& device, const TPdfDocumentInfo& info)
    : out_(device), info_(info) {}

int TVectorPdfWriter::ImageObject(const TPdfImage& image) {
  // The key alone decides whether a picture is the same; a known one costs no more than its object
  // number.
  if (const auto it = images_.constFind(image.Key); it != images_.constEnd()) return *it;
  const QByteArray size = " /Width " + QByteArray::number(image.Width) + " /Height " +
                          QByteArray::number(image.Height) + " /BitsPerComponent 8";
  const QByteArray interpolate = image.Interpolate ? " /Interpolate true" : "";
  int mask = 0;
  // The mask is an object of its own and is written first, so that the picture's dictionary can
  // name its number. Zero stands for no mask.
  if (!image.Alpha.isEmpty()) {
    mask = out_.BeginObject();
    out_.WriteStream("/Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceGray" +
                         interpolate + " /Filter /FlateDecode",
                     image.Alpha);
  }
  const int object = out_.BeginObject();
  out_.WriteStream("/Type /XObject /Subtype /Image" + size +
                       (image.Grey ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB") +
                       interpolate + (mask ? " /SMask " + Reference(mask) : QByteArray()) +
                       " /Filter /FlateDecode",
                   image.Samples);
  images_.insert(image.Key, object);
  return object;
}

// The record's Unsupported text is not looked at here; turning to another writer is up to the
// caller.
QString TVectorPdfWriter::AddPage(const TPdfPageRecord& page) {
  QByteArray resources;
  if (!page.Fonts.empty()) {
    resources += " /Font <<";
    for (std::size_t k = 0; k < page.Fonts.size(); ++k) {
      const TPdfFontUse& use = page.Fonts[k];
      std::size_t index = 0;
      while (index < fonts_.size() && fonts_[index].Font != use.Font) ++index;
      // Fonts are matched by pointer, not by name. The number is reserved now, so pages can refer
      // to a font whose final glyph set is not yet known.
      if (index == fonts_.size()) fonts_.push_back({use.Font, out_.NewObject(), {}, {}});
      TFont& font = fonts_[index];
      // The list only grows: a page with a shorter glyph list must not cut off glyphs that earlier
      // pages marked.
      if (font.Glyphs.size() < use.Glyphs.size()) font.Glyphs.resize(use.Glyphs.size());
      for (std::size_t glyph = 0; glyph < use.Glyphs.size(); ++glyph)
        if (use.Glyphs[glyph]) font.Glyphs[glyph] = true;
      // The first text recorded for a glyph stays; later pages do not replace it.
      for (const auto& [glyph, text] : use.Texts) font.Texts.try_emplace(glyph, text);
      // The name is the font's position in this page's record, which the content stream uses. The
      // same font may be /F0 on one page and /F2 on another.
      resources +=
          " /F" + QByteArray::number(static_cast<qulonglong>(k)) + ' ' + Reference(font.Object);
    }
    resources += " >>";
  }
  if (!page.Images.empty()) {
    resources += " /XObject <<";
    // ImageObject may write whole objects to the output, so this has to happen before the page's
    // own objects are begun.
    for (std::size_t k = 0; k < page.Images.size(); ++k)
      resources += " /Im" + QByteArray::number(static_cast<qulonglong>(k)) + ' ' +
                   Reference(ImageObject(*page.Images[k]));
    resources += " >>";
  }
  if (!page.ExtGStates.isEmpty()) resources += " /ExtGState << " + page.ExtGStates + ">>";

  const int contents = out_.BeginObject();
  // The content arrives compressed, so it is written as it is with just the filter named.
  out_.WriteStream("/Filter /FlateDecode", page.Content);
  const int object = out_.BeginObject();
  out_.Write("<< /Type /Page /Parent " + Reference(TPdfObjectWriter::kPagesObject) +
             " /MediaBox [0 0 " + PdfNumber(page.SizePt.width()) + ' ' +
             PdfNumber(page.SizePt.height()) + "] /Resources <<" + resources + " >> /Contents " +
             Reference(contents) + " >>\nendobj\n");
  out_.AddPage(object);
  return out_.Failure();
}

// Writes the chain from the inside out: font file, descriptor, CID font, text map, and last the
// Type0 font that the pages refer to. Each object can thus name the numbers of those before it.
void TVectorPdfWriter::WriteFont(const TFont& font, int index) {
  const TPdfFont& data = *font.Font;
  // The tagged name has to be the same in the descriptor and both font dictionaries.
  const QByteArray name = SubsetTag(index) + '+' + data.Name();
  const QByteArray file = PdfDeflate(data.Subset(font.Glyphs), 6);
  const int fontFile = out_.BeginObject();
  out_.WriteStream("/Filter /FlateDecode", file);
  const QRectF box = data.BoundingBox();
  const int descriptor = out_.BeginObject();
  out_.Write("<< /Type /FontDescriptor /FontName /" + name + " /Flags " +
             QByteArray(data.Italic() ? "68" : "4") + " /FontBBox [" + PdfNumber(box.left()) + ' ' +
             PdfNumber(box.top()) + ' ' + PdfNumber(box.right()) + ' ' + PdfNumber(box.bottom()) +
             "] /ItalicAngle " + QByteArray(data.Italic() ? "-12" : "0") + " /Ascent " +
             PdfNumber(data.Ascent()) + " /Descent " + PdfNumber(data.Descent()) + " /CapHeight " +
             PdfNumber(data.Ascent()) + " /StemV 80 /FontFile2 " + Reference(fontFile) +
             " >>\nendobj\n");
  // Only glyphs in use get a width, each in its own array, such as "12 [500] 15 [610] ".
  QByteArray widths;
  for (std::size_t glyph = 0; glyph < font.Glyphs.size(); ++glyph)
    if (font.Glyphs[glyph])
      widths += QByteArray::number(static_cast<qulonglong>(glyph)) + " [" +
                PdfNumber(data.Width(static_cast<unsigned>(glyph))) + "] ";
  const int cidFont = out_.BeginObject();
  // The identity mapping means that codes in the content, keys in /W and glyphs in the subset file
  // are the same numbers, so the subset must keep the font's glyph numbering.
  out_.Write("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
             " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
             " /FontDescriptor " +
             Reference(descriptor) + " /CIDToGIDMap /Identity /W [" + widths + "] >>\nendobj\n");
  const int toUnicode = out_.BeginObject();
  out_.WriteStream("/Filter /FlateDecode", PdfDeflate(ToUnicode(font.Texts), 6));
  // Fills the number reserved in AddPage.
  out_.BeginObject(font.Object);
  out_.Write("<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
             " /Encoding /Identity-H /DescendantFonts [" + Reference(cidFont) + "] /ToUnicode " +
             Reference(toUnicode) + " >>\nendobj\n");
}

QString TVectorPdfWriter::Finish() {
  // The fonts go first, since closing the file writes the table that holds their offsets. The
  // position in the list makes the subset tag unique.
  for (std::size_t k = 0; k < fonts_.size(); ++k) WriteFont(fonts_[k], static_cast<int>(k));
  return out_.Finish(info_);
}

}  // namespace kp
