/*
 * Parses RTF into a QTextDocument in one pass. ReadText clears the document, wraps the parse in
 * one edit block and afterwards sets the tab distance from the host. TParser::Run splits the input
 * into groups, control words, symbols and literals; a stack of groups carries destination and
 * formatting, so closing a brace restores what held before it. Text travels from bytes to fRun to
 * fRuns and enters the document when a paragraph, cell, picture or the end calls InsertRuns.
 * Formatting may change only after FlushRun, because a run takes the format in force when it is
 * flushed.
 */
#include "platform/rtf/RtfReader.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/CodePages.h"
#include "platform/rtf/EnhancedMetafile.h"
#include "platform/rtf/TextHostImpl.h"
#include "platform/rtf/WindowsMetafile.h"

#include <QHash>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextOption>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace kp {

namespace {

// Limits that keep hostile numbers harmless; writers stay far below them.
constexpr int kMaxControlWordLength = 32;
constexpr int kMaxHalfPoints = 3276;    // 1638 points
constexpr int kMaxLengthTwips = 31680;  // 22 inches
constexpr int kMaxTabStops = 32;
constexpr int kMaxUnicodeSkip = 255;

int Clamp(qint64 value, int low, int high) {
  return static_cast<int>(std::clamp<qint64>(value, low, high));
}

// Looks the font's character set up in the table: set 204 gives code page 1251, while set 1 is not
// listed and falls back to the document's code page.
int CodePageOfCharSet(int charSet, int documentCodePage) {
  struct TPair {
    int charSet, codePage;
  };
  static constexpr TPair pairs[] = {{0, 1252},   {77, 10000}, {128, 932},  {129, 949},  {130, 1361},
                                    {134, 936},  {136, 950},  {161, 1253}, {162, 1254}, {163, 1258},
                                    {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},
                                    {238, 1250}, {254, 437},  {255, 850}};
  for (const TPair& pair : pairs)
    if (pair.charSet == charSet) return pair.codePage;
  return documentCodePage;  // the default set, symbol and unknown sets
}

// Tells whether the byte opens a two-byte character in that code page: 0x83 does in 932 and 936,
// but 0xA5 does not in 932, where it stands alone. Other code pages have no lead bytes here.
bool IsDbcsLeadByte(int codePage, uchar byte) {
  switch (codePage) {
    case 932:
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950:
    case 1361:
      return byte >= 0x81 && byte <= 0xFE;
    default:
      return false;
  }
}

// An empty result counts as a failed conversion, so the ANSI code page is tried next and then
// Latin-1, which maps every byte to some character.
QString DecodeBytes(const QByteArray& bytes, int codePage) {
  QString text = CodePageToUnicode(bytes, codePage);
  if (text.isEmpty()) text = CodePageToUnicode(bytes, kAnsiCodePage);
  if (text.isEmpty()) text = QString::fromLatin1(bytes);
  return text;
}

bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
int HexValue(QChar c) {
  if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
  if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
  return -1;
}

// Where the text of a group goes: into the document, the font names, the colour entries, the
// picture bytes, or nowhere. A child group starts with its parent's destination.
enum class TDestination : std::uint8_t { Text, FontTable, ColorTable, Picture, Skip };

// clang-format off
enum class TWord : std::uint8_t {
  // document
  Ansi, Mac, Pc, Pca, AnsiCpg, Deff, Deftab, Uc, U, Bin,
  // destinations
  FontTable, ColorTable, Pict, Skip,
  // font and colour tables
  F, FCharSet, Cpg, FNil, FRoman, FSwiss, FModern, FScript, FDecor, FTech, FBidi, Red, Green,
  Blue,
  // characters
  Plain, Fs, B, I, Ul, UlNone, Strike, Cf, Highlight, Cb, Super, Sub, NoSuperSub, Up, Dn, V,
  // paragraphs
  Par, Line, Tab, Cell, Row, Pard, Ql, Qr, Qc, Qj, Li, Ri, Fi, Sb, Sa, Sl, SlMult, Tx, Tqr,
  Tqc, Tqdec,
  // tables
  Trowd, Cellx, Intbl, Trgaph, CellBorder,
  // pictures
  PngBlip, JpegBlip, WmfBlip, EmfBlip, OtherBlip, PicW, PicH, PicWGoal, PicHGoal, PicScaleX, PicScaleY,
  // named characters
  Char,
};
// clang-format on

struct TWordInfo {
  TWord word;
  char16_t character = 0;  // for TWord::Char
};

// The table is built on the first call and looked up case-sensitively. Several spellings share one
// TWord: sect and page act as par, and nestcell acts as cell. The Skip entries name destinations
// whose whole group is dropped, unlike an unknown word without \*, which is passed over alone.
const QHash<QString, TWordInfo>& Words() {
  struct TEntry {
    const char* name;
    TWord word;
    char16_t character = 0;
  };
  // clang-format off
  static const TEntry entries[] = {
      {"ansi", TWord::Ansi}, {"mac", TWord::Mac}, {"pc", TWord::Pc}, {"pca", TWord::Pca},
      {"ansicpg", TWord::AnsiCpg}, {"deff", TWord::Deff}, {"deftab", TWord::Deftab},
      {"uc", TWord::Uc}, {"u", TWord::U}, {"bin", TWord::Bin}, {"fonttbl", TWord::FontTable},
      {"colortbl", TWord::ColorTable}, {"pict", TWord::Pict},
      // Destinations that show nothing.
      {"stylesheet", TWord::Skip}, {"info", TWord::Skip}, {"header", TWord::Skip},
      {"headerl", TWord::Skip}, {"headerr", TWord::Skip}, {"headerf", TWord::Skip},
      {"footer", TWord::Skip}, {"footerl", TWord::Skip}, {"footerr", TWord::Skip},
      {"footerf", TWord::Skip}, {"fldinst", TWord::Skip}, {"footnote", TWord::Skip},
      {"xmlnstbl", TWord::Skip}, {"listtable", TWord::Skip}, {"listoverridetable", TWord::Skip},
      {"rsidtbl", TWord::Skip}, {"generator", TWord::Skip}, {"themedata", TWord::Skip},
      {"colorschememapping", TWord::Skip}, {"latentstyles", TWord::Skip},
      {"datastore", TWord::Skip}, {"filetbl", TWord::Skip}, {"revtbl", TWord::Skip},
      {"pgdsctbl", TWord::Skip}, {"nonshppict", TWord::Skip}, {"pn", TWord::Skip},
      {"pntxta", TWord::Skip}, {"pntxtb", TWord::Skip}, {"objdata", TWord::Skip},
      {"template", TWord::Skip}, {"comment", TWord::Skip}, {"title", TWord::Skip},
      {"author", TWord::Skip}, {"operator", TWord::Skip},
      // The font table.
      {"f", TWord::F}, {"fcharset", TWord::FCharSet}, {"cpg", TWord::Cpg}, {"fnil", TWord::FNil},
      {"froman", TWord::FRoman}, {"fswiss", TWord::FSwiss}, {"fmodern", TWord::FModern},
      {"fscript", TWord::FScript}, {"fdecor", TWord::FDecor}, {"ftech", TWord::FTech},
      {"fbidi", TWord::FBidi}, {"red", TWord::Red}, {"green", TWord::Green}, {"blue", TWord::Blue},
      // Characters.
      {"plain", TWord::Plain}, {"fs", TWord::Fs}, {"b", TWord::B}, {"i", TWord::I},
      {"ul", TWord::Ul}, {"uld", TWord::Ul}, {"uldash", TWord::Ul}, {"uldashd", TWord::Ul},
      {"uldashdd", TWord::Ul}, {"uldb", TWord::Ul}, {"ulhwave", TWord::Ul}, {"ulldash", TWord::Ul},
      {"ulth", TWord::Ul}, {"ulthd", TWord::Ul}, {"ulthdash", TWord::Ul}, {"ulthdashd", TWord::Ul},
      {"ulthdashdd", TWord::Ul}, {"ulthldash", TWord::Ul}, {"ululdbwave", TWord::Ul},
      {"ulw", TWord::Ul}, {"ulwave", TWord::Ul}, {"ulnone", TWord::UlNone},
      {"strike", TWord::Strike}, {"striked", TWord::Strike}, {"cf", TWord::Cf},
      {"highlight", TWord::Highlight}, {"cb", TWord::Cb}, {"chcbpat", TWord::Cb},
      {"super", TWord::Super}, {"sub", TWord::Sub}, {"nosupersub", TWord::NoSuperSub},
      {"up", TWord::Up}, {"dn", TWord::Dn}, {"v", TWord::V},
      // Paragraphs.
      {"par", TWord::Par}, {"sect", TWord::Par}, {"page", TWord::Par}, {"line", TWord::Line},
      {"tab", TWord::Tab}, {"cell", TWord::Cell}, {"nestcell", TWord::Cell}, {"row", TWord::Row},
      {"nestrow", TWord::Row}, {"pard", TWord::Pard}, {"ql", TWord::Ql}, {"qr", TWord::Qr},
      {"qc", TWord::Qc}, {"qj", TWord::Qj}, {"qd", TWord::Qj}, {"li", TWord::Li},
      {"lin", TWord::Li}, {"ri", TWord::Ri}, {"rin", TWord::Ri}, {"fi", TWord::Fi},
      {"sb", TWord::Sb}, {"sa", TWord::Sa}, {"sl", TWord::Sl}, {"slmult", TWord::SlMult},
      {"tx", TWord::Tx}, {"tb", TWord::Tx}, {"tqr", TWord::Tqr}, {"tqc", TWord::Tqc},
      {"tqdec", TWord::Tqdec},
      // Tables.
      {"trowd", TWord::Trowd}, {"cellx", TWord::Cellx}, {"intbl", TWord::Intbl},
      {"trgaph", TWord::Trgaph}, {"clbrdrt", TWord::CellBorder}, {"clbrdrb", TWord::CellBorder},
      {"clbrdrl", TWord::CellBorder}, {"clbrdrr", TWord::CellBorder},
      {"trbrdrt", TWord::CellBorder}, {"trbrdrb", TWord::CellBorder},
      {"trbrdrl", TWord::CellBorder}, {"trbrdrr", TWord::CellBorder},
      // Pictures.
      {"pngblip", TWord::PngBlip}, {"jpegblip", TWord::JpegBlip}, {"emfblip", TWord::EmfBlip},
      {"wmetafile", TWord::WmfBlip}, {"macpict", TWord::OtherBlip},
      {"dibitmap", TWord::OtherBlip}, {"wbitmap", TWord::OtherBlip},
      {"pmmetafile", TWord::OtherBlip}, {"picw", TWord::PicW}, {"pich", TWord::PicH},
      {"picwgoal", TWord::PicWGoal}, {"pichgoal", TWord::PicHGoal}, {"picscalex", TWord::PicScaleX},
      {"picscaley", TWord::PicScaleY},
      // Named characters.
      {"emdash", TWord::Char, 0x2014}, {"endash", TWord::Char, 0x2013},
      {"emspace", TWord::Char, 0x2003}, {"enspace", TWord::Char, 0x2002},
      {"qmspace", TWord::Char, 0x2005}, {"bullet", TWord::Char, 0x2022},
      {"lquote", TWord::Char, 0x2018}, {"rquote", TWord::Char, 0x2019},
      {"ldblquote", TWord::Char, 0x201C}, {"rdblquote", TWord::Char, 0x201D},
      {"zwj", TWord::Char, 0x200D}, {"zwnj", TWord::Char, 0x200C}};
  // clang-format on
  static const QHash<QString, TWordInfo> words = [] {
    QHash<QString, TWordInfo> w;
    for (const TEntry& e : entries) w.insert(QString::fromLatin1(e.name), {e.word, e.character});
    return w;
  }();
  return words;
}

struct TFontEntry {
  QString name;
  int charSet = 1;
  int codePage = 0;  // 0: from the character set
  QFont::StyleHint hint = QFont::AnyStyle;
};

struct TCharState {
  int font = -1;       // -1: the document's default font
  int halfPoints = 0;  // 0: the default height
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  bool hidden = false;
  int color = 0;  // colour table index; 0 and unknown ones: the default colour
  int background = 0;
  int superSub = 0;  // 1 raised, -1 lowered

