/*
 * Loads the parts of an .xlsx package into a workbook, running each XML part through a small
 * handler that tracks its place in flags. Read drives the order: relationships lead to the
 * workbook part, then theme, styles and shared strings are gathered, and then the wanted sheets
 * hand their cells to the read context one at a time. Later steps look up what earlier ones
 * stored: a cell finds its text by position in the string table and learns from the styles whether
 * its number is a date. Pictures follow the cells of a sheet, and only when the workbook is not
 * virtual.
 */
#include "platform/spreadsheet/XlsxReader.h"

#include "foundation/ZipReader.h"
#include "platform/spreadsheet/CellReference.h"
#include "platform/spreadsheet/ReadContext.h"
#include "platform/spreadsheet/XmlPushParser.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstring>

namespace kp {

namespace {

// Attributes such as r:id are looked up by namespace, since the prefix is the file's own choice.
// Files in the strict variant of the format use the second URI, so each lookup tries this one
// first and then the other.
constexpr std::string_view kOfficeDocumentRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kStrictOfficeDocumentRel =
    "http://purl.oclc.org/ooxml/officeDocument/relationships";
// Days between the 1904 and the 1900 date systems.
constexpr double k1904Offset = 1462;

// Default colours of the legacy palette ("indexed" colours).
constexpr quint32 kIndexedColors[64] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
// Null gives an empty string, so an attribute lookup can be passed straight in.
QString Utf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// Reads the leading integer and ignores what follows it, so "12.5" gives 12. Null, text without a
// number and a value beyond int give the fallback. Leading spaces are skipped by hand because
// from_chars does not skip them.
int ToInt(const char* text, int fallback = 0) {
  if (!text) return fallback;
  int value = fallback;
  const char* end = text + std::strlen(text);
  while (text < end && *text == ' ') ++text;
  if (std::from_chars(text, end, value).ec != std::errc()) return fallback;
  return value;
}

// Does not depend on the locale: the decimal separator is a point. from_chars accepts neither
// leading blanks nor a plus sign, so both are stepped over first. On failure the value keeps what
// the caller put in it.
bool ToDouble(std::string_view text, double& value) {
  size_t a = 0;
  while (a < text.size() && (text[a] == ' ' || text[a] == '\n' || text[a] == '\t')) ++a;
  size_t b = text.size();
  while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\n' || text[b - 1] == '\t')) --b;
  if (a < b && text[a] == '+') ++a;
  return a < b && std::from_chars(text.data() + a, text.data() + b, value).ec == std::errc();
}

// Boolean attributes of fonts: absent or val="1"/"true" is on.
bool FlagOn(const char** attributes) {
  const char* val = TXmlHandler::Attribute(attributes, "val");
  return !val || (std::strcmp(val, "0") != 0 && std::strcmp(val, "false") != 0);
}

// "B12" without any checks beyond the letters and digits; false when malformed.
bool ParseRef(const char* text, int& row, int& col) {
  if (!text) return false;
  int c = 0;
  const char* p = text;
  for (; (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'); ++p) {
    // Letters count in base 26 without a zero: "AB" gives 1, then 1 * 26 + 2 = 28, which is column
    // 27 from 0. Or-ing 0x20 makes a capital small. The limit is checked after each letter, so a
    // long run of letters ends early instead of overflowing.
    c = c * 26 + ((*p | 0x20) - 'a' + 1);
    if (c > kMaxSheetColumns) return false;
  }
  if (p == text) return false;
  if (*p == '$') ++p;
  int r = 0;
  const char* digits = p;
  for (; *p >= '0' && *p <= '9'; ++p) {
    r = r * 10 + (*p - '0');
    if (r > kMaxSheetRows) return false;
  }
  if (p == digits || *p != 0 || r < 1) return false;
  // The outputs are set only after the whole text has passed, so a failed call leaves them as they
  // were. "B12" gives row 11 and column 1.
  row = r - 1;
  col = c - 1;
  return true;
}

// Targets are relative to the folder of the part that owns the relationship; a leading slash means
// the package root. From "xl/worksheets/sheet1.xml", the target "../drawings/drawing1.xml" drops
// "worksheets" and gives "xl/drawings/drawing1.xml". A ".." at the root is ignored. Zip entry
// names have no leading slash, so the result has none either.
QString ResolveTarget(const QString& sourcePart, const QString& target) {
  if (target.startsWith('/')) return target.mid(1);
  const qsizetype slash = sourcePart.lastIndexOf('/');
  QStringList parts = slash < 0 ? QStringList() : sourcePart.left(slash).split('/');
  for (const QString& piece : target.split('/')) {
    if (piece == "..") {
      if (!parts.isEmpty()) parts.removeLast();
    } else if (piece != "." && !piece.isEmpty()) {
      parts << piece;
    }
  }
  return parts.join('/');
}

// The relationships part of a package part: "xl/workbook.xml" has "xl/_rels/workbook.xml.rels".
QString RelsPartOf(const QString& part) {
  // An empty part stands for the package itself: lastIndexOf gives -1, both pieces are empty, and
  // the result is "_rels/.rels".
  const qsizetype slash = part.lastIndexOf('/');
  return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
         QStringLiteral(".rels");
}

struct TRelationship {
  QString type;  // the last segment of the type URI ("worksheet", "image", ...)
  // As written in the file; it needs ResolveTarget with the owning part before it names a zip
  // entry.
  QString target;
};

class TRelsHandler : public TXmlHandler {
 public:
  QHash<QString, TRelationship> byId;
  void StartElement(std::string_view, std::string_view local, const char** a) override {
    if (local != "Relationship") return;
    const char* mode = Attribute(a, "TargetMode");
    // External targets lie outside the package and cannot be read from the zip. Dropping them here
    // makes a linked picture look like one without a relationship, which ReadImages skips.
    if (mode && std::strcmp(mode, "External") == 0) return;
    QString type = Utf8(Attribute(a, "Type"));
    // Keeping the last segment alone gives the same word for the transitional and the strict URI
    // of a type.
    type = type.mid(type.lastIndexOf('/') + 1);
    byId.insert(Utf8(Attribute(a, "Id")), {type, Utf8(Attribute(a, "Target"))});
  }
  void EndElement(std::string_view, std::string_view) override {}
};

// A part without relationships gives an empty map. The parse result is not passed on, so to
// callers a relationship that could not be read is simply absent.
QHash<QString, TRelationship> ReadRels(const TZipReader& zip, const QString& part) {
  TRelsHandler handler;
  const QString rels = RelsPartOf(part);
  if (zip.Contains(rels)) TXmlPushParser::ParseEntry(zip, rels, handler);
  return handler.byId;
}

// Gives a resolved part name, or an empty string when there is no such relationship. The hash has
// no fixed order, so this suits types that occur once for a part, such as styles or theme.
QString TargetOfType(const QHash<QString, TRelationship>& rels, const QString& part,
                     const QString& type) {
  for (const TRelationship& rel : rels)
    if (rel.type == type) return ResolveTarget(part, rel.target);
  return {};
}

struct TSheetEntry {
  QString name;
  QString relId;
};

// Keeps the sheets in document order. That order becomes their index in the book, and activeTab
// counts in it too.
class TWorkbookPartHandler : public TXmlHandler {
 public:
  std::vector<TSheetEntry> sheets;
  bool date1904 = false;
  int activeTab = 0;
  void StartElement(std::string_view, std::string_view local, const char** a) override {
    if (local == "sheet") {
      const char* id = Attribute(a, "id", kOfficeDocumentRel);
      if (!id) id = Attribute(a, "id", kStrictOfficeDocumentRel);
      sheets.push_back({Utf8(Attribute(a, "name")), Utf8(id)});
    } else if (local == "workbookPr") {
      const char* v = Attribute(a, "date1904");
      date1904 = v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0);
    } else if (local == "workbookView" && !seenView_) {
      // A workbook may have several windows; the first one decides the active tab.
      seenView_ = true;
      activeTab = ToInt(Attribute(a, "activeTab"));
    }
  }
  void EndElement(std::string_view, std::string_view) override {}

 private:
  bool seenView_ = false;
};

// Theme colours in the order the theme index uses: light 1, dark 1, light 2, dark 2, accents
// 1 to 6, hyperlink, followed hyperlink (the file stores dark before light).
class TThemeHandler : public TXmlHandler {
 public:
  std::vector<quint32> colors;
  void StartElement(std::string_view, std::string_view local, const char** a) override {
    if (local == "clrScheme") inScheme_ = true;
    // Colour elements also occur in other places of a theme, such as fills and effects, so they
    // count only inside the scheme.
    if (!inScheme_) return;
    if (local == "srgbClr") {
      Take(Attribute(a, "val"));
    } else if (local == "sysClr") {
      // For a system colour val holds a name, while lastClr holds the RGB value it had when the
      // file was saved.
      Take(Attribute(a, "lastClr"));
    }
  }
  void EndElement(std::string_view, std::string_view local) override {
    if (local == "clrScheme") {
      inScheme_ = false;
      // Swapping within the first two pairs turns dark 1, light 1, dark 2, light 2 into the index
      // order. The second swap touches index 3, so a shorter list stays as read. Nothing after the
      // scheme is needed, hence the stop.
      if (colors.size() >= 4) {
        std::swap(colors[0], colors[1]);
        std::swap(colors[2], colors[3]);
      }
      RequestStop();
    }
  }

