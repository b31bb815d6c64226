// A TrueType font as a PDF embeds it: its tables read once per process from the font engine,
// checked as far as the subset needs them, and a subset of the glyphs a document draws.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class QFont;
class QRawFont;

namespace kp {

class TPdfFont {
 public:
  // The font of the raw font, shared by every thread; null when it cannot be embedded as a
  // TrueType font (no 'glyf' table, or tables too short or odd to read).
  static std::shared_ptr<const TPdfFont> Of(const QRawFont& font);
  // The same from the tables themselves (keyed by name); the checks and the subset alike.
  static std::shared_ptr<const TPdfFont> FromTables(const QByteArray& name,
                                                    std::map<QByteArray, QByteArray> tables,
                                                    bool italic);

  // Adds the glyph and the glyphs its outline is made of; false when the glyph's data is odd.
  bool AddGlyph(unsigned glyph, std::vector<bool>& glyphs) const;
  // Whether the font engine draws the font of the request otherwise than the face is: bold or
  // slanted by itself, which a PDF of the face cannot be.
  bool MakesUpStyleOf(const QFont& font) const;
  // The advance of the glyph in thousandths of the em.
  double Width(unsigned glyph) const;
  // A TrueType font holding the glyphs marked (the others empty), glyph numbers kept.
  QByteArray Subset(const std::vector<bool>& glyphs) const;

  int GlyphCount() const { return glyphCount_; }
  const QByteArray& Name() const { return name_; }
  bool Italic() const { return italic_; }
  // In thousandths of the em.
  QRectF BoundingBox() const { return bbox_; }
  double Ascent() const { return ascent_; }
  double Descent() const { return descent_; }

 private:
  bool Read();
  // The glyph's data in 'glyf'; false when its place in 'loca' is odd.
  bool GlyphRange(unsigned glyph, unsigned& begin, unsigned& end) const;
  bool AddGlyph(unsigned glyph, std::vector<bool>& glyphs, std::vector<unsigned>& path) const;

  std::map<QByteArray, QByteArray> tables_;
  QByteArray name_;
  bool italic_ = false;
  bool boldFace_ = false;
  bool italicFace_ = false;
  int glyphCount_ = 0;
  int unitsPerEm_ = 1000;
  int hMetricCount_ = 0;
  bool longOffsets_ = false;
  QRectF bbox_;
  double ascent_ = 0;
  double descent_ = 0;
};

}  // namespace kp