  // Orders the states so they can be keys of fRunFormats. Being defaulted, it takes in any field
  // added here, which keeps differing states from sharing a format.
  auto operator<=>(const TCharState&) const = default;
};

// Paragraph formatting of one group, in twips except for the tab positions, which are already in
// document units.
struct TParaState {
  TRtfAlignment alignment = raLeft;
  int leftTwips = 0;
  int rightTwips = 0;
  int firstTwips = 0;  // of the first line, from the left indent
  int beforeTwips = 0;
  int afterTwips = 0;
  int lineTwips = 0;  // 0 single; above 0 at least (or a multiple of 240); below 0 exactly
  bool lineMultiple = false;
  std::vector<QTextOption::Tab> tabs;
  // Set by the tab kind words and used up by the next \tx, which puts it back to a left tab.
  QTextOption::TabType nextTabType = QTextOption::LeftTab;
  bool inTable = false;  // \intbl: the paragraph belongs to a table cell
};

// The row definition in force (\trowd ... \cellx): the cells' right edges in twips.
struct TRowDefinition {
  std::vector<int> rightEdgesTwips;
  int gapTwips = 0;
  bool borders = false;
};

// What one pair of braces scopes. A child starts as a copy of its parent, and popping it drops its
// changes.
struct TGroup {
  TDestination destination = TDestination::Text;
  TCharState chars;
  TParaState para;
  int unicodeSkip = 1;
  bool ignorableNext = false;  // after \*: an unknown destination skips the group
};

struct TPicture {
  enum Kind : std::uint8_t { None, Png, Jpeg, Wmf, Emf, Other } kind = None;
  QByteArray data;
  // First hex digit of a byte whose second digit has not come yet; -1 when none waits.
  int highNibble = -1;
  int widthPixels = 0;
  int heightPixels = 0;
  int widthGoalTwips = 0;
  int heightGoalTwips = 0;
  int scaleX = 100;
  int scaleY = 100;
};

// Reads one text into one document. fFinished and the tables are not reset, so a parser serves for
// a single Run.
class TParser {
 public:
  TParser(TTextHostImpl& host, double lengthDpi, QTextDocument& document)
      : fHost(host),
        fLengthDpi(lengthDpi),
        fDocument(document),
        fCursor(&document),
        fCharDefaults(host.TxGetCharFormat()),
        fParaDefaults(host.TxGetParaFormat()) {}