 private:
  void Take(const char* hex) {
    if (hex) colors.push_back(QByteArray(hex).toUInt(nullptr, 16) & 0xFFFFFF);
  }
  bool inScheme_ = false;
};

quint32 ApplyTint(quint32 rgb, double tint) {
  if (tint == 0) return rgb;
  QColor color(static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
               static_cast<int>(rgb & 0xFF));
  float h = 0, s = 0, l = 0;
  color.getHslF(&h, &s, &l);
  l = tint < 0 ? static_cast<float>(l * (1.0 + tint)) : static_cast<float>(l * (1.0 - tint) + tint);
  color = QColor::fromHslF(h, s, std::clamp(l, 0.0f, 1.0f));
  return static_cast<quint32>(color.red()) << 16 | static_cast<quint32>(color.green()) << 8 |
         static_cast<quint32>(color.blue());
}

// The first attribute present decides, in the order rgb, theme, indexed. The rgb value may carry
// alpha in front, so the last six digits are taken: "FFFF0000" gives FF0000. An index outside its
// table gives no colour, and so does an element with none of the three. A tint applies to
// whichever source was used.
std::optional<quint32> ParseColor(const char** a, const std::vector<quint32>& theme) {
  std::optional<quint32> rgb;
  if (const char* v = TXmlHandler::Attribute(a, "rgb")) {
    const QByteArray hex(v);
    rgb = hex.right(6).toUInt(nullptr, 16);
  } else if (const char* t = TXmlHandler::Attribute(a, "theme")) {
    const int index = ToInt(t, -1);
    if (index >= 0 && index < static_cast<int>(theme.size())) rgb = theme[index];
  } else if (const char* i = TXmlHandler::Attribute(a, "indexed")) {
    const int index = ToInt(i, -1);
    if (index >= 0 && index < 64) rgb = kIndexedColors[index];
  }
  if (rgb) {
    if (const char* tint = TXmlHandler::Attribute(a, "tint"))
      rgb = ApplyTint(*rgb, std::atof(tint));
  }
  return rgb;
}

// Reads the children of <font> in styles and of <rPr> in rich text runs.
void ReadFontProperty(std::string_view local, const char** a, TCellFont& font,
                      const std::vector<quint32>& theme) {
  if (local == "b") {
    font.bold = FlagOn(a);
  } else if (local == "i") {
    font.italic = FlagOn(a);
  } else if (local == "strike") {
    font.strikeOut = FlagOn(a);
  } else if (local == "u") {
    const char* val = TXmlHandler::Attribute(a, "val");
    // A u element without val means a single underline, so only "none" turns it off.
    font.underline = !val || std::strcmp(val, "none") != 0;
  } else if (local == "sz") {
    if (const char* v = TXmlHandler::Attribute(a, "val")) font.sizePt = std::atof(v);
  } else if (local == "name" || local == "rFont") {
    font.name = Utf8(TXmlHandler::Attribute(a, "val"));
  } else if (local == "color") {
    font.color = ParseColor(a, theme);
  } else if (local == "vertAlign") {
    // A missing val makes an empty QByteArray, which ends at the baseline like an unknown value.
    const QByteArray v(TXmlHandler::Attribute(a, "val"));
    font.position = v == "superscript" ? TVerticalPosition::vpSuperscript
                    : v == "subscript" ? TVerticalPosition::vpSubscript
                                       : TVerticalPosition::vpBaseline;
  }
}

// Null makes an empty QByteArray, so a missing attribute gives general, as does a value not listed
// here.
THorizontalAlignment ParseAlignment(const char* value) {
  const QByteArray v(value);
  if (v == "left") return THorizontalAlignment::haLeft;
  if (v == "center") return THorizontalAlignment::haCenter;
  if (v == "right") return THorizontalAlignment::haRight;
  if (v == "fill") return THorizontalAlignment::haFill;
  if (v == "justify") return THorizontalAlignment::haJustify;
  if (v == "centerContinuous") return THorizontalAlignment::haCenterAcrossSelection;
  if (v == "distributed") return THorizontalAlignment::haDistributed;
  return THorizontalAlignment::haGeneral;
}

// Collects fonts and cell formats in file order, and Finish hands them to the book after the
// parse. Font elements also occur in differential formats and xf elements in cellStyleXfs, so the
// two flags admit only those inside fonts and cellXfs. The s attribute of a cell is a position in
// cellXfs, so the order of styles_ must not change.
class TStylesHandler : public TXmlHandler {
 public:
  TStylesHandler(TWorkbook& book, const std::vector<quint32>& theme) : book_(book), theme_(theme) {}

  void StartElement(std::string_view, std::string_view local, const char** a) override {
    if (local == "numFmt") {
      // Custom codes stand before cellXfs in the part, so FormatIndex finds them when the first xf
      // arrives.
      codes_.insert(ToInt(Attribute(a, "numFmtId"), -1), Utf8(Attribute(a, "formatCode")));
    } else if (local == "fonts") {
      inFonts_ = true;
    } else if (inFonts_ && local == "font") {
      font_ = TCellFont();
    } else if (inFonts_) {
      ReadFontProperty(local, a, font_, theme_);
    } else if (local == "cellXfs") {
      inCellXfs_ = true;
    } else if (inCellXfs_ && local == "xf") {
      xf_ = TCellStyle();
      const int id = ToInt(Attribute(a, "numFmtId"));
      xf_.formatIndex = FormatIndex(id);
      // Negative ids become 0 here; the upper bound is checked in Finish, once the number of fonts
      // is known.
      xf_.fontIndex = std::max(ToInt(Attribute(a, "fontId")), 0);
    } else if (inCellXfs_ && local == "alignment") {
      xf_.alignment = ParseAlignment(Attribute(a, "horizontal"));
    }
  }
  void EndElement(std::string_view, std::string_view local) override {
    if (local == "fonts") {
      inFonts_ = false;
    } else if (inFonts_ && local == "font") {
      fonts_.push_back(font_);
    } else if (local == "cellXfs") {
      inCellXfs_ = false;
    } else if (inCellXfs_ && local == "xf") {
      styles_.push_back(xf_);
    }
  }