  // Returns an empty text on success, else the reason. With `bytes`, each character of the input
  // stands for one byte of the RTF data.
  QString Run(const QString& input, bool bytes);

 private:
  TGroup& Top() { return fGroups.back(); }
  TDestination Destination() const {
    return fGroups.empty() ? TDestination::Skip : fGroups.back().destination;
  }

  TCharState DefaultChars() const;
  TParaState DefaultPara() const;
  // 1440 twips are an inch, so 720 twips at 96 dpi give 48 units.
  double Units(int twips) const { return twips * fLengthDpi / 1440.0; }
  int CurrentCodePage() const;

  void OpenGroup();
  // False when the document group closed.
  bool CloseGroup();
  void ControlWord(const QString& word, bool hasParam, int param, const QString& input, int& i);
  void ControlSymbol(QChar symbol, const QString& input, int& i);
  void Literal(QChar c, bool bytes);

  // Text output: characters are gathered into a run of one format.
  void AddChar(QChar c);
  void AddByte(uchar byte);
  void FlushBytes();
  void Route(const QString& text);
  void FlushRun();
  void InsertRuns();
  void EndParagraph();
  void Finish();

  QTextCharFormat CharFormat() const;
  // CharFormat, one shared copy per state while the tables and defaults stay as they are.
  QTextCharFormat RunFormat();
  QTextBlockFormat BlockFormat() const;

  void CommitFont();
  void FontTableClosed();
  void CommitColor();
  void InsertPicture();
  void InsertImage(const QImage& image, const TPicture& picture);
  void SetDefaultTabs(int twips);
  // Tables: the cursor goes into the current cell (a new table or row when needed), or after
  // the table once a paragraph outside it has content.
  void PlaceCursor();
  void EndCell();
  void EndRow();
  QTextTableFormat TableFormat() const;

  TTextHostImpl& fHost;
  double fLengthDpi;
  QTextDocument& fDocument;
  QTextCursor fCursor;
  TRtfCharFormat fCharDefaults;
  TRtfParaFormat fParaDefaults;

  std::vector<TGroup> fGroups;
  int fDocumentCodePage = kAnsiCodePage;
  int fDefaultFont = -1;
  std::map<int, TFontEntry> fFonts;
  int fFontNumber = -1;
  TFontEntry fFontEntry;
  std::vector<QColor> fColors;  // invalid: the default colour
  int fRed = -1, fGreen = -1, fBlue = -1;
  TPicture fPicture;
  int fPictureCount = 0;