  // Styles refer to fonts by position; fonts come first in the part, but map them at the end.
  void Finish() {
    for (const TCellFont& f : fonts_) book_.AddFont(f);
    for (TCellStyle s : styles_) {
      // With 3 fonts read, the valid ids are 0 to 2; a style with fontId 3 takes font 0.
      if (s.fontIndex >= static_cast<int>(fonts_.size())) s.fontIndex = 0;
      book_.AddStyle(s);
    }
  }

 private:
  // Turns a format id of the file into an index of the book. A code given in the file wins over
  // the built-in one, and an id with neither gives 0. The answer is cached, so a thousand xf
  // elements with the same id add their code once.
  int FormatIndex(int id) {
    if (const auto known = formatIndexById_.find(id); known != formatIndexById_.end())
      return known.value();
    QString code = codes_.value(id);
    if (code.isEmpty()) code = TNumberFormat::BuiltInCode(id);
    const int index = code.isEmpty() ? 0 : book_.AddNumberFormat(code);
    formatIndexById_.insert(id, index);
    return index;
  }

  TWorkbook& book_;
  // Held by reference: the caller's theme must outlive the handler.
  const std::vector<quint32>& theme_;
  QHash<int, QString> codes_;
  QHash<int, int> formatIndexById_;
  std::vector<TCellFont> fonts_;
  std::vector<TCellStyle> styles_;
  TCellFont font_;
  TCellStyle xf_;
  bool inFonts_ = false;
  bool inCellXfs_ = false;
};

// Collects the text and runs of a <si> (shared string) or <is> (inline string) element.
class TStringCollector {
 public:
  explicit TStringCollector(const std::vector<quint32>& theme) : theme_(theme) {}
  // One collector serves many strings and Finish clears nothing, so this must run before each
  // string, or the text and runs of the last one would be carried over.
  void Reset() {
    text_.clear();
    runs_.clear();
    inText_ = false;
    inRun_ = false;
    inProperties_ = false;
    skipDepth_ = 0;
  }
  // Elements inside the string element; phonetic runs are no part of the text.
  void Start(std::string_view local, const char** a) {
    // Counts the depth inside a skipped element, so that its own children are skipped too: rPh
    // makes it 1, a t within makes it 2, and the two end tags in End bring it back to 0. Only then
    // does text count again.
    if (skipDepth_ > 0 || local == "rPh" || local == "phoneticPr") {
      ++skipDepth_;
      return;
    }
    if (local == "r") {
      inRun_ = true;
      // A run begins where the text gathered so far ends; its end is found in Finish from the
      // start of the next run. It has no font unless an rPr element follows.
      runs_.push_back({text_.size(), std::nullopt});
    } else if (local == "rPr" && inRun_) {
      inProperties_ = true;
      runs_.back().font = TCellFont();
    } else if (inProperties_) {
      // The font can be dereferenced because inProperties_ is set only together with giving the
      // last run a font.
      ReadFontProperty(local, a, *runs_.back().font, theme_);
    } else if (local == "t") {
      inText_ = true;
    }
  }
  void End(std::string_view local) {
    if (skipDepth_ > 0) {
      --skipDepth_;
      return;
    }
    if (local == "t") {
      inText_ = false;
    } else if (local == "rPr") {
      inProperties_ = false;
    } else if (local == "r") {
      inRun_ = false;
    }
  }
  void Text(std::string_view text) {
    if (inText_ && skipDepth_ == 0) text_.append(text);
  }
  // The decoded text; runs become a rich text of the workbook when there are any.
  QString Finish(TWorkbook& book, int& richTextIndex) {
    // -1 tells the caller that the string has no runs and hence no rich text.
    richTextIndex = -1;
    if (runs_.empty()) return DecodeXlsxEscapes(Utf8(text_));
    // Run offsets are bytes of UTF-8 so far; turn them into UTF-16 positions of the text.
    QString text;
    std::vector<TRichTextRun> runs;
    // Each run is cut out in bytes and decoded by itself, so its position is measured in the final
    // text. With runs "é" and "ab" the byte starts are 0 and 2, but the second run gets start 1
    // and length 2. Decoding the escapes first also matters, since "_x000D_" shrinks from 7
    // characters to 1.
    for (size_t k = 0; k < runs_.size(); ++k) {
      const size_t from = runs_[k].byteStart;
      const size_t to = k + 1 < runs_.size() ? runs_[k + 1].byteStart : text_.size();
      const QString part = DecodeXlsxEscapes(Utf8(std::string_view(text_).substr(from, to - from)));
      runs.push_back({static_cast<int>(text.size()), static_cast<int>(part.size()), runs_[k].font});
      text += part;
    }
    richTextIndex = book.AddRichText(TRichText(text, std::move(runs)));
    return text;
  }

 private:
  struct TPendingRun {
    size_t byteStart = 0;  // offset into the UTF-8 text collected so far
    std::optional<TCellFont> font;
  };
  const std::vector<quint32>& theme_;
  std::string text_;
  std::vector<TPendingRun> runs_;
  bool inText_ = false;
  bool inRun_ = false;
  bool inProperties_ = false;
  int skipDepth_ = 0;
};

struct TSharedString {
  QString text;
  int richTextIndex = -1;
};

// Cells refer to shared strings by position, so each si element adds exactly one entry, even an
// empty one; leaving one out would shift the texts of the cells after it.
class TSharedStringsHandler : public TXmlHandler {
 public:
  TSharedStringsHandler(TWorkbook& book, const std::vector<quint32>& theme)
      : book_(book), collector_(theme) {}
  std::vector<TSharedString> strings;

  void StartElement(std::string_view, std::string_view local, const char** a) override {
    if (local == "si" && !inItem_) {
      inItem_ = true;
      collector_.Reset();
    } else if (inItem_) {
      collector_.Start(local, a);
    } else if (local == "sst") {
      // The count is just a hint from the file. Capping it at 1 << 22 = 4,194,304 keeps a wrong
      // one from claiming huge memory at once, and the vector still grows past that when the
      // strings are there.
      if (const int count = ToInt(Attribute(a, "uniqueCount")); count > 0)
        strings.reserve(static_cast<size_t>(std::min(count, 1 << 22)));
    }
  }
  void EndElement(std::string_view, std::string_view local) override {
    if (!inItem_) return;
    if (local == "si") {
      inItem_ = false;
      TSharedString s;
      s.text = collector_.Finish(book_, s.richTextIndex);
      strings.push_back(std::move(s));
    } else {
      collector_.End(local);
    }
  }
  void Characters(std::string_view text) override {
    if (inItem_) collector_.Text(text);
  }

 private:
  TWorkbook& book_;
  TStringCollector collector_;
  bool inItem_ = false;
};

// Tries a date with time, then a date alone, which means midnight, then a time alone.
TDateTime XlsxDateToDateTime(const QString& text) {
  QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!dt.isValid()) dt = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
  if (!dt.isValid()) {
    const QTime time = QTime::fromString(text, Qt::ISODateWithMs);
    // A time alone is a fraction of a day: 06:00 is 21,600,000 of 86,400,000 ms and gives 0.25.
    // Text that fits none of the three forms gives 0.
    return time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : 0;
  }
  const QTime t = dt.time();
  return DateTimeFromParts(dt.date().year(), dt.date().month(), dt.date().day(), t.hour(),
                           t.minute(), t.second() + t.msec() / 1000.0);
}

// Gathers one cell at a time and hands it to the context when its c element ends. A virtual
// context gets cells alone: merged ranges and the drawing stand after sheetData in the part, where
// its parse stops.
class TSheetHandler : public TXmlHandler {
 public:
  TSheetHandler(TReadContext& context, int sheet, const std::vector<TSharedString>& strings,
                const std::vector<quint32>& theme)
      : context_(context),
        book_(context.Book()),
        sheet_(sheet),
        strings_(strings),
        collector_(theme) {}
  QString drawingRelId;

  void StartElement(std::string_view, std::string_view local, const char** a) override {
    // Until the is element ends, its children belong to the collector; its text must not be mixed
    // with the value of a v element.
    if (inInline_) {
      collector_.Start(local, a);
      return;
    }
    if (local == "c") {
      StartCell(a);
    } else if (local == "v" && inCell_) {
      inValue_ = true;
      value_.clear();
    } else if (local == "f" && inCell_) {
      hasFormula_ = true;
    } else if (local == "is" && inCell_) {
      inInline_ = true;
      collector_.Reset();
    } else if (local == "row") {
      const int r = ToInt(Attribute(a, "r"), 0);
      // The row number is optional. Without it the row follows the previous one, and the first
      // becomes 0 because row_ starts at -1. Resetting col_ to -1 puts a first cell without a
      // reference in column 0.
      row_ = r > 0 ? r - 1 : row_ + 1;
      col_ = -1;
    } else if (local == "mergeCell" && !context_.IsVirtual()) {
      AddMerge(Attribute(a, "ref"));
    } else if (local == "drawing") {
      // Only noted here: the id has a meaning solely in the sheet's relationships, which
      // ReadImages reads after the parse.
      const char* id = Attribute(a, "id", kOfficeDocumentRel);
      if (!id) id = Attribute(a, "id", kStrictOfficeDocumentRel);
      drawingRelId = Utf8(id);
    }
  }