  int fSkipChars = 0;  // fallback characters still to skip after \u
  QByteArray fBytes;   // code-page bytes not yet decoded
  int fBytesCodePage = 0;
  // True while the last byte in fBytes opens a two-byte character that still lacks its second
  // byte.
  bool fLeadBytePending = false;
  QString fRun;
  // The runs of the paragraph being read, inserted together when it ends: one insertion per
  // run would make Qt rework the whole paragraph every time.
  struct TRun {
    QString text;
    QTextCharFormat format;
  };
  std::vector<TRun> fRuns;
  std::map<TCharState, QTextCharFormat> fRunFormats;
  // No text or picture has come since the last paragraph or cell ended. Finish reads it together
  // with fEndsWithBreak to find a last block that a closing \par left empty.
  bool fBlockEmpty = true;
  bool fEndsWithBreak = false;
  bool fFinished = false;
  TRowDefinition fRowDefinition;
  // The table being filled; null while the text is outside one.
  QTextTable* fTable = nullptr;
  int fTableRow = -1;
  int fTableColumn = 0;
  bool fRowOpen = false;
  bool fCellOpen = false;
};

TCharState TParser::DefaultChars() const {
  TCharState chars;
  chars.bold = fCharDefaults.bold;
  chars.italic = fCharDefaults.italic;
  chars.underline = fCharDefaults.underline;
  chars.strikeOut = fCharDefaults.strikeOut;
  return chars;
}

// The host gives the first line's indent and the later lines' offset from it, while the parser
// keeps the left indent and the first line relative to that. Start 0 and offset 360 become left
// 360 and first -360: the first line begins at 0, the others at 360.
TParaState TParser::DefaultPara() const {
  TParaState para;
  para.alignment = fParaDefaults.alignment;
  para.leftTwips = fParaDefaults.startIndentTwips + fParaDefaults.offsetTwips;
  para.firstTwips = -fParaDefaults.offsetTwips;
  para.rightTwips = fParaDefaults.rightIndentTwips;
  return para;
}

// Inside the font table the entry being read decides, because its name is written in its own
// character set. Elsewhere it is the group's font, then the default font, then the document's code
// page. An explicit \cpg beats the character set.
int TParser::CurrentCodePage() const {
  int font = -1;
  if (Destination() == TDestination::FontTable) {
    if (fFontEntry.codePage > 0) return fFontEntry.codePage;
    return CodePageOfCharSet(fFontEntry.charSet, fDocumentCodePage);
  }
  if (!fGroups.empty()) font = fGroups.back().chars.font;
  if (font < 0) font = fDefaultFont;
  const auto found = fFonts.find(font);
  if (found == fFonts.end()) return fDocumentCodePage;
  if (found->second.codePage > 0) return found->second.codePage;
  return CodePageOfCharSet(found->second.charSet, fDocumentCodePage);
}

QString TParser::Run(const QString& input, bool bytes) {
  const int n = static_cast<int>(input.size());
  int i = 0;
  while (i < n && (input[i].isSpace() || IsByteOrderMark(input[i]))) ++i;
  if (!input.mid(i, 5).startsWith(QLatin1String("{\\rtf")) &&
      !input.mid(i, 6).startsWith(QLatin1String("{\\urtf")))
    return QStringLiteral("The text is not RTF.");

  while (i < n) {
    const QChar c = input[i];
    if (c == u'{') {
      ++i;
      // Bounds the group stack; the error makes ReadText empty the document again.
      if (static_cast<int>(fGroups.size()) >= TRtfReader::kMaxGroupDepth)
        return QStringLiteral("The groups nest deeper than %1 levels.")
            .arg(TRtfReader::kMaxGroupDepth);
      OpenGroup();
    } else if (c == u'}') {
      ++i;
      // The outermost group has closed, and the rest of the input is ignored.
      if (!CloseGroup()) break;
    } else if (c == u'\\') {
      ++i;
      if (i >= n) break;
      const QChar next = input[i];
      if (IsAsciiLetter(next)) {
        const int start = i;
        while (i < n && IsAsciiLetter(input[i])) ++i;
        // A word longer than any known one stays unknown.
        const QString word = input.mid(start, std::min(i - start, kMaxControlWordLength + 1));
        bool negative = false;
        // A hyphen is a sign just when a digit follows; otherwise it stays in the input as text.
        if (i + 1 < n && input[i] == u'-' && IsDigit(input[i + 1])) {
          negative = true;
          ++i;
        }
        bool hasParam = false;
        qint64 value = 0;
        while (i < n && IsDigit(input[i])) {
          hasParam = true;
          // Stops the growth once the value has passed the int range, so a long row of digits
          // cannot overflow 64 bits. 99999999999 stops at 9999999999 and is then clamped to
          // 2147483647.
          if (value <= std::numeric_limits<int>::max())
            value = value * 10 + (input[i].unicode() - u'0');
          ++i;
        }
        if (negative) value = -value;
        // One space ends the word and belongs to it; a second one is text.
        if (i < n && input[i] == u' ') ++i;
        ControlWord(word, hasParam,
                    Clamp(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()),
                    input, i);
      } else {
        ++i;
        ControlSymbol(next, input, i);
      }
    } else {
      ++i;
      Literal(c, bytes);
    }
  }
  // Also reached when the input stops with groups still open; after a normal close it does nothing
  // more.
  Finish();
  return QString();
}

void TParser::OpenGroup() {
  FlushRun();
  fSkipChars = 0;
  if (fGroups.empty()) {
    TGroup group;
    group.chars = DefaultChars();
    group.para = DefaultPara();
    fGroups.push_back(group);
  } else {
    fGroups.push_back(fGroups.back());
    // The \* mark applies to the group it stands in, not to a group nested there.
    fGroups.back().ignorableNext = false;
  }
}

bool TParser::CloseGroup() {
  FlushRun();
  fSkipChars = 0;
  if (fGroups.empty()) return false;
  const TDestination closing = fGroups.back().destination;
  const TDestination parent =
      fGroups.size() > 1 ? fGroups[fGroups.size() - 2].destination : TDestination::Skip;
  if (fGroups.size() == 1) {
    // Runs before the pop, since the last block takes its format from this group.
    Finish();
    fGroups.pop_back();
    return false;
  }
  if (closing == TDestination::FontTable) {
    // A last font without its closing semicolon is stored here.
    if (!fFontEntry.name.isEmpty()) CommitFont();
    // Waits for the whole table, because each font may sit in a group of its own inside it.
    if (parent != TDestination::FontTable) FontTableClosed();
  } else if (closing == TDestination::Picture && parent != TDestination::Picture) {
    // Popped before the picture is inserted, so that the parent's destination decides whether it
    // shows and the parent's paragraph state decides where it goes.
    fGroups.pop_back();
    InsertPicture();
    return !fGroups.empty();
  }
  fGroups.pop_back();
  return !fGroups.empty();
}

void TParser::ControlWord(const QString& word, bool hasParam, int param, const QString& input,
                          int& i) {
  if (fGroups.empty()) return;
  const auto found = Words().constFind(word);
  const TWord kind = found == Words().constEnd() ? TWord::Skip : found->word;
  const bool known = found != Words().constEnd();
  TGroup& group = Top();

  // Comes before the skip count and the destination test: the raw bytes have to be stepped over
  // everywhere, or a brace among them would open or close a group.
  if (kind == TWord::Bin && known) {
    // Binary data: taken by a picture, passed over elsewhere.
    const int length = std::clamp(hasParam ? param : 0, 0, static_cast<int>(input.size()) - i);
    if (group.destination == TDestination::Picture) {
      for (int k = 0; k < length; ++k)
        fPicture.data.append(static_cast<char>(input[i + k].unicode() & 0xFF));
    }
    i += length;
    return;
  }
  if (fSkipChars > 0) {
    --fSkipChars;
    return;
  }
  if (group.ignorableNext) {
    group.ignorableNext = false;
    // After \*, the group is dropped whatever the word, except for shppict. That one has no entry
    // in Words, so it is passed over below and the \pict group inside it is read. Its twin
    // nonshppict is skipped, which avoids showing the picture twice.
    if (word != QLatin1String("shppict")) {
      FlushRun();
      group.destination = TDestination::Skip;
      return;
    }
  }
  if (!known || group.destination == TDestination::Skip) return;

  // The run gathered so far must get its format before the word changes chars, para or the tables.
  FlushRun();
  TCharState& chars = group.chars;
  TParaState& para = group.para;
  const TDestination destination = group.destination;
  switch (kind) {
    case TWord::Ansi:
      fDocumentCodePage = 1252;
      break;
    case TWord::Mac:
      fDocumentCodePage = 10000;
      break;
    case TWord::Pc:
      fDocumentCodePage = 437;
      break;
    case TWord::Pca:
      fDocumentCodePage = 850;
      break;
    case TWord::AnsiCpg:
      if (hasParam && !CodePageName(param).isEmpty()) fDocumentCodePage = param;
      break;
    case TWord::Deff:
      if (hasParam) fDefaultFont = param;
      fRunFormats.clear();
      break;
    case TWord::Deftab:
      if (hasParam && param > 0) SetDefaultTabs(Clamp(param, 1, kMaxLengthTwips));
      break;
    case TWord::Uc:
      if (hasParam) group.unicodeSkip = Clamp(param, 0, kMaxUnicodeSkip);
      break;
    // The number may be a signed 16-bit unit: -4064 becomes 61472 (0xF020). Control characters
    // other than the tab are dropped, but the fallback after them is skipped all the same.
    case TWord::U:
      if (!hasParam) break;
      if (param >= -32768 && param <= 65535) {
        const char16_t unit = static_cast<char16_t>(param < 0 ? param + 65536 : param);
        if (unit == u'\t' || unit >= 0x20) AddChar(QChar(unit));
      }
      fSkipChars = group.unicodeSkip;
      break;
    case TWord::FontTable:
      group.destination = TDestination::FontTable;
      fFontNumber = -1;
      fFontEntry = TFontEntry();
      break;
    case TWord::ColorTable:
      group.destination = TDestination::ColorTable;
      fColors.clear();
      fRed = fGreen = fBlue = -1;
      break;
    case TWord::Pict:
      group.destination = TDestination::Picture;
      fPicture = TPicture();
      break;
    case TWord::Skip:
      group.destination = TDestination::Skip;
      break;
    // In the font table the word starts a new entry, first storing one that lacked its semicolon;
    // in text it selects a font. A number missing from the table is kept and gets the default face
    // in CharFormat.
    case TWord::F:
      if (destination == TDestination::FontTable) {
        if (!fFontEntry.name.isEmpty()) CommitFont();
        fFontNumber = hasParam ? param : 0;
        fFontEntry = TFontEntry();
      } else if (destination == TDestination::Text) {
        chars.font = hasParam ? param : 0;
      }
      break;
    case TWord::FCharSet:
      if (destination == TDestination::FontTable && hasParam) fFontEntry.charSet = param;
      break;
    case TWord::Cpg:
      if (destination == TDestination::FontTable && hasParam && !CodePageName(param).isEmpty())
        fFontEntry.codePage = param;
      break;
    case TWord::FNil:
      fFontEntry.hint = QFont::AnyStyle;
      break;
    case TWord::FRoman:
      fFontEntry.hint = QFont::Serif;
      break;
    case TWord::FSwiss:
      fFontEntry.hint = QFont::SansSerif;
      break;
    case TWord::FModern:
      fFontEntry.hint = QFont::TypeWriter;
      break;
    case TWord::FScript:
      fFontEntry.hint = QFont::Cursive;
      break;
    case TWord::FDecor:
      fFontEntry.hint = QFont::Decorative;
      break;
    case TWord::FTech:
    case TWord::FBidi:
      fFontEntry.hint = QFont::AnyStyle;
      break;
    case TWord::Red:
      fRed = Clamp(param, 0, 255);
      break;
    case TWord::Green:
      fGreen = Clamp(param, 0, 255);
      break;
    case TWord::Blue:
      fBlue = Clamp(param, 0, 255);
      break;
    case TWord::Plain:
      chars = DefaultChars();
      break;
    case TWord::Fs:
      chars.halfPoints = hasParam ? Clamp(param, 0, kMaxHalfPoints) : 0;
      break;
    case TWord::B:
      // The word alone or with a number other than 0 switches bold on, and \b0 switches it off.
      // Italic, underline, strike-out and hidden text work the same way.
      chars.bold = !hasParam || param != 0;
      break;
    case TWord::I:
      chars.italic = !hasParam || param != 0;
      break;
    case TWord::Ul:
      chars.underline = !hasParam || param != 0;
      break;
    case TWord::UlNone:
      chars.underline = false;
      break;
    case TWord::Strike:
      chars.strikeOut = !hasParam || param != 0;
      break;
    case TWord::Cf:
      chars.color = hasParam ? param : 0;
      break;
    case TWord::Highlight:
    case TWord::Cb:
      chars.background = hasParam ? param : 0;
      break;
    case TWord::Super:
      chars.superSub = 1;
      break;
    case TWord::Sub:
      chars.superSub = -1;
      break;
    case TWord::NoSuperSub:
      chars.superSub = 0;
      break;
    case TWord::Up:
      chars.superSub = hasParam && param == 0 ? 0 : 1;
      break;
    case TWord::Dn:
      chars.superSub = hasParam && param == 0 ? 0 : -1;
      break;
    case TWord::V:
      chars.hidden = !hasParam || param != 0;
      break;
    case TWord::Par:
      if (destination == TDestination::Text) EndParagraph();
      break;
    case TWord::Row:
      if (destination == TDestination::Text) EndRow();
      break;
    case TWord::Cell:
      if (destination == TDestination::Text) EndCell();
      break;
    case TWord::Trowd:
      fRowDefinition = TRowDefinition();
      break;
    case TWord::Cellx:
      // Edges past the 63rd are ignored, which bounds the columns a table is created with.
      if (hasParam && fRowDefinition.rightEdgesTwips.size() < 63)
        fRowDefinition.rightEdgesTwips.push_back(Clamp(param, 0, kMaxLengthTwips));
      break;
    case TWord::Trgaph:
      if (hasParam) fRowDefinition.gapTwips = Clamp(param, 0, 1440);
      break;
    case TWord::CellBorder:
      fRowDefinition.borders = true;
      break;
    case TWord::Intbl:
      // Stays set for the group until \pard; PlaceCursor reads it to choose between table and
      // body.
      para.inTable = true;
      break;
    case TWord::Line:
      AddChar(QChar::LineSeparator);
      break;
    case TWord::Tab:
      AddChar(u'\t');
      break;
    case TWord::Pard:
      // Also clears inTable, so the next paragraph leaves the table unless \intbl or \cell comes
      // again.
      para = DefaultPara();
      break;
    case TWord::Ql:
      para.alignment = raLeft;
      break;
    case TWord::Qr:
      para.alignment = raRight;
      break;
    case TWord::Qc:
      para.alignment = raCenter;
      break;
    case TWord::Qj:
      para.alignment = raJustify;
      break;
    case TWord::Li:
      para.leftTwips = Clamp(param, -kMaxLengthTwips, kMaxLengthTwips);
      break;
    case TWord::Ri:
      para.rightTwips = Clamp(param, -kMaxLengthTwips, kMaxLengthTwips);
      break;
    case TWord::Fi:
      para.firstTwips = Clamp(param, -kMaxLengthTwips, kMaxLengthTwips);
      break;
    case TWord::Sb:
      para.beforeTwips = Clamp(param, 0, kMaxLengthTwips);
      break;
    case TWord::Sa:
      para.afterTwips = Clamp(param, 0, kMaxLengthTwips);
      break;
    case TWord::Sl:
      para.lineTwips = Clamp(param, -kMaxLengthTwips, kMaxLengthTwips);
      break;
    case TWord::SlMult:
      para.lineMultiple = hasParam && param != 0;
      break;
    case TWord::Tx:
      // With \tqr\tx1440 at 96 dpi a right tab lands at 96 units. Stops need a positive position,
      // and those beyond kMaxTabStops are dropped.
      if (static_cast<int>(para.tabs.size()) < kMaxTabStops && hasParam && param > 0) {
        const double position = Units(Clamp(param, 1, kMaxLengthTwips));
        para.tabs.emplace_back(
            position, para.nextTabType,
            para.nextTabType == QTextOption::DelimiterTab ? QChar(u'.') : QChar());
        std::sort(para.tabs.begin(), para.tabs.end(),
                  [](const QTextOption::Tab& a, const QTextOption::Tab& b) {
                    return a.position < b.position;
                  });
      }
      // The kind word holds for one stop, even for a stop that was refused.
      para.nextTabType = QTextOption::LeftTab;
      break;
    case TWord::Tqr:
      para.nextTabType = QTextOption::RightTab;
      break;
    case TWord::Tqc:
      para.nextTabType = QTextOption::CenterTab;
      break;
    case TWord::Tqdec:
      para.nextTabType = QTextOption::DelimiterTab;
      break;
    case TWord::PngBlip:
      fPicture.kind = TPicture::Png;
      break;
    case TWord::JpegBlip:
      fPicture.kind = TPicture::Jpeg;
      break;
    case TWord::WmfBlip:
      fPicture.kind = TPicture::Wmf;
      break;
    case TWord::EmfBlip:
      fPicture.kind = TPicture::Emf;
      break;
    case TWord::OtherBlip:
      fPicture.kind = TPicture::Other;
      break;
    case TWord::PicW:
      fPicture.widthPixels = Clamp(param, 0, kMaxLengthTwips);
      break;
    case TWord::PicH:
      fPicture.heightPixels = Clamp(param, 0, kMaxLengthTwips);
      break;
    case TWord::PicWGoal:
      fPicture.widthGoalTwips = Clamp(param, 0, kMaxLengthTwips);
      break;
    case TWord::PicHGoal:
      fPicture.heightGoalTwips = Clamp(param, 0, kMaxLengthTwips);
      break;
    case TWord::PicScaleX:
      fPicture.scaleX = Clamp(param, 1, 1000);
      break;
    case TWord::PicScaleY:
      fPicture.scaleY = Clamp(param, 1, 1000);
      break;
    case TWord::Char:
      AddChar(QChar(found->character));
      break;
    case TWord::Bin:
      break;
  }
}

void TParser::ControlSymbol(QChar symbol, const QString& input, int& i) {
  if (fGroups.empty()) return;
  // \'hh gives one code-page byte; with fewer than two hex digits nothing is added. In a fallback
  // it counts as one character.
  if (symbol == u'\'') {
    int value = 0;
    int digits = 0;
    while (digits < 2 && i < static_cast<int>(input.size()) && HexValue(input[i]) >= 0) {
      value = value * 16 + HexValue(input[i]);
      ++digits;
      ++i;
    }
    if (digits == 2) {
      if (fSkipChars > 0)
        --fSkipChars;
      else
        AddByte(static_cast<uchar>(value));
    }
    return;
  }
  if (symbol == u'*') {
    Top().ignorableNext = true;
    return;
  }
  if (fSkipChars > 0) {
    --fSkipChars;
    return;
  }
  switch (symbol.unicode()) {
    case u'\\':
    case u'{':
    case u'}':
      Literal(symbol, false);
      break;
    case u'~':
      AddChar(QChar(0x00A0));
      break;
    case u'-':
      AddChar(QChar(0x00AD));
      break;
    case u'_':
      AddChar(QChar(0x2011));
      break;
    case u'\r':
    case u'\n':
      // A backslash before a line end acts as \par. Of a CR LF pair, the LF is then dropped by
      // Literal.
      if (Destination() == TDestination::Text) EndParagraph();
      break;
    default:
      break;
  }
}

void TParser::Literal(QChar c, bool bytes) {
  if (fGroups.empty()) return;
  if (c == u'\r' || c == u'\n') return;
  switch (Top().destination) {
    case TDestination::Skip:
      return;
    case TDestination::Picture: {
      // Two hex digits make a byte, 8 then 9 giving 137; other characters, such as blanks, are
      // passed over.
      const int nibble = HexValue(c);
      if (nibble < 0) return;
      if (fPicture.highNibble < 0) {
        fPicture.highNibble = nibble;
      } else {
        fPicture.data.append(static_cast<char>(fPicture.highNibble * 16 + nibble));
        fPicture.highNibble = -1;
      }
      return;
    }
    case TDestination::ColorTable:
      if (c == u';') CommitColor();
      return;
    case TDestination::FontTable:
      if (c == u';') {
        FlushBytes();
        CommitFont();
        return;
      }
      break;
    case TDestination::Text:
      break;
  }
  if (fSkipChars > 0) {
    --fSkipChars;
    return;
  }
  // A byte after a lead byte of a double-byte code page is its trail byte, even when plain.
  if ((bytes && c.unicode() >= 0x80 && c.unicode() <= 0xFF) ||
      (fLeadBytePending && c.unicode() >= 0x40 && c.unicode() <= 0xFE)) {
    AddByte(static_cast<uchar>(c.unicode()));
    return;
  }
  AddChar(c);
}

// Bytes still waiting come before this character, so they are decoded and routed first.
void TParser::AddChar(QChar c) {
  FlushBytes();
  Route(QString(c));
}

// Collects bytes so that a two-byte character is decoded whole. In code page 932, 0x83 sets
// fLeadBytePending and the next byte clears it, even when its value would itself be a lead byte.
void TParser::AddByte(uchar byte) {
  const int codePage = CurrentCodePage();
  if (!fBytes.isEmpty() && codePage != fBytesCodePage) FlushBytes();
  fBytesCodePage = codePage;
  fBytes.append(static_cast<char>(byte));
  fLeadBytePending = !fLeadBytePending && IsDbcsLeadByte(codePage, byte);
}

void TParser::FlushBytes() {
  fLeadBytePending = false;
  if (fBytes.isEmpty()) return;
  const QString text = DecodeBytes(fBytes, fBytesCodePage);
  fBytes.clear();
  Route(text);
}

// Hidden text is dropped here, font-table text extends the font name, and text for the remaining
// destinations vanishes.
void TParser::Route(const QString& text) {
  if (fGroups.empty()) return;
  switch (Top().destination) {
    case TDestination::Text:
      if (!Top().chars.hidden) fRun += text;
      break;
    case TDestination::FontTable:
      fFontEntry.name += text;
      break;
    default:
      break;
  }
}

// Moves fRun into fRuns with the current group's format; nothing reaches the document yet. An
// empty run leaves the block flags as they are.
void TParser::FlushRun() {
  FlushBytes();
  if (fRun.isEmpty()) return;
  QTextCharFormat format = RunFormat();
  if (!fRuns.empty() && fRuns.back().format == format)
    fRuns.back().text += fRun;
  else
    fRuns.push_back({fRun, std::move(format)});
  fRun.clear();
  fBlockEmpty = false;
  fEndsWithBreak = false;
}

// Puts fCursor where the next content belongs, judged by the current group's inTable. Outside a
// table it leaves the cursor alone or moves it below the table just left; inside, it opens a
// table, row or cell as needed. A further call within an open cell changes nothing.
void TParser::PlaceCursor() {
  const bool inTable = !fGroups.empty() && fGroups.back().para.inTable;
  if (!inTable) {
    if (fTable) {
      // The first paragraph after the table starts below it.
      fCursor.movePosition(QTextCursor::End);
      fTable = nullptr;
      fRowOpen = fCellOpen = false;
    }
    return;
  }
  if (fCellOpen) return;
  const int columns = std::max<int>(1, static_cast<int>(fRowDefinition.rightEdgesTwips.size()));
  if (!fTable) {
    fCursor.movePosition(QTextCursor::End);
    // Column widths and border come from the row definition in force now; later rows do not change
    // them.
    fTable = fCursor.insertTable(1, columns, TableFormat());
    fTableRow = 0;
    fTableColumn = 0;
  } else if (!fRowOpen) {
    fTable->appendRows(1);
    ++fTableRow;
    fTableColumn = 0;
  }
  fRowOpen = true;
  // A row with more cells than the table has columns widens the whole table: column index 3 in a
  // table of 3 adds one.
  if (fTableColumn >= fTable->columns())
    fTable->appendColumns(fTableColumn + 1 - fTable->columns());
  fCursor = fTable->cellAt(fTableRow, fTableColumn).firstCursorPosition();
  fCellOpen = true;
}

// The row definition holds right edges, while Qt wants widths: edges 1440 and 4320 become widths
// of 1440 and 2880 twips. An edge that does not lie beyond the one before it gives a width of 1
// twip.
QTextTableFormat TParser::TableFormat() const {
  QTextTableFormat format;
  format.setBorder(fRowDefinition.borders ? std::max(1.0, Units(15)) : 0);
  format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
  format.setBorderCollapse(true);
  format.setCellSpacing(0);
  format.setCellPadding(Units(fRowDefinition.gapTwips));
  format.setMargin(0);
  QList<QTextLength> widths;
  int left = 0;
  for (const int right : fRowDefinition.rightEdgesTwips) {
    widths.append(QTextLength(QTextLength::FixedLength, Units(std::max(1, right - left))));
    left = right;
  }
  if (!widths.isEmpty()) format.setColumnWidthConstraints(widths);
  format.setAlignment(Qt::AlignLeft);
  return format;
}

// The flag set first makes PlaceCursor open a cell even when \intbl is missing. Clearing fCellOpen
// at the end and counting the column on means the next content opens the following cell.
void TParser::EndCell() {
  // An empty cell still takes its place.
  if (!fGroups.empty()) fGroups.back().para.inTable = true;
  FlushRun();
  PlaceCursor();
  InsertRuns();
  fCursor.setBlockFormat(BlockFormat());
  fCursor.setBlockCharFormat(CharFormat());
  fCellOpen = false;
  ++fTableColumn;
  fBlockEmpty = true;
  // The last block is now a cell's own, so Finish must not remove it as a leftover paragraph.
  fEndsWithBreak = false;
}

// Text left without a \cell is closed as a last cell. The next table paragraph then appends a new
// row, since fRowOpen is false.
void TParser::EndRow() {
  FlushRun();
  if (!fRuns.empty()) EndCell();
  fRowOpen = false;
  fCellOpen = false;
}

// Writes the pending runs at the place PlaceCursor chooses. The cursor is placed even with no
// runs, so an empty paragraph lands in the right cell too.
void TParser::InsertRuns() {
  PlaceCursor();
  for (const TRun& run : fRuns) fCursor.insertText(run.text, run.format);
  fRuns.clear();
}

// The formats in force at \par apply to the whole paragraph, so they are set after its text. The
// new block is formatted when its own end comes.
void TParser::EndParagraph() {
  FlushRun();
  InsertRuns();
  fCursor.setBlockFormat(BlockFormat());
  fCursor.setBlockCharFormat(CharFormat());
  fCursor.insertBlock();
  fBlockEmpty = true;
  fEndsWithBreak = true;
}

// Called both when the outermost group closes and at the end of the input; the flag lets the first
// call alone do the work.
void TParser::Finish() {
  if (fFinished) return;
  fFinished = true;
  FlushRun();
  InsertRuns();
  if (fEndsWithBreak && fBlockEmpty && fDocument.blockCount() > 1) {
    // The last paragraph mark ends the last paragraph; it starts no empty one.
    const QTextBlock previous = fDocument.lastBlock().previous();
    // Read before the deletion merges the two blocks, and set again after it, so the paragraph
    // that stays keeps its own formats.
    const QTextBlockFormat format = previous.blockFormat();
    const QTextCharFormat charFormat = previous.charFormat();
    fCursor.movePosition(QTextCursor::End);
    fCursor.deletePreviousChar();
    fCursor.setBlockFormat(format);
    fCursor.setBlockCharFormat(charFormat);
    return;
  }
  fCursor.setBlockFormat(BlockFormat());
  if (fBlockEmpty) fCursor.setBlockCharFormat(CharFormat());
}

// Resolves the group's indexes against the font and colour tables as they stand now, with the
// host's defaults where an entry is missing. The result goes stale when a table or default
// changes, hence the clearing of fRunFormats.
QTextCharFormat TParser::CharFormat() const {
  const TCharState& chars = fGroups.empty() ? TCharState() : fGroups.back().chars;
  QTextCharFormat format;
  const auto font = fFonts.find(chars.font >= 0 ? chars.font : fDefaultFont);
  const QString family = font != fFonts.end() && !font->second.name.isEmpty()
                             ? font->second.name
                             : fCharDefaults.faceName;
  if (!family.isEmpty()) format.setFontFamilies(QStringList{family});
  if (font != fFonts.end()) format.setFontStyleHint(font->second.hint);
  // Both are turned into points: 24 half points give 12, and a default of 160 twips gives 8.
  format.setFontPointSize(chars.halfPoints > 0 ? chars.halfPoints / 2.0
                                               : std::max(1, fCharDefaults.heightTwips) / 20.0);
  format.setFontWeight(chars.bold ? QFont::Bold : QFont::Normal);
  format.setFontItalic(chars.italic);
  format.setFontUnderline(chars.underline);
  format.setFontStrikeOut(chars.strikeOut);
  format.setFontHintingPreference(QFont::PreferNoHinting);
  // Index 0, negative and unknown indexes give an invalid colour, which means the default
  // foreground or no background.
  const auto colorAt = [&](int index) {
    return index > 0 && index < static_cast<int>(fColors.size()) ? fColors[index] : QColor();
  };
  const QColor color = colorAt(chars.color);
  format.setForeground(color.isValid() ? color : fCharDefaults.color);
  const QColor background = colorAt(chars.background);
  if (background.isValid()) format.setBackground(background);
  if (chars.superSub != 0)
    format.setVerticalAlignment(chars.superSub > 0 ? QTextCharFormat::AlignSuperScript
                                                   : QTextCharFormat::AlignSubScript);
  return format;
}

// Keyed by the whole character state. Code that changes the fonts, colours or default font must
// clear the cache, or later runs would show the old ones.
QTextCharFormat TParser::RunFormat() {
  const TCharState& chars = fGroups.empty() ? TCharState() : fGroups.back().chars;
  const auto found = fRunFormats.find(chars);
  if (found != fRunFormats.end()) return found->second;
  return fRunFormats.emplace(chars, CharFormat()).first->second;
}

QTextBlockFormat TParser::BlockFormat() const {
  const TParaState& para = fGroups.empty() ? TParaState() : fGroups.back().para;
  QTextBlockFormat format;
  switch (para.alignment) {
    case raRight:
      format.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
      break;
    case raCenter:
      format.setAlignment(Qt::AlignHCenter);
      break;
    case raJustify:
      format.setAlignment(Qt::AlignJustify);
      break;
    default:
      format.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
      break;
  }
  format.setLeftMargin(Units(para.leftTwips));
  format.setRightMargin(Units(para.rightTwips));
  format.setTextIndent(Units(para.firstTwips));
  format.setTopMargin(Units(para.beforeTwips));
  format.setBottomMargin(Units(para.afterTwips));
  // \sl360 with \slmult1 is 150 percent; alone it is at least 24 units at 96 dpi, and \sl-360 is
  // exactly 24.
  if (para.lineTwips > 0 && para.lineMultiple)
    format.setLineHeight(para.lineTwips * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
  else if (para.lineTwips > 0)
    format.setLineHeight(Units(para.lineTwips), QTextBlockFormat::MinimumHeight);
  else if (para.lineTwips < 0)
    format.setLineHeight(Units(-para.lineTwips), QTextBlockFormat::FixedHeight);
  // The paragraph's own stops win. A host list of one stop is a repeat distance, which ReadText
  // applies to the document, so it is not set here.
  if (!para.tabs.empty()) {
    format.setTabPositions(QList<QTextOption::Tab>(para.tabs.begin(), para.tabs.end()));
  } else if (fParaDefaults.tabStopsTwips.size() > 1) {
    QList<QTextOption::Tab> tabs;
    for (const int twips : fParaDefaults.tabStopsTwips)
      tabs.append(QTextOption::Tab(Units(Clamp(twips, 1, kMaxLengthTwips)), QTextOption::LeftTab));
    format.setTabPositions(tabs);
  }
  return format;
}

// Stores the entry under its number; text that came before any \f has number -1 and is dropped.
// Clearing the name marks the entry as stored, so the closing brace does not store it again.
void TParser::CommitFont() {
  fRunFormats.clear();
  if (fFontNumber >= 0) {
    TFontEntry entry = fFontEntry;
    entry.name = entry.name.trimmed();
    fFonts[fFontNumber] = entry;
  }
  fFontEntry.name.clear();
}

// Makes the document's default font the host's default character format. The host's answer is read
// back, so a host that refuses or alters the change is followed. Nothing happens when \deff names
// no stored font or the host already has that face and character set.
void TParser::FontTableClosed() {
  const auto font = fFonts.find(fDefaultFont);
  if (font == fFonts.end() || font->second.name.isEmpty()) return;
  if (font->second.name == fCharDefaults.faceName && font->second.charSet == fCharDefaults.charSet)
    return;
  TRtfCharFormat format = fCharDefaults;
  format.faceName = font->second.name;
  format.charSet = font->second.charSet;
  fHost.OnTxCharFormatChange(format);
  fCharDefaults = fHost.TxGetCharFormat();
  fRunFormats.clear();
}

// An entry without any component stands for the default colour, and a missing component counts as
// 0: in \colortbl;\red255; index 0 is invalid and index 1 is (255, 0, 0).
void TParser::CommitColor() {
  fRunFormats.clear();
  fColors.push_back(fRed < 0 && fGreen < 0 && fBlue < 0
                        ? QColor()
                        : QColor(std::max(0, fRed), std::max(0, fGreen), std::max(0, fBlue)));
  fRed = fGreen = fBlue = -1;
}

void TParser::InsertPicture() {
  const TPicture picture = std::move(fPicture);
  fPicture = TPicture();
  if (Destination() != TDestination::Text) return;
  QImage image;
  if (picture.kind == TPicture::Wmf || picture.kind == TPicture::Emf) {
    // A metafile's \picw and \pich are hundredths of millimetres; it is drawn at 192 pixels
    // per inch of its goal size.
    const int widthTwips =
        picture.widthGoalTwips > 0 ? picture.widthGoalTwips : picture.widthPixels * 72 / 127;
    // An inch is 2540 hundredths of a millimetre and 1440 twips, which is the ratio 72/127: 2540
    // gives 1440.
    const int heightTwips =
        picture.heightGoalTwips > 0 ? picture.heightGoalTwips : picture.heightPixels * 72 / 127;
    if (widthTwips <= 0 || heightTwips <= 0) return;
    const double pixelsPerTwip = 192.0 / 1440.0;
    // 1440 twips give 192 pixels; each side is held between 1 and 4000 pixels.
    const QSize pixels(std::clamp(qRound(widthTwips * pixelsPerTwip), 1, 4000),
                       std::clamp(qRound(heightTwips * pixelsPerTwip), 1, 4000));
    image = picture.kind == TPicture::Wmf ? RenderWindowsMetafile(picture.data, pixels)
                                          : RenderEnhancedMetafile(picture.data, pixels);
    if (image.isNull()) return;
    TPicture sized = picture;
    sized.kind = TPicture::Png;
    // Needed when the text gave no goal size: InsertImage would then measure the image at 96
    // pixels per inch and show it twice as large.
    sized.widthGoalTwips = widthTwips;
    sized.heightGoalTwips = heightTwips;
    InsertImage(image, sized);
    return;
  }
  // Pictures of other kinds or without a kind word show nothing, as does data that Qt cannot load.
  if (picture.kind != TPicture::Png && picture.kind != TPicture::Jpeg) return;
  if (!image.loadFromData(picture.data, picture.kind == TPicture::Png ? "PNG" : "JPG")) return;
  InsertImage(image, picture);
}

void TParser::InsertImage(const QImage& image, const TPicture& picture) {
  // Goal sizes are twips; without them the picture keeps its pixels at 96 per inch.
  const int widthTwips = picture.widthGoalTwips > 0 ? picture.widthGoalTwips : image.width() * 15;
  const int heightTwips =
      picture.heightGoalTwips > 0 ? picture.heightGoalTwips : image.height() * 15;
  // The counter keeps the names apart; a repeated name would replace the earlier image.
  const QString name = QStringLiteral("rtf-picture-%1").arg(++fPictureCount);
  fDocument.addResource(QTextDocument::ImageResource, QUrl(name), image);
  QTextImageFormat format;
  format.setName(name);
  // 2880 twips at 50 percent give 1440, which is 96 units at 96 dpi.
  format.setWidth(Units(std::min(kMaxLengthTwips, widthTwips * picture.scaleX / 100)));
  format.setHeight(Units(std::min(kMaxLengthTwips, heightTwips * picture.scaleY / 100)));
  // Text read before the picture has to enter the document first.
  InsertRuns();
  PlaceCursor();
  fCursor.insertImage(format);
  fBlockEmpty = false;
  fEndsWithBreak = false;
}

// A list of one stop means a repeat distance. The host is told of it, and ReadText asks the host
// for it once the parse is over.
void TParser::SetDefaultTabs(int twips) {
  TRtfParaFormat format = fParaDefaults;
  format.tabStopsTwips = {twips};
  if (format != fParaDefaults) {
    fHost.OnTxParaFormatChange(format);
    fParaDefaults = fHost.TxGetParaFormat();
  }
}

}  // namespace

TRtfReader::TRtfReader(TTextHostImpl& host, double lengthDpi)
    : fHost(host), fLengthDpi(lengthDpi > 0 ? lengthDpi : 96) {}

QString TRtfReader::Read(const QString& rtf, QTextDocument& document) {
  return ReadText(rtf, false, document);
}

QString TRtfReader::Read(const QByteArray& rtf, QTextDocument& document) {
  // Latin-1 maps each byte to the character of the same number, so Literal can take the bytes back
  // and decode them by code page.
  return ReadText(QString::fromLatin1(rtf), true, document);
}

QString TRtfReader::ReadText(const QString& rtf, bool bytes, QTextDocument& document) {
  document.clear();
  QString error;
  {
    // One edit of the document: Qt then does the work that follows a change once, not after
    // every run.
    QTextCursor edit(&document);
    edit.beginEditBlock();
    TParser parser(fHost, fLengthDpi, document);
    error = parser.Run(rtf, bytes);
    edit.endEditBlock();
  }
  if (!error.isEmpty()) {
    // Drops the part that was read before the error.
    document.clear();
    return error;
  }
  // Asked after the parse, because \deftab may have changed it.
  const TRtfParaFormat para = fHost.TxGetParaFormat();
  if (!para.tabStopsTwips.empty()) {
    QTextOption option = document.defaultTextOption();
    // The first stop serves as the distance: 720 twips give 48 units at 96 dpi.
    option.setTabStopDistance(std::clamp(para.tabStopsTwips.front(), 1, kMaxLengthTwips) *
                              fLengthDpi / 1440.0);
    document.setDefaultTextOption(option);
  }
  return QString();
}

}  // namespace kp