  void EndElement(std::string_view, std::string_view local) override {
    if (inInline_) {
      if (local == "is") {
        inInline_ = false;
        // The text waits in a field until the c element ends, where the cell's type decides
        // whether it is used.
        inlineText_ = collector_.Finish(book_, inlineRich_);
        hasInline_ = true;
      } else {
        collector_.End(local);
      }
      return;
    }
    if (local == "v") {
      inValue_ = false;
    } else if (local == "c" && inCell_) {
      EndCell();
    } else if (local == "sheetData" && context_.IsVirtual()) {
      RequestStop();  // the rest of a sheet matters only to a kept workbook
    }
  }

  void Characters(std::string_view text) override {
    if (inInline_) {
      collector_.Text(text);
    } else if (inValue_) {
      // Appended because the text of one element may come in several calls.
      value_.append(text);
    }
  }

 private:
  void StartCell(const char** a) {
    inCell_ = true;
    hasFormula_ = false;
    hasInline_ = false;
    inlineRich_ = -1;
    value_.clear();
    int row = row_;
    int col = col_ + 1;
    if (const char* ref = Attribute(a, "r")) {
      // A cell whose reference is missing or cannot be read follows the one before it in the row:
      // after column 4 it takes column 5.
      if (!ParseRef(ref, row, col)) {
        row = row_;
        col = col_ + 1;
      }
    }
    // When no row element came first, the first cell sets the row for later cells without a
    // reference.
    if (row_ < 0) row_ = row;
    col_ = col;
    cellRow_ = row;
    style_ = ToInt(Attribute(a, "s"), 0);
    const char* t = Attribute(a, "t");
    // The type is kept as its first letter, with n for a missing one. "str", the text result of a
    // formula, would clash with "s", an index into the shared strings, so it becomes f.
    type_ = t ? t[0] : 'n';
    if (t && std::strcmp(t, "str") == 0) type_ = 'f';
    if (t && std::strcmp(t, "inlineStr") == 0) type_ = 'i';
  }

  void EndCell() {
    inCell_ = false;
    TCellValue value;
    int rich = -1;
    switch (type_) {
      case 's': {
        const int index = ToInt(value_.c_str(), -1);
        // An index outside the string table leaves the value empty, and the cell is dropped
        // further down.
        if (index >= 0 && index < static_cast<int>(strings_.size())) {
          value = TCellValue::Text(strings_[index].text);
          rich = strings_[index].richTextIndex;
        }
        break;
      }
      case 'i':
        if (hasInline_) {
          value = TCellValue::Text(inlineText_);
          rich = inlineRich_;
        }
        break;
      case 'b':
        if (!value_.empty()) value = TCellValue::Boolean(value_ == "1" || value_ == "true");
        break;
      case 'e':
        if (!value_.empty()) value = TCellValue::Error(Utf8(value_));
        break;
      case 'f':
        value = TCellValue::Text(DecodeXlsxEscapes(Utf8(value_)));
        break;
      case 'd':
        if (!value_.empty()) value = TCellValue::Number(XlsxDateToDateTime(Utf8(value_)), true);
        break;
      default: {
        double number = 0;
        if (ToDouble(value_, number)) {
          // The file stores dates as plain numbers, and only the number format of the cell's style
          // marks them. The styles must therefore be in the book before a sheet is parsed.
          const bool date = book_.NumberFormat(book_.Style(style_).formatIndex).IsDate();
          // Day 0 of the 1904 system is day 1462 of the 1900 system, so dates are moved to the
          // latter. Other numbers must stay as they are.
          if (date && book_.Date1904()) number += k1904Offset;
          value = TCellValue::Number(number, date);
        }
        break;
      }
    }
    // A cell that has a style but no value is not passed on.
    if (value.IsEmpty()) return;
    value.isFormula = hasFormula_;
    // False from the context ends the parse, so the remaining rows are not read in vain.
    if (!context_.AddCell(sheet_, cellRow_, col_, std::move(value), style_, rich)) RequestStop();
  }

  void AddMerge(const char* ref) {
    if (!ref) return;
    const QString text = Utf8(ref);
    const QStringList corners = text.split(':');
    TCellRange range;
    // Without a readable first corner there is no range. If the second is missing or unreadable,
    // the range shrinks to the first cell; both fields are then set again, whatever the failed
    // call left in them.
    if (!ParseCellReference(corners.value(0), range.firstRow, range.firstCol)) return;
    if (corners.size() < 2 || !ParseCellReference(corners.value(1), range.lastRow, range.lastCol)) {
      range.lastRow = range.firstRow;
      range.lastCol = range.firstCol;
    }
    book_.MutableSheet(sheet_).AddMergedRange(range);
  }

  TReadContext& context_;
  TWorkbook& book_;
  const int sheet_;
  const std::vector<TSharedString>& strings_;
  TStringCollector collector_;
  int row_ = -1;
  int col_ = -1;
  // Kept apart from row_, since the cell's own reference decides its row and may differ from that
  // of the row element.
  int cellRow_ = 0;
  int style_ = 0;
  char type_ = 'n';
  bool inCell_ = false;
  bool inValue_ = false;
  bool hasFormula_ = false;
  bool inInline_ = false;
  bool hasInline_ = false;
  int inlineRich_ = -1;
  QString inlineText_;
  std::string value_;
};

struct TPendingXlsxImage {
  QString name;
  QString relId;
  TImageAnchor anchor;
};

// Turns each anchor that shows a picture into one pending image. The position comes as text in
// nested elements, so the handler remembers the corner and the field it is in, and stores the
// number when that field ends.
class TDrawingHandler : public TXmlHandler {
 public:
  std::vector<TPendingXlsxImage> images;

  void StartElement(std::string_view, std::string_view local, const char** a) override {
    if (local == "twoCellAnchor" || local == "oneCellAnchor" || local == "absoluteAnchor") {
      inAnchor_ = true;
      current_ = TPendingXlsxImage();
    } else if (!inAnchor_) {
      return;
    } else if (local == "from" || local == "to") {
      // 1 is the top-left corner and 2 the bottom-right one. At 0, outside both, elements named
      // col or row are ignored.
      corner_ = local == "from" ? 1 : 2;
    } else if (corner_ != 0 &&
               (local == "col" || local == "row" || local == "colOff" || local == "rowOff")) {
      field_ = std::string(local);
      text_.clear();
    } else if (local == "cNvPr" && current_.name.isEmpty()) {
      // The first name and the first picture id found in an anchor are kept, so a group of several
      // pictures yields one image.
      current_.name = Utf8(Attribute(a, "name"));
    } else if (local == "blip" && current_.relId.isEmpty()) {
      const char* id = Attribute(a, "embed", kOfficeDocumentRel);
      if (!id) id = Attribute(a, "embed", kStrictOfficeDocumentRel);
      current_.relId = Utf8(id);
    }
  }
  void EndElement(std::string_view, std::string_view local) override {
    if (!inAnchor_) return;
    if (local == "twoCellAnchor" || local == "oneCellAnchor" || local == "absoluteAnchor") {
      inAnchor_ = false;
      // Anchors of shapes and charts have no picture id and are left out.
      if (!current_.relId.isEmpty()) images.push_back(current_);
    } else if (local == "from" || local == "to") {
      corner_ = 0;
    } else if (!field_.empty() && local == field_) {
      // Offsets are in EMU, 12,700 to a point, so 25400 is two points. Text that is no number
      // gives 0.
      const qint64 value = QByteArray::fromStdString(text_).trimmed().toLongLong();
      TImageAnchor& anchor = current_.anchor;
      const bool from = corner_ == 1;
      if (field_ == "col") (from ? anchor.fromCol : anchor.toCol) = static_cast<int>(value);
      if (field_ == "row") (from ? anchor.fromRow : anchor.toRow) = static_cast<int>(value);
      if (field_ == "colOff") (from ? anchor.fromColOffsetEmu : anchor.toColOffsetEmu) = value;
      if (field_ == "rowOff") (from ? anchor.fromRowOffsetEmu : anchor.toRowOffsetEmu) = value;
      field_.clear();
    }
  }
  void Characters(std::string_view text) override {
    if (!field_.empty()) text_.append(text);
  }

 private:
  bool inAnchor_ = false;
  int corner_ = 0;
  std::string field_;
  std::string text_;
  TPendingXlsxImage current_;
};

// Follows two sets of relationships: the sheet's lead to the drawing part, the drawing's lead to
// the picture files. Ids are local to their part, so "rId1" may mean something else in each, and
// every target is resolved against the part that names it.
void ReadImages(const TZipReader& zip, const QString& sheetPart, const QString& drawingRelId,
                TSheet& sheet) {
  const QHash<QString, TRelationship> sheetRels = ReadRels(zip, sheetPart);
  const auto drawingRel = sheetRels.find(drawingRelId);
  if (drawingRel == sheetRels.end()) return;
  const QString drawingPart = ResolveTarget(sheetPart, drawingRel->target);
  TDrawingHandler handler;
  // Pictures are optional: a drawing that cannot be parsed leaves the sheet without them, and the
  // read goes on. One picture that cannot be read is likewise skipped by itself.
  if (!TXmlPushParser::ParseEntry(zip, drawingPart, handler).IsOk()) return;
  const QHash<QString, TRelationship> drawingRels = ReadRels(zip, drawingPart);
  for (const TPendingXlsxImage& pending : handler.images) {
    const auto rel = drawingRels.find(pending.relId);
    if (rel == drawingRels.end()) continue;
    TSheetImage image;
    image.name = pending.name;
    image.fileName = ResolveTarget(drawingPart, rel->target);
    image.anchor = pending.anchor;
    if (!zip.ReadAll(image.fileName, image.data).IsOk()) continue;
    sheet.AddImage(std::move(image));
  }
}

}  // namespace

QString DecodeXlsxEscapes(const QString& text) {
  // Most texts have no escape, so this check spares them the regular expression.
  if (!text.contains(QLatin1String("_x"))) return text;
  static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
  QString out;
  qsizetype last = 0;
  // Matches do not overlap and the output is not scanned again. In "_x005F_x000D_" the first seven
  // characters become an underscore, and the remaining "x000D_" no longer matches, so the result
  // is the literal text "_x000D_".
  auto it = escape.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(text).mid(last, m.capturedStart() - last);
    // Four hex digits are one UTF-16 unit; a character beyond that range comes as two escapes that
    // form a surrogate pair.
    out += QChar(static_cast<char16_t>(m.captured(1).toUShort(nullptr, 16)));
    last = m.capturedEnd();
  }
  out += QStringView(text).mid(last);
  return out;
}

// The context's book must come without sheets, because the sheet loop uses one index for both the
// book's sheets and the parts listed here. A missing theme, styles or strings part is accepted;
// styles or strings that fail to parse end the read with their error.
TResult TXlsxReader::Read(const TZipReader& zip, TReadContext& context) {
  TResult result;
  TWorkbook& book = context.Book();
  QString workbookPart;
  {
    const QHash<QString, TRelationship> root = ReadRels(zip, QString());
    workbookPart = TargetOfType(root, QString(), QStringLiteral("officeDocument"));
    // The customary name serves when the package relationships do not point to the workbook.
    if (workbookPart.isEmpty()) workbookPart = QStringLiteral("xl/workbook.xml");
  }
  if (!zip.Contains(workbookPart)) {
    result.ErrS = QStringLiteral("The file is no Office Open XML workbook.");
    return result;
  }
  TWorkbookPartHandler workbookHandler;
  result = TXmlPushParser::ParseEntry(zip, workbookPart, workbookHandler);
  if (!result.IsOk()) return result;
  // Must be set before the sheets are parsed, because EndCell asks the book for it.
  book.SetDate1904(workbookHandler.date1904);
  const QHash<QString, TRelationship> rels = ReadRels(zip, workbookPart);

  // The style, string and sheet handlers refer to this vector, so it lives for the whole read.
  // Left empty, it makes theme colours come out unset.
  std::vector<quint32> theme;
  const QString themePart = TargetOfType(rels, workbookPart, QStringLiteral("theme"));
  if (!themePart.isEmpty() && zip.Contains(themePart)) {
    TThemeHandler themeHandler;
    // A theme that fails to parse does not end the read; the colours gathered up to then are used.
    TXmlPushParser::ParseEntry(zip, themePart, themeHandler);
    theme = themeHandler.colors;
  }
  const QString stylesPart = TargetOfType(rels, workbookPart, QStringLiteral("styles"));
  if (!stylesPart.isEmpty() && zip.Contains(stylesPart)) {
    TStylesHandler stylesHandler(book, theme);
    result = TXmlPushParser::ParseEntry(zip, stylesPart, stylesHandler);
    if (!result.IsOk()) return result;
    // The parse alone leaves fonts and styles in the handler; this call brings them into the book.
    stylesHandler.Finish();
  }
  std::vector<TSharedString> strings;
  const QString stringsPart = TargetOfType(rels, workbookPart, QStringLiteral("sharedStrings"));
  if (!stringsPart.isEmpty() && zip.Contains(stringsPart)) {
    TSharedStringsHandler stringsHandler(book, theme);
    result = TXmlPushParser::ParseEntry(zip, stringsPart, stringsHandler);
    if (!result.IsOk()) return result;
    strings = std::move(stringsHandler.strings);
  }

  std::vector<QString> sheetParts;
  for (const TSheetEntry& entry : workbookHandler.sheets) {
    book.AddSheet(entry.name);
    const auto rel = rels.find(entry.relId);
    // An entry without a relationship still gets an empty name, so that sheetParts keeps the same
    // index as the book's sheets. The loop below passes over it, and the sheet stays empty.
    sheetParts.push_back(rel == rels.end() ? QString() : ResolveTarget(workbookPart, rel->target));
  }
  book.SetActiveSheet(workbookHandler.activeTab);
  // The sheets exist by name but hold no cells yet. If the context declines, the result is a
  // success, since each failure above has already returned.
  if (!context.ChooseSheets()) return result;

  for (int index = 0; index < book.SheetCount() && !context.Stopped(); ++index) {
    const QString& part = sheetParts[index];
    if (!context.WantsSheet(index) || part.isEmpty() || !zip.Contains(part)) continue;
    TSheetHandler sheetHandler(context, index, strings, theme);
    result = TXmlPushParser::ParseEntry(zip, part, sheetHandler);
    if (!result.IsOk()) return result;
    // Comes after the parse because the drawing's id is known only then.
    if (!context.IsVirtual() && !sheetHandler.drawingRelId.isEmpty())
      ReadImages(zip, part, sheetHandler.drawingRelId, book.MutableSheet(index));
  }
  return result;
}

}  // namespace kp
